/*
 * Answers modal dialogs from a 10 ms timer, which goes on firing in the nested event loop of
 * exec(). The queue, the timer and the last handled window are shared by the whole test program,
 * so leftovers of one test reach the next unless they are reset. Two further helpers look over a
 * window's edits and a grid's column titles.
 */
#include "ModalDriver.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <deque>

namespace {

std::deque<std::function<void(QWidget*)>> actions;
QPointer<QTimer> poller;
// A QPointer becomes null when the window is deleted, so a later dialog at the same address is not
// taken for it.
QPointer<QWidget> handled; // the modal window the last action ran on

void poll()
{
    if (actions.empty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled || !modal->isVisible())
        return;
    // Marked and popped before the action runs: an action that opens another modal window
    // re-enters poll(), which must then find the next action and not give this window a second
    // one.
    handled = modal;
    auto action = std::move(actions.front());
    actions.pop_front();
    action(modal);
    if (handled && handled->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(handled.data()))
            dialog->reject();
        else
            handled->close();
    }
}

} // namespace

void OnNextModal(std::function<void(QWidget*)> action)
{
    actions.push_back(std::move(action));
    if (!poller) {
        poller = new QTimer(qApp);
        poller->setInterval(10);
        QObject::connect(poller, &QTimer::timeout, poll);
    }
    poller->start();
}

// Turns true as soon as the last action is taken off the queue, even while it is still running.
bool AllModalsHandled() { return actions.empty(); }

void ResetModalDriver()
{
    actions.clear();
    handled = nullptr;
}

void ReportMissingChild(const char* name)
{
    QTest::qFail(qPrintable(QStringLiteral("no child named ") + QString::fromLatin1(name)), __FILE__, __LINE__);
}

QStringList UnnamedEdits(QWidget* window)
{
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
        // The line edit inside a combo or spin box is named through its box.
        const QWidget* parent = w->parentWidget();
        if (!edit || qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->objectName();
    }
    return unnamed;
}

QStringList ClippedTitles(QTableView* grid)
{
    QStringList clipped;
    const QHeaderView* header = grid->horizontalHeader();
    // c is a logical index, so moved columns keep their own titles. A section 60 wide with a hint
    // of 80 is listed; one of exactly 80 is not.
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c) && header->sectionSize(c) < header->sectionSizeHint(c))
            clipped << grid->model()->headerData(c, Qt::Horizontal).toString();
    return clipped;
}
