#pragma once
// The payment and shipping list "收款发货". Besides the shared step-list actions it records the payment
// and the shipping of a trade, prints its send-goods sheet, courier bill and stock-out bill, and moves it
// on to "等待完成" or back to "联系客户".

#include "trade/StepListWidget.h"

class TForm_gatheringconsigment : public trade::StepListWidget {
    Q_OBJECT

public:
    explicit TForm_gatheringconsigment(QWidget* parent = nullptr);

    void receivePayment(); // 收到货款
    void shipGoods(); // 已经发货
    void moveToWaitingStep(); // 等待完成, popup 转到下一阶段
    void moveBackToContactStep(); // 返回上阶段, popup 返回上一阶段
    void printSendGoodsSheet(); // 打印发货单
    void printCourierBill(); // 发件单套打
    void printStockOutBill(); // 打印出库单

private:
    template <typename Dialog>
    void recordInDialog();
};
