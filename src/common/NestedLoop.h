#pragma once
// Event loops the program starts inside a handler: a modal dialog, a wait on the keyring or on the
// network. Timers and queued handlers run inside them, so none may start while a write transaction
// holds the data file (debug builds throw DbError, as for a message box); and while one runs, the
// handler that started it is still on the stack with its window, which must not be freed under it.

#include <QString>

class QEventLoop;

// Counts one nested loop of the UI thread for its lifetime; checks first that no write transaction is
// open. Loops on worker threads are neither counted nor checked.
class NestedLoopScope {
public:
    explicit NestedLoopScope(const QString& what);
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;

private:
    bool m_counted;
};

// loop.exec() inside a NestedLoopScope.
int RunNestedLoop(QEventLoop& loop, const QString& what);

// True while any nested loop of ours runs.
bool NestedLoopRunning();
