#include "common/DialogWidget.h"

#include "common/EndRequest.h"
#include "common/NestedLoop.h"

#include <QDialog>

int ExecDialog(QDialog& dialog)
{
    if (EndRequested())
        return QDialog::Rejected;
    int result = QDialog::Rejected;
    {
        const NestedLoopScope scope(dialog.windowTitle());
        result = dialog.exec();
    }
    return EndRequested() ? int(QDialog::Rejected) : result;
}
