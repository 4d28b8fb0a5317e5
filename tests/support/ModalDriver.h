#pragma once
// Drives modal dialogs in window tests: the action runs on the next modal window that opens (polled
// from the event loop), so that a test can fill it in and close it while the code under test waits
// in exec().

#include <QPointer>
#include <QWidget>
#include <functional>

class QTableView;

// Queues an action for the next modal window; actions run in the order they were queued, one per
// modal window. A window that is still open after its action is rejected.
void OnNextModal(std::function<void(QWidget*)> action);
// True when every queued action has run; the test should check it at its end.
bool AllModalsHandled();
// Forgets queued actions (between tests).
void ResetModalDriver();

void ReportMissingChild(const char* name);

// The object names of the edits (line edits, combo and spin boxes, text edits) inside a window that
// have no accessible name: neither one of their own nor the text of a label that is their buddy.
QStringList UnnamedEdits(QWidget* window);
// The titles of a grid's visible columns that are narrower than the title needs.
QStringList ClippedTitles(QTableView* grid);

// Finds a child by object name and type, failing loudly (nullptr and a test failure) when missing.
template <typename T>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!child)
        ReportMissingChild(name);
    return child;
}
