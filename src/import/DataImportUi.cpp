/*
 * Runs two dialogs in turn, the first one's choices deciding which window class RunImport fills
 * and shows.
 */
#include "import/DataImportUi.h"

#include "common/DialogWidget.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "import/TForm_InputGoods.h"
#include "import/TForm_dataInput.h"
#include "import/TForm_inputdata_customer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Window needs a constructor taking the owner, and assignable ExcelConnStr and SheetName members.
template <typename Window>
void RunImport(QWidget* owner, const QString& path, const QString& sheet)
{
    Window window(owner);
    window.ExcelConnStr = path;
    window.SheetName = sheet;
    ExecDialog(window);
}

} // namespace

void OpenDataImport(QWidget* owner)
{
    if (!HasAllRights(CurrentSession())) {
        Msg::info(u"您没有此项操作权限！"_s);
        return;
    }
    // Declared outside the block because the dialog is destroyed at its end, before an import
    // window opens.
    QString path, kind, sheet;
    {
        TForm_dataInput dialog(owner);
        ExecDialog(dialog);
        path = dialog.ExcelConnStr;
        kind = dialog.ImportKind;
        sheet = dialog.SheetName;
    }
    // ExecDialog's result is not consulted: any other kind, including an empty one, opens nothing.
    if (kind == u"1"_s)
        RunImport<TForm_InputGoods>(owner, path, sheet);
    else if (kind == u"2"_s)
        RunImport<TForm_inputdata_customer>(owner, path, sheet);
}
