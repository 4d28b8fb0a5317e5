/*
 * Sets up the list of trades waiting for completion and carries out the actions special to it. The
 * constructor only describes columns, buttons and menu in a Config, from which StepListWidget
 * builds the list. Completing and moving back share one path: check for a current trade, note its
 * number, ask, write inside act, and reload if that succeeded. Cancelling, exchanging and printing
 * depart from it, as noted at each.
 */
#include "trade/TForm_TradeOver.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "trade/Completion.h"
#include "trade/ExchangeUi.h"
#include "trade/TForm_tradedetail.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

TForm_TradeOver::TForm_TradeOver(QWidget* parent)
    : StepListWidget(parent)
{
    Config c;
    c.windowClass = u"TForm_TradeOver"_s;
    c.caption = u"等待完成"_s;
    c.state = trade::StateWaiting;
    c.step = reports::OpeningList::WaitingStep;
    c.columns = {
        { u"交易编号"_s, {}, ColType::Text, 110, false },
        { u"处理天"_s, {}, ColType::Text, 50, false },
        { u"客户编码"_s, u"客户网名"_s, ColType::Text, 100, true },
        { u"客户姓名"_s, {}, ColType::Text, 70, true },
        { u"应收邮资"_s, {}, ColType::Currency, 70, false },
        { u"最后成交价"_s, u"合计应收"_s, ColType::Currency, 70, false },
        { u"网上成交时间"_s, {}, ColType::Date, 90, false },
        { u"所在店铺"_s, {}, ColType::Text, 90, true },
        { u"交易方式"_s, {}, ColType::Text, 90, false },
        { u"发货方式"_s, {}, ColType::Text, 80, false },
        { u"邮寄包裹编号"_s, u"包裹编号"_s, ColType::Text, 110, false },
        { u"接受汇款方式"_s, u"汇款方式"_s, ColType::Text, 90, false },
        { u"毛利"_s, {}, ColType::Currency, 70, false },
    };
    c.checkBoxes = {
        { u"DBCheckBox1"_s, u"货品到达"_s, u"货品到达"_s, QColor(0, 0, 255) },
        { u"DBCheckBox2"_s, u"收到好评"_s, u"收到好评"_s, QColor(0, 128, 0) },
        { u"DBCheckBox3"_s, u"给出好评"_s, u"给出好评"_s, QColor(0, 0, 128) },
        { u"DBCheckBox4"_s, u"交易纠纷"_s, u"交易纠纷"_s, QColor(255, 0, 0) },
        { u"DBCheckBox5"_s, u"标记"_s, u"flag"_s, QColor(255, 255, 255), QColor(0, 128, 128) },
    };
    // The lambdas in these tables capture only this; no trade is fixed at setup, and the actions
    // below look up the current one when they run.
    c.toolButtons = {
        { u"SpeedButton3"_s, u"打印列表"_s, [this] { printTradeList(); } },
        { u"SpeedButton10"_s, u"打印信签"_s, [this] { printAddressLabels(); } },
        { u"SpeedButton11"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"SpeedButton6"_s, {}, [this] { openQqChat(); } },
    };
    c.stepButtons = {
        { u"suiButton1"_s, u"退货换货"_s, [this] { exchangeGoods(); } },
        { u"BitBtn3"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
        { u"SpeedButton1"_s, u"打印明细"_s, [this] { printTradeDetail(); } },
    };
    c.bottomButtons = {
        { u"BitBtn4"_s, u"交易取消"_s, [this] { cancelWaitingTrade(); } },
        { u"SpeedButton2"_s, u"返回上阶段"_s, [this] { moveBackToPaymentStep(); } },
        { u"BitBtn1"_s, u"确认完成"_s, [this] { completeTrade(); } },
    };
    // The menu repeats actions of the buttons through the same methods: N6 and BitBtn1 both call
    // completeTrade. A change to such a method therefore affects both entries.
    c.menu = {
        { u"N1"_s, u"刷新"_s, [this] { refreshList(); } },
        { u"N4"_s, u"详细情况"_s, [this] { showTradeDetail(); } },
        {},
        { u"N6"_s, u"确认完成"_s, [this] { completeTrade(); } },
        { u"N8"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"N9"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
        { u"N10"_s, u"取消交易"_s, [this] { cancelWaitingTrade(); } },
        {},
        { u"N12"_s, u"返回上一阶段"_s, [this] { moveBackToPaymentStep(); } },
        {},
        { u"N3"_s, u"做标记"_s, [this] { markTrade(true); }, MenuRole::Mark },
        { u"N7"_s, u"撤销标记"_s, [this] { markTrade(false); }, MenuRole::Unmark },
    };
    // Up to here only a local Config has been filled, so additions to the description belong above
    // this call.
    configure(c);
}

// Each action of this list does nothing on an empty list, except the rights test of the cancel.

void TForm_TradeOver::completeTrade()
{
    if (!tradeForAction())
        return;
    // Noted before the question opens, so the number written later is the one that was current
    // when the operator was asked.
    const QString no = currentTradeNo();
    if (!Msg::askYesNo(trade::CompleteQuestion(currentValue(u"客户姓名"_s).toString()))) {
        Msg::info(trade::OperationCancelledText);
        return;
    }
    // A failed completion makes act return false; the list is then not reloaded and the success
    // message inside is never reached.
    if (act([&] {
            // NoRate is a result, not an error: it adds a message, and the normal closing message
            // still follows.
            const trade::CompletionResult done = trade::CompleteTrade(MainDb(), CurrentSession(), no);
            // The trade is completed either way; an unusable points rate is told after the commit.
            if (done.points == customers::PointsResult::NoRate)
                Msg::info(customers::PointsRateMessage);
            Msg::info(trade::TradeCompletedText);
        }))
        reloadKeepingTrade();
}

void TForm_TradeOver::moveBackToPaymentStep()
{
    if (!tradeForAction())
        return;
    const QString no = currentTradeNo();
    if (!Msg::askYesNo(trade::BackToPaymentQuestion)) {
        Msg::info(trade::OperationCancelledText);
        return;
    }
    // The closing message stands after the write inside act, so an exception from the write skips
    // it, and the reload with it.
    if (act([&] {
            trade::ReturnToPaymentShipping(MainDb(), CurrentSession(), no);
            Msg::info(trade::BackToPaymentDoneText);
        }))
        reloadKeepingTrade();
}

void TForm_TradeOver::cancelWaitingTrade()
{
    // The rights test throws when the right is missing, so it too has to run inside act. An early
    // return ends the lambda normally, so act's result could not tell a declined question from a
    // cancelled trade; the reload therefore stands inside, directly after the write.
    act([this] {
        RequireRight(CurrentSession(), rights::SuperUser); // first, also on an empty list
        if (!tradeForAction())
            return;
        const QString no = currentTradeNo();
        if (!Msg::confirmDestructiveYesNo(trade::CancelWaitingQuestion))
            return;
        trade::CancelWaitingTrade(MainDb(), CurrentSession(), no);
        reloadKeepingTrade(); // no closing box
    });
}

void TForm_TradeOver::exchangeGoods()
{
    if (!tradeForAction())
        return;
    // The result is ignored: the reload below runs whether the dialog saved, was cancelled or
    // failed.
    guarded([this] { OpenExchangeDialog(this, currentTradeNo()); });
    // The exchange may have changed the trade and its goods lines, never its step.
    reloadInPlace();
}

void TForm_TradeOver::printTradeDetail()
{
    // No question, act or reload is needed here; the current trade's number simply goes to the
    // report.
    if (tradeForAction())
        PrintTradeDetailReport(this, currentTradeNo());
}
