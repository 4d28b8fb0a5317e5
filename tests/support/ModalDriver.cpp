#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <deque>

namespace {

std::deque<std::function<void(QWidget*)>> actions;
QPointer<QTimer> poller;
QPointer<QWidget> handled; // the modal window the last action ran on

void poll()
{
    if (actions.empty())
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == handled || !modal->isVisible())
        return;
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
