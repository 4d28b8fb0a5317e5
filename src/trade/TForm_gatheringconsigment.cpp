/*
 * Sets up the step list for trades waiting for payment and shipment and carries out its actions.
 * Payments and shipments are recorded through two dialogs that share one template, recordInDialog,
 * which loads the trade, shows the dialog and reloads the list if the dialog changed something.
 * Moving a trade forward or back writes inside act and reloads when that succeeds. The printing
 * actions take what they need from the current row and leave the list as it is.
 */
#include "trade/TForm_gatheringconsigment.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "reports/TForm_PrintPackageBill.h"
#include "reports/TForm_selmailtag.h"
#include "trade/PaymentShipping.h"
#include "trade/TForm_RcvGathering.h"
#include "trade/TForm_SndGoods.h"
#include "trade/TradeActions.h"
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
    c.step = reports::OpeningList::PaymentShippingStep;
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
    // 收到货款 and 已经发货 are not ticked by hand; each carries the text that sends the operator to the
    // button of that name, because the dialogs behind those buttons record more than a tick. The
    // warning and the mark have no such text.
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
    // The popup and the buttons lead to the same methods, so 收到货款 opens the payment dialog from
    // either place.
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
    // The contact list leaves both of these settings at their defaults.
    c.notFoundMessage = false;
    c.tradeNumberPanel = true;
    configure(c);
}

// The payment and the shipping dialog: loaded from the trade as stored, shown, and the list reloaded
// on the same trade when the dialog wrote it. Neither takes the trade out of this step: a trade that
// left the list meanwhile was moved elsewhere.
template <typename Dialog>
void TForm_gatheringconsigment::recordInDialog()
{
    // A type used here needs a constructor taking the parent, a loadTrade that accepts the trade
    // number and returns a bool, and a TradeChanged member.
    Dialog d(this);
    const QString no = currentTradeNo();
    // Keeps two failures apart: act returns false when the loading threw, while loaded stays false
    // when loadTrade ran but found nothing to load.
    bool loaded = false;
    if (!act([&] { loaded = d.loadTrade(no); }))
        return; // moved on elsewhere meanwhile: said so, and the list reloaded
    if (!loaded) {
        // Deleted elsewhere meanwhile: the list shows what is left.
        reloadInPlace();
        return;
    }
    ExecDialog(d);
    // The dialog's own flag decides, not the result of ExecDialog, so the list is reloaded
    // whenever something was written, however the dialog was closed.
    if (d.TradeChanged)
        reloadInPlace();
}

// Each action of this list does nothing on an empty list, except the print scope of the send-goods
// sheet.

void TForm_gatheringconsigment::receivePayment()
{
    // The template's body is in this source file, so another dialog that is to use it has to be
    // started from here as well.
    if (tradeForAction())
        recordInDialog<TForm_RcvGathering>();
}

void TForm_gatheringconsigment::shipGoods()
{
    // The dialog says "货品已经出库！" itself when its confirmation took the goods out of stock.
    if (tradeForAction())
        recordInDialog<TForm_SndGoods>();
}

void TForm_gatheringconsigment::moveToWaitingStep()
{
    if (!tradeForAction())
        return;
    const QString no = currentTradeNo();
    // Both messages are shown inside act, after the move: if it throws, neither appears and the
    // reload is skipped. The profit text comes first, then the note that the trade has moved.
    if (act([&] {
            const trade::GrossProfit profit = trade::MoveToWaiting(MainDb(), CurrentSession(), no);
            Msg::info(profit.text);
            Msg::info(trade::MovedToWaitingText);
        }))
        reloadKeepingTrade();
}

void TForm_gatheringconsigment::moveBackToContactStep()
{
    if (!tradeForAction())
        return;
    // Read before the question is shown, so that the answer applies to the trade whose customer
    // the question names. A no ends here, before anything is written.
    const QString no = currentTradeNo();
    if (!Msg::askYesNo(trade::MoveBackQuestion(currentValue(u"客户姓名"_s).toString())))
        return;
    if (act([&] {
            trade::MoveBackToContact(MainDb(), CurrentSession(), no);
            Msg::info(trade::MovedBackText);
        }))
        reloadKeepingTrade();
}

void TForm_gatheringconsigment::printSendGoodsSheet()
{
    // Opens on an empty list too (TradeSerial 0): the other scopes still print.
    if (hasCurrentTrade() && !tradeForAction())
        return;
    TForm_selmailtag d(this);
    // Tells the dialog which list opened it; the search window opens the same dialog with its own
    // value, OpeningList::TradeSearch.
    d.Step = step();
    d.PrintKind = reports::PrintKind::SendGoodsSheets;
    // The dialog takes the numeric list key of the row, not the trade number that the other
    // actions pass on.
    d.TradeSerial = hasCurrentTrade() ? currentValue(trade::TradeListKey).toInt() : 0;
    ExecDialog(d);
}

void TForm_gatheringconsigment::printCourierBill()
{
    if (!tradeForAction())
        return;
    TForm_PrintPackageBill d(this);
    // This dialog gets the customer code and the receiver, not a trade number. 收货人 is not among
    // the columns set up above, so the row has to hold it besides them.
    d.CustomerNetName = currentValue(u"客户编码"_s).toString();
    d.Receiver = currentValue(u"收货人"_s).toString();
    ExecDialog(d);
}

void TForm_gatheringconsigment::printStockOutBill()
{
    if (tradeForAction())
        PrintStockOutBill(this, currentTradeNo());
}
