#pragma once
// A list's count on a server, run on a connection and a thread of its own: the window shows its first
// rows without waiting for it, and the main connection stays free for the operator's next query. A
// count no longer wanted (a new search, the window closed) is cancelled on the server, so it stops
// costing the server too. The connection is kept for the next count (a new one costs more than a short
// count), also after a cancel, until CloseCountConnections.

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace server {

class BackgroundCount : public QObject {
    Q_OBJECT

public:
    // Starts at once: the statement (one row, one number) with its bound values, on a connection to
    // the server at uri that no other statement uses meanwhile.
    BackgroundCount(const QString& uri, const QString& statement, const QVariantList& params,
                    QObject* parent = nullptr);
    // Cancels the statement on the server when it still runs, without waiting for the server to stop
    // it: the count ends on its own thread.
    ~BackgroundCount() override;
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // Asks the server to stop the statement; finished() is not emitted afterwards.
    void cancel();
    // The number, once counted; nothing while it runs or when it failed.
    std::optional<qint64> result() const;
    // Waits for the end of the count: the number, or nothing when it failed or was cancelled.
    std::optional<qint64> wait();

Q_SIGNALS:
    // On this object's thread, between events: the number, or -1 when the count failed.
    void finished(qint64 total);

public:
    struct Shared; // between this object and its thread

private:
    std::shared_ptr<Shared> m_shared;
};

// Closes the connections kept for counts (the books are closed).
void CloseCountConnections();

} // namespace server
