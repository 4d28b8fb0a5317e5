/*
 * Each function builds its dialog on the stack and sets TradeNo before ExecDialog runs it, so the
 * window dies on return.
 */
#include "trade/TradeWindowsUi.h"

#include "common/DialogWidget.h"
#include "trade/TForm_addinfo.h"
#include "trade/TForm_tradedetail.h"

void OpenTradeDetail(QWidget* owner, const QString& tradeNo)
{
    TForm_tradedetail dialog(owner);
    dialog.TradeNo = tradeNo;
    ExecDialog(dialog);
}

void OpenTradeEditor(QWidget* owner, const QString& tradeNo)
{
    TForm_addinfo dialog(owner);
    dialog.TradeNo = tradeNo;
    ExecDialog(dialog);
}
