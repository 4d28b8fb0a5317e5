/*
 * Hands the dialog its trade number before running it, on the stack.
 */
#include "trade/ExchangeUi.h"

#include "common/DialogWidget.h"
#include "trade/TForm_ChangeGoods.h"

void OpenExchangeDialog(QWidget* owner, const QString& tradeNo)
{
    TForm_ChangeGoods d(owner);
    d.TradeNo = tradeNo;
    ExecDialog(d);
}
