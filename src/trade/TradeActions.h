#pragma once
// What the three step lists do to the trades they show: the list and search queries, the row colours,
// the flags and marks, the contact log of mails and text messages, the move from the contact step to
// the payment step, the cancellation of an open trade and the remarks.
//
// Every write takes the state the list showed and requires the right of that step's list; flags and
// states change only while the trade is still in that state (StateMoved otherwise, so the window says
// so and reloads).

#include "common/SearchModes.h"
#include "stock/StockLedger.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Db;
struct Session;

namespace trade {

// ---- the list and its search ------------------------------------------------------------------------

// The 17 search modes in the order of the mode box; "模糊查询" is also what any other text means.
const QStringList& StepSearchModes();
inline const QString ShowAllMode = QStringLiteral("显示全部");
inline const QString FuzzyMode = QStringLiteral("模糊查询");

// The rows of a list: the text after SELECT …, its bound values and the order until a title is clicked.
struct TradeListQuery {
    QString fromWhere;
    QVariantList params;
    QString order;
    // The same rows stated for a count, when fromWhere walks the list to find them (SqlListModel);
    // empty: counted with fromWhere.
    QString countFromWhere = {};
    QVariantList countParams = {};
};

// A list whose first page and count cost alike (every trade of years counted, or the rows a goods
// name's index names gathered for each): on a data file the list shows its first page before it is
// counted with the same condition, and one of less than a page is not counted at all. A server's list
// does so by itself.
TradeListQuery PageFirst(TradeListQuery query);

// Every trade in the state, by 登记时间 (opening and "显示全部").
TradeListQuery StepListQuery(const QString& state);
// The trades in the state that the mode finds for the typed text, which is bound with ', % and _ taken
// literally. The step-4 list orders its searches by 网上成交时间, the others by 登记时间. A blank text
// throws AppError "请输入查询内容后再查询！" (also for "显示全部").
TradeListQuery StepSearchQuery(const QString& state, const QString& mode, const QString& typed);
// The condition of a mode for the typed text alone, without a state (the trade search lists every
// state); the same refusals.
// `listed`: ListedRows::Few for a list of one state's trades.
SearchCondition TradeSearchCondition(const QString& mode, const QString& typed,
                                     ListedRows listed = ListedRows::Many);

// The row identity the lists keep their place by (backed by the index on 交易状态, 登记时间).
inline const QString TradeListKey = QStringLiteral("流水号");

// ---- row colours ------------------------------------------------------------------------------------

// A rule of a list: when `column` is set (and `unless` is not), the text takes `colour`.
struct ColourRule {
    QString column;
    QColor colour;
    QString unless;
};
const QList<ColourRule>& StepColourRules(const QString& state);
// The columns the colours of a state's list depend on (the rules' and flag).
QStringList StepColourColumns(const QString& state);

struct RowColours {
    QColor text;
    QColor background; // invalid: the grid's own
};
// The rules in order (the last that holds wins), then a marked row white on teal, then a selected
// unmarked row on yellow with its rule's text colour.
RowColours StepRowColours(const QString& state, const std::function<bool(const QString& column)>& isSet, bool selected);

// ---- flags, marks and remarks -----------------------------------------------------------------------

// The right of the list that shows a state: 联系客户, 收款发货 or 确认完成. AppError for other states.
quint32 StepListRight(const QString& state);

// The flag columns a state's list lets the operator tick (flag included); step 3's payment and shipping
// flags are set only by their dialogs.
const QStringList& EditableFlags(const QString& state);
// Sets or clears one of those flags.
void SetTradeFlag(Db& db, const Session& session, const QString& tradeNo, const QString& shownState,
    const QString& column, bool on);
// "做标记" / "撤销标记".
void MarkTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState, bool marked);
// "撤销警告提示" (contact and step-3 lists): 撤销警告提示 := true; nothing in the lists clears it.
void DismissWarning(Db& db, const Session& session, const QString& tradeNo, const QString& shownState);

QString TradeRemarks(Db& db, const QString& tradeNo);
// 备注 := text, whatever the trade's state now is; StateMoved when the trade is gone.
void WriteRemarks(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState, const QString& text);

// ---- mail, text message, chat -----------------------------------------------------------------------

enum class TradeMailKind {
    DealNotice, // "成交通知" of the contact list: "CJTZ", also sets 成交通知
    Reminder, // "交易提醒" of all three lists: "JYTX"
};

// What the mail composer gets.
struct TradeMail {
    QString kind;
    QString subject; // "来自“" + 所在店铺 + "”的成交通知" / "”的交易提醒"
    QString recipient; // the customer's 电子邮件地址; empty without one or without a customer
    QString tradeNo;
};
// Appends the contact-log entry ("发送成交通知" / "发送交易提醒"; the deal notice sets 成交通知 in the
// same write) and returns the mail to compose. The entry stays whether or not the mail is sent.
TradeMail StartTradeMail(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState, TradeMailKind kind);

// What the text-message window gets.
struct TradeTextMessage {
    QString mobileNumber; // from the customer's 电话号码; empty when it holds none
    QStringList templateCategories; // the 短信模板 categories the list offers; empty: all
};
// Refuses with "提取客户信息失败，操作失败！" without a customer and with "提取客户的手机号码信息失败，
// 操作失败！" when the customer's 电话号码 is blank; otherwise appends the entry "发送短信" (ended with a
// blank) and returns the message to compose.
TradeTextMessage StartTradeTextMessage(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState);

// The customer's QQ number without blanks, for the chat link. Refuses with "提取客户信息失败，操作失败！"
// without a customer and with "该客户QQ信息不存在！" when it is blank.
QString TradeChatNumber(Db& db, const QString& tradeNo);

// ---- state changes ----------------------------------------------------------------------------------

// True when the trade's customer is missing or has a blank 地址: the contact list asks before moving on.
bool CustomerAddressMissing(Db& db, const QString& tradeNo);
// "联系客户" → "收款发货"; nothing else changes (the stock stays reserved).
void MoveToPaymentStep(Db& db, const Session& session, const QString& tradeNo);

// The trade's goods lines as the stock ledger takes them.
QList<stock::TradeLine> TradeStockLines(Db& db, const QString& tradeNo);
// A cancelled trade's goods: put back into stock when they were issued (stock::TradeIssued), otherwise
// its reservation released — per goods item. Runs only inside the caller's transaction (DbError otherwise).
void ReturnTradeStock(Db& db, const QString& tradeNo);

// Cancels a trade of the contact or the step-3 list (AllRights only), in one transaction: the state
// change, then per goods item either the reservation released (nothing issued yet) or, when its goods
// were issued (stock::TradeIssued), the quantity put back into 库存. Money rows, stock-out rows, flags and figures
// stay as they are.
void CancelOpenTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState);

} // namespace trade
