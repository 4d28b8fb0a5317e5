/*
 * Turns the lines of an open stock-in bill window into a purchase order, and opens the order
 * generation dialog. The save reads the header boxes and grid into one OrderDraft, asks about each
 * code the catalogue lacks, and hands the draft to SaveAsPurchaseOrder. The bill is cleared only
 * after that call returns, so an exception or a declined question leaves the operator's lines in
 * the grid.
 */
#include "stock/PurchaseOrdersUi.h"

#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockBillWidget.h"
#include "stock/StockBills.h"
#include "stock/TForm_CreateOrder.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// The bill window's header boxes, found by their designer names.
QString boxText(QWidget* owner, const char* name)
{
    // A line edit of the name wins over a combo box; with neither present the text is empty.
    if (auto* edit = owner->findChild<QLineEdit*>(QString::fromLatin1(name)))
        return edit->text();
    if (auto* box = owner->findChild<QComboBox*>(QString::fromLatin1(name)))
        return box->currentText();
    return {};
}

} // namespace

void SaveLinesAsPurchaseOrder(QWidget* owner)
{
    auto* bill = qobject_cast<StockBillWidget*>(owner);
    if (!bill)
        return;
    guarded([&] {
        OrderDraft draft;
        draft.date = ParseBillDate(boxText(owner, "suiEdit2"));
        draft.handledBy = boxText(owner, "Edit2");
        draft.supplier = boxText(owner, "ComboBox2");
        // Bill lines count from 1. Rows without a code are dropped here, so gaps between filled
        // rows do no harm.
        for (int line = 1; line <= bill->lineCount(); ++line) {
            StockInLine l = ParseStockInLine(line, bill->lineCells(line));
            if (!l.code.isEmpty())
                draft.lines.append(l);
        }
        if (draft.lines.isEmpty())
            throw AppError(NoBillLines);
        // The same questions as the stock-in asks, before anything is written.
        for (const QString& code : CodesMissingFromCatalogue(MainDb(), draft.lines)) {
            const bool add = Msg::askOkCancel(u"商品:"_s + code + u"不存在,要将该商品添加到商品目录中吗？"_s, u"该商品不存在"_s);
            // Cancel followed by Yes keeps the line but leaves the catalogue alone; Cancel
            // followed by No ends the whole save.
            if (!add && !Msg::askYesNo(u"该商品是否入库？"_s))
                return;
            // One answer covers every line whose code has the same GoodsCodeKey.
            if (add)
                for (StockInLine& l : draft.lines)
                    if (GoodsCodeKey(l.code) == GoodsCodeKey(code))
                        l.addToCatalogue = true;
        }
        SaveAsPurchaseOrder(MainDb(), CurrentSession(), draft);
        Msg::info(u"该单据成功保存为采购单！"_s);
        // The number proposed afresh is also the one the next save draws anew, not one typed.
        bill->afterSave();
    });
}

void OpenOrderGeneration(QWidget* owner)
{
    TForm_CreateOrder dialog(owner);
    ExecDialog(dialog);
}
