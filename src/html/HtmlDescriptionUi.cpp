/*
 * Writes an item's stored description to the working copy file, then runs the editor dialog on it
 * and answers whether it was saved.
 */
#include "html/HtmlDescriptionUi.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "data/Db.h"
#include "html/HtmlMacros.h"
#include "html/HtmlTemplates.h"
#include "html/HtmlText.h"
#include "html/TForm_EditHTML.h"

#include <QDir>
#include <QString>

bool EditHtmlDescription(QWidget* owner, const QString& goodsCode)
{
    // The editor opens on the item's stored description, whatever the working copy held before.
    const bool ready = guarded([&] {
        QDir().mkpath(html::TemplateFolder());
        html::WriteHtmlFile(html::WorkingCopyPath(), html::GoodsHtml(MainDb(), goodsCode));
    });
    // When reading or writing fails the editor stays closed, so an old working copy is not edited
    // as this item's.
    if (!ready)
        return false;
    TForm_EditHTML editor(owner);
    editor.GoodsCode = goodsCode;
    editor.setWindowState(editor.windowState() | Qt::WindowMaximized);
    ExecDialog(editor);
    return editor.saved();
}
