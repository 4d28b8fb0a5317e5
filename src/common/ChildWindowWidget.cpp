#include "common/ChildWindowWidget.h"

#include "common/NestedLoop.h"

#include <QApplication>
#include <QWidget>

bool ChildWindowBusy() { return QApplication::activeModalWidget() || NestedLoopRunning(); }

bool FinishChildWindow(QWidget* w)
{
    if (!w)
        return true;
    if (ChildWindowBusy()) {
        // A screen reader or a shortcut can reach the main window past a modal dialog: the dialog is
        // what the operator has to finish first.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        QApplication::beep();
        return false;
    }
    auto* finishing = dynamic_cast<FinishingWindow*>(w);
    return !finishing || finishing->finishWork();
}
