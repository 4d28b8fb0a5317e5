/*
 * Sets up the step list for trades in the contact state and adds the three actions special to it.
 * The constructor is mere configuration: it describes columns, check boxes, buttons and popup
 * entries, whose callbacks lead to shared step-list methods or to the ones defined here. Each of
 * these starts with tradeForAction, so that nothing runs without a usable trade, and reloads the
 * list once its work is done.
 */
#include "trade/TForm_contact.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "customers/MessagingUi.h"
#include "data/Db.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeWindowsUi.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

TForm_contact::TForm_contact(QWidget* parent)
    : StepListWidget(parent)
{
    Config c;
    c.windowClass = u"TForm_contact"_s;
    c.caption = u"联系客户"_s;
    c.state = trade::StateContact;
    c.step = reports::OpeningList::ContactStep;
    c.columns = {
        { u"交易编号"_s, {}, ColType::Text, 110, false },
        { u"处理天"_s, {}, ColType::Text, 50, false },
        { u"客户编码"_s, u"客户网名"_s, ColType::Text, 100, true },
        { u"客户姓名"_s, {}, ColType::Text, 70, true },
        { u"货款合计"_s, {}, ColType::Currency, 70, false },
        { u"应收邮资"_s, {}, ColType::Currency, 70, false },
        { u"最后成交价"_s, u"合计应收"_s, ColType::Currency, 70, false },
        { u"网上成交时间"_s, {}, ColType::Date, 90, false },
        { u"所在店铺"_s, {}, ColType::Text, 90, true },
        { u"交易方式"_s, {}, ColType::Text, 90, false },
    };
    // Object name, caption, field and colour in turn. Only the mark has a second colour: white on
    // (0, 128, 128), the same pair the search window uses for marked rows.
    c.checkBoxes = {
        { u"DBCheckBox1"_s, u"通知客户"_s, u"成交通知"_s, QColor(0, 0, 255) },
        { u"DBCheckBox2"_s, u"建议警告"_s, u"警告处理"_s, QColor(255, 0, 0) },
        { u"DBCheckBox3"_s, u"标记"_s, u"flag"_s, QColor(255, 255, 255), QColor(0, 128, 128) },
    };
    c.toolButtons = {
        { u"SpeedButton10"_s, u"打印信签"_s, [this] { printAddressLabels(); } },
        { u"SpeedButton8"_s, u"打印列表"_s, [this] { printTradeList(); } },
        { u"SpeedButton11"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"SpeedButton6"_s, {}, [this] { openQqChat(); } },
    };
    c.stepButtons = {
        { u"SpeedButton1"_s, u"成交通知"_s, [this] { sendDealNotice(); } },
        { u"SpeedButton3"_s, u"变更资料"_s, [this] { changeTradeDetails(); } },
        { u"SpeedButton4"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
    };
    c.bottomButtons = {
        { u"SpeedButton5"_s, u"交易取消"_s, [this] { cancelOpenTrade(); } },
        { u"SpeedButton2"_s, u"收款发货"_s, [this] { moveToPaymentStep(); } },
    };
    // Several entries repeat a button under another caption: 补充信息 runs the same method as the
    // button 变更资料. A change in behaviour therefore belongs in the method, not in one of the
    // callbacks.
    c.menu = {
        { u"N1"_s, u"刷新"_s, [this] { refreshList(); } },
        { u"N4"_s, u"详细情况"_s, [this] { showTradeDetail(); } },
        {},
        { u"N6"_s, u"发送短信"_s, [this] { sendTradeSms(); } },
        { u"N7"_s, u"成交通知"_s, [this] { sendDealNotice(); } },
        { u"N8"_s, u"补充信息"_s, [this] { changeTradeDetails(); } },
        { u"N9"_s, u"交易提醒"_s, [this] { sendTradeReminder(); } },
        { u"N10"_s, u"取消交易"_s, [this] { cancelOpenTrade(); } },
        {},
        { u"N12"_s, u"转到下一阶段"_s, [this] { moveToPaymentStep(); } },
        {},
        { u"N2"_s, u"做标记"_s, [this] { markTrade(true); }, MenuRole::Mark },
        { u"N3"_s, u"撤销标记"_s, [this] { markTrade(false); }, MenuRole::Unmark },
        {},
        { u"N14"_s, u"撤销警告提示"_s, [this] { dismissWarning(); } },
    };
    configure(c);
}

void TForm_contact::sendDealNotice()
{
    if (!tradeForAction())
        return;
    // Declared outside the callback because it is filled inside act and needed after it. The
    // composer opens only once StartTradeMail has succeeded, and after the list has been reloaded
    // behind it.
    trade::TradeMail mail;
    if (!act([&] {
            mail = trade::StartTradeMail(MainDb(), CurrentSession(), currentTradeNo(), state(),
                                         trade::TradeMailKind::DealNotice);
        }))
        return;
    reloadKeepingTrade(); // blue from now on
    OpenMailComposer(this, { mail.kind, mail.subject, mail.recipient, mail.tradeNo });
}

void TForm_contact::changeTradeDetails()
{
    if (!tradeForAction())
        return;
    guarded([this] { OpenTradeEditor(this, currentTradeNo()); });
    reloadInPlace(); // the editor keeps the trade in this step
}

void TForm_contact::moveToPaymentStep()
{
    if (!tradeForAction())
        return;
    act([this] {
        // The number is read once, so the address check and the move concern the same trade even
        // though a question may stand between them.
        const QString no = currentTradeNo();
        // A complete address moves on without a question. Answering no leaves before anything is
        // written, so the list needs no reload.
        if (trade::CustomerAddressMissing(MainDb(), no)
            && !Msg::askYesNo(
                u"客户"_s + currentValue(u"客户姓名"_s).toString() + u"的地址信息尚不完整，确定要转到下一阶段吗？"_s))
            return;
        // The message and the reload stand behind the move: if it throws, the operator is not told
        // that the trade moved.
        trade::MoveToPaymentStep(MainDb(), CurrentSession(), no);
        Msg::info(u"交易被转到下一阶段“收款发货”！"_s);
        reloadKeepingTrade();
    });
}
