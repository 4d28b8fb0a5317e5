#pragma once
// The completion list "等待完成": paid and shipped trades waiting for the customer. Besides the shared
// step-list actions it completes a trade, sends it back to "收款发货", cancels it, opens the exchange of
// goods and prints the trade.

#include "trade/StepListWidget.h"

class TForm_TradeOver : public trade::StepListWidget {
    Q_OBJECT

public:
    explicit TForm_TradeOver(QWidget* parent = nullptr);

    void completeTrade(); // 确认完成
    void moveBackToPaymentStep(); // 返回上阶段, popup 返回上一阶段
    void cancelWaitingTrade(); // 交易取消, popup 取消交易
    void exchangeGoods(); // 退货换货
    void printTradeDetail(); // 打印明细
};
