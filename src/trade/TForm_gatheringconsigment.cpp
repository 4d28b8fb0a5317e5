#include "trade/TForm_gatheringconsigment.h"

#include "common/PlaceholderWidget.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

TForm_gatheringconsigment::TForm_gatheringconsigment(QWidget* parent)
    : StepListWidget(parent)
{
    Config c;
    c.windowClass = u"TForm_gatheringconsigment"_s;
    c.caption = u"收款发货"_s;
    c.state = trade::StatePaymentShipping;
    c.step = 3;
    c.columns = {
        { u"交易方式"_s, {}, ColType::Text, 90, false },
        { u"处理天"_s, {}, ColType::Text, 50, false },
        { u"客户编码"_s, u"客户网名"_s, ColType::Text, 100, true },
        { u"客户姓名"_s, {}, ColType::Text, 70, true },
        { u"货款合计"_s, {}, ColType::Currency, 70, false },
        { u"应收邮资"_s, {}, ColType::Currency, 70, false },
        { u"最后成交价"_s, u"合计应收"_s, ColType::Currency, 70, false },
        { u"实际邮资"_s, {}, ColType::Currency, 70, false },
        { u"实际收费"_s, {}, ColType::Currency, 70, false },
        { u"收到货款时间"_s, u"收款日期"_s, ColType::Date, 90, false },
        { u"发货时间"_s, u"发货日期"_s, ColType::Date, 90, false },
        { u"所在店铺"_s, {}, ColType::Text, 90, true },
        { u"发货方式"_s, {}, ColType::Text, 80, false },
        { u"邮寄包裹编号"_s, {}, ColType::Text, 110, false },
        { u"接受汇款方式"_s, {}, ColType::Text, 90, false },
        { u"交易编号"_s, {}, ColType::Text, 110, false },
    };
    c.checkBoxes = {
        { u"DBCheckBox1"_s, u"收到货款"_s, u"收到货款"_s, QColor(0, 128, 0), {}, true,
            u"该状态不能修改，要修改请点击“收到货款”按钮"_s },
        { u"DBCheckBox2"_s, u"已经发货"_s, u"已经发货"_s, QColor(0, 0, 255), {}, true,
            u"该状态不能修改，要修改请点击“已经发货”按钮"_s },
        { u"DBCheckBox3"_s, u"建议警告"_s, u"警告处理"_s, QColor(255, 0, 0) },
        { u"DBCheckBox4"_s, u"标记"_s, u"flag"_s, QColor(255, 255, 255), QColor(0, 128, 128) },
    };
    c.toolButtons = {
        { u"SpeedButton3"_s, u"打印列表"_s, [this] { printTradeList(); } },
        { u"SpeedButton10"_s, u"打印信签"_s, [this] { printAddressLabels(); } },
        { u"SpeedButton4"_s, u"打印发货单"_s, [this] { printSendGoodsSheet(); } },
        { u"SpeedButton11"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"SpeedButton6"_s, {}, [this] { openQqChat(); } },
    };
    c.stepButtons = {
        { u"BitBtn1"_s, u"收到货款"_s, [this] { receivePayment(); } },
        { u"BitBtn2"_s, u"已经发货"_s, [this] { shipGoods(); } },
        { u"BitBtn3"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
        { u"BitBtn4"_s, u"发件单套打"_s, [this] { printCourierBill(); } },
        { u"BitBtn5"_s, u"打印出库单"_s, [this] { printStockOutBill(); } },
    };
    c.bottomButtons = {
        { u"BitBtn8"_s, u"交易取消"_s, [this] { cancelOpenTrade(); } },
        { u"SpeedButton1"_s, u"返回上阶段"_s, [this] { moveBackToContactStep(); } },
        { u"SpeedButton2"_s, u"等待完成"_s, [this] { moveToWaitingStep(); } },
    };
    c.menu = {
        { u"N2"_s, u"刷新"_s, [this] { refreshList(); } },
        { u"N4"_s, u"详细情况"_s, [this] { showTradeDetail(); } },
        {},
        { u"N6"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"N7"_s, u"收到货款"_s, [this] { receivePayment(); } },
        { u"N8"_s, u"已经发货"_s, [this] { shipGoods(); } },
        { u"N9"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
        { u"N10"_s, u"取消交易"_s, [this] { cancelOpenTrade(); } },
        {},
        { u"N12"_s, u"转到下一阶段"_s, [this] { moveToWaitingStep(); } },
        { u"N1"_s, u"返回上一阶段"_s, [this] { moveBackToContactStep(); } },
        {},
        { u"N13"_s, u"做标记"_s, [this] { markTrade(true); }, MenuRole::Mark },
        { u"N14"_s, u"撤销标记"_s, [this] { markTrade(false); }, MenuRole::Unmark },
        {},
        { u"N16"_s, u"撤销警告提示"_s, [this] { dismissWarning(); } },
    };
    c.notFoundMessage = false;
    c.tradeNumberPanel = true;
    configure(c);
}

// Stand-ins until the payment and shipping dialogs, the step changes of this list and its printouts
// exist; each does nothing on an empty list.

void TForm_gatheringconsigment::receivePayment()
{
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"TForm_RcvGathering"_s, u"收到货款"_s, this);
}

void TForm_gatheringconsigment::shipGoods()
{
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"TForm_SndGoods"_s, u"已经发货"_s, this);
}

void TForm_gatheringconsigment::moveToWaitingStep()
{
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"MoveToWaitingStep"_s, u"等待完成"_s, this);
}

void TForm_gatheringconsigment::moveBackToContactStep()
{
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"MoveBackToContactStep"_s, u"返回上阶段"_s, this);
}

void TForm_gatheringconsigment::printSendGoodsSheet()
{
    // The print-scope dialog with Step 3, PrintKind 3 and TradeSerial = the current 流水号 (0 on an empty
    // list); it opens on an empty list too.
    ShowPlaceholderDialog(u"TForm_selmailtag"_s, u"请选择打印的范围"_s, this);
}

void TForm_gatheringconsigment::printCourierBill()
{
    // The courier-bill dialog with CustomerNetName = 客户编码 and Receiver = 收货人.
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"TForm_PrintPackageBill"_s, u"打印发件单"_s, this);
}

void TForm_gatheringconsigment::printStockOutBill()
{
    // billout1.frf over the trade's goods lines, through the report holder.
    if (hasCurrentTrade())
        ShowPlaceholderDialog(u"TForm_PackageBill"_s, u"打印出库单"_s, this);
}
