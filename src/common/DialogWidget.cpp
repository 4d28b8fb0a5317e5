#include "common/DialogWidget.h"

#include "common/EndRequest.h"

#include <QDialog>

int ExecDialog(QDialog& dialog)
{
    if (EndRequested())
        return QDialog::Rejected;
    const int result = dialog.exec();
    return EndRequested() ? int(QDialog::Rejected) : result;
}
