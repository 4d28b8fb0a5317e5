#pragma once
// The contact list "联系客户": the trades just registered. Besides the shared step-list actions it sends
// the deal notice, opens the trade editor and moves a trade on to "收款发货".

#include "trade/StepListWidget.h"

class TForm_contact : public trade::StepListWidget {
    Q_OBJECT

public:
    explicit TForm_contact(QWidget* parent = nullptr);

    void sendDealNotice(); // 成交通知
    void changeTradeDetails(); // 变更资料, popup 补充信息
    void moveToPaymentStep(); // 收款发货, popup 转到下一阶段
};
