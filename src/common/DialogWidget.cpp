#include "common/DialogWidget.h"

#include "common/EndRequest.h"
#include "common/FormUi.h"
#include "common/NestedLoop.h"

#include <QDialog>

namespace {

// The platform's own dialogs (printing, fonts, files) keep their default button: Enter there means
// what it means on every desktop, and they neither save nor empty our data.
bool PlatformDialog(const QDialog& dialog)
{
    for (const char* name : {"QAbstractPrintDialog", "QPageSetupDialog", "QFileDialog", "QFontDialog",
                             "QColorDialog", "QInputDialog", "QMessageBox", "QProgressDialog", "QErrorMessage",
                             "QWizard"})
        if (dialog.inherits(name))
            return true;
    return false;
}

} // namespace

int ExecDialog(QDialog& dialog)
{
    if (EndRequested())
        return QDialog::Rejected;
    // Before it shows: a dialog makes its first button the default when it is shown without one.
    if (!PlatformDialog(dialog))
        EnterPressesOnlyTheFocusedButton(&dialog);
    int result = QDialog::Rejected;
    {
        const NestedLoopScope scope(dialog.windowTitle());
        result = dialog.exec();
    }
    return EndRequested() ? int(QDialog::Rejected) : result;
}
