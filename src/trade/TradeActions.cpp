/*
 * Builds the queries, row colours and database writes of the trade step lists, all chosen by a
 * trade's state. Queries travel as SQL text with their bound values, while colours and editable
 * flags come from fixed tables. Flag and log writes check the right first, open a transaction and
 * repeat the shown state in the WHERE clause; when no row matches they throw StateMoved before the
 * commit. Stock is touched only on cancellation, in the same transaction as the state change.
 */
#include "trade/TradeActions.h"

#include "common/Helpers.h"
#include "common/SearchModes.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/ContactLog.h"
#include "customers/CustomerRecords.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/Money.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// The goods and customer modes look up the rows of each listed trade by index, so a search costs the
// trades of one state, not the whole history of goods lines or customers.
const SearchModeTable& searchModeTable()
{
    static const SearchRelation goods{u"货品列表"_s, u"交易编号"_s, u"交易编号"_s, true};
    // Goods lines and trades share the column 交易编号, whereas a customer's 网名 is matched with the
    // trade's 客户编码. That is why the mode for the customer's net name below needs no relation: it
    // searches 客户编码 in the trade itself.
    static const SearchRelation customer{u"客户"_s, u"网名"_s, u"客户编码"_s};
    static const SearchModeTable modes(u"交易"_s,
        {
            { ShowAllMode, SearchKind::All, {} },
            { u"按交易编号查询"_s, SearchKind::Contains, { u"交易编号"_s } },
            { u"按商品名称查询"_s, SearchKind::Contains, { u"名称"_s }, goods },
            { u"按商品编号查询"_s, SearchKind::Contains, { u"商品编号"_s }, goods },
            { u"按客户网名查询"_s, SearchKind::Contains, { u"客户编码"_s } },
            { u"按客户姓名查询"_s, SearchKind::Contains, { u"客户姓名"_s } },
            { u"按客户Email地址查询"_s, SearchKind::Contains, { u"电子邮件地址"_s }, customer },
            { u"按客户电话号码查询"_s, SearchKind::Contains, { u"电话号码"_s }, customer },
            { u"按客户所在城市查询"_s, SearchKind::Contains, { u"城市"_s }, customer },
            { u"按客户地址查询"_s, SearchKind::Contains, { u"地址"_s }, customer },
            { u"按客户QQ/MSN查询"_s, SearchKind::Contains, { u"QQ"_s }, customer },
            { u"按所在店铺查询"_s, SearchKind::Contains, { u"所在店铺"_s } },
            { u"按邮件包裹编号查询"_s, SearchKind::Contains, { u"邮寄包裹编号"_s } },
            { u"按接受汇款方式查询"_s, SearchKind::Contains, { u"接受汇款方式"_s } },
            { u"按发货方式查询"_s, SearchKind::Contains, { u"发货方式"_s } },
            { u"按备注查询"_s, SearchKind::Contains, { u"备注"_s } },
            { FuzzyMode, SearchKind::Contains,
                { u"交易编号"_s, u"客户编码"_s, u"客户姓名"_s, u"所在店铺"_s, u"邮寄包裹编号"_s, u"接受汇款方式"_s,
                    u"发货方式"_s, u"备注"_s } },
        },
        FuzzyMode); // typed text that is no mode
    return modes;
}

const QString RegisteredOrder = u"登记时间"_s;
const QString DealDateOrder = u"网上成交时间"_s;

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Teal(0, 128, 128);
const QColor Yellow(255, 255, 0);
const QColor Blue(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Navy(0, 0, 128);

// An ordinary flag column of 交易, so marking a trade takes the same path through SetTradeFlag as
// the other flags.
const QString MarkColumn = u"flag"_s;

// Tests the state the caller passes, not the stored one; the stored one is tested by the WHERE
// clause of the write that follows.
void requireOpenState(const QString& state, const QStringList& allowed)
{
    if (!allowed.contains(state))
        throw AppError(u"此操作不适用于状态为“%1”的交易。"_s.arg(state));
}

// Sets a flag column (taken from the lists above, never from a caller) while the trade is in its state.
void setFlag(Db& db, const QString& tradeNo, const QString& state, const QString& column, bool on)
{
    Transaction tx(db);
    // A column name cannot be bound as a parameter, so it is put into the text, while the values
    // stay bound.
    const int changed = db.exec(u"UPDATE 交易 SET %1 = ? WHERE 交易编号 = ? AND 交易状态 = ?"_s.arg(column),
                              { on ? 1 : 0, tradeNo, state })
                            .numRowsAffected();
    // No row matched: the trade is gone or has left the state. Throwing here skips the commit.
    if (changed == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

struct TradeFacts {
    QString shop; // 所在店铺
    QString customer; // 客户编码
};

// The trade while it is in the state the list showed.
TradeFacts readTrade(Db& db, const QString& tradeNo, const QString& state)
{
    QSqlQuery q
        = db.exec(u"SELECT 所在店铺, 客户编码 FROM 交易 WHERE 交易编号 = ? AND 交易状态 = ?"_s, { tradeNo, state });
    if (!q.next())
        throw StateMoved(tradeNo);
    return { q.value(0).toString(), q.value(1).toString() };
}

// Appends a contact-log entry (and, for the deal notice, sets 成交通知 in the same write).
void appendLog(Db& db, const QDateTime& now, const QString& tradeNo, const QString& state, const QString& action,
    bool blankAfter, bool dealNotice = false)
{
    db.requireTransaction("appending to a trade's contact log");
    // In SQL, NULL || text is NULL, so without coalesce the first entry of a trade with a NULL log
    // would be lost. Joining inside the UPDATE extends the stored log rather than a copy read
    // earlier, so entries written in the meantime survive.
    const QString sql = dealNotice
        ? u"UPDATE 交易 SET 联系情况 = coalesce(联系情况, '') || ?, 成交通知 = 1 WHERE 交易编号 = ? AND 交易状态 = ?"_s
        : u"UPDATE 交易 SET 联系情况 = coalesce(联系情况, '') || ? WHERE 交易编号 = ? AND 交易状态 = ?"_s;
    if (db.exec(sql, { ContactLogEntry(now, action, blankAfter), tradeNo, state }).numRowsAffected() == 0)
        throw StateMoved(tradeNo);
}

const QString CustomerMissing = u"提取客户信息失败，操作失败！"_s;

} // namespace

// ---- the list and its search ------------------------------------------------------------------------

const QStringList& StepSearchModes()
{
    static const QStringList captions = searchModeTable().captions();
    return captions;
}

TradeListQuery PageFirst(TradeListQuery query)
{
    // The count gets copies of the text and values as they are now, so the condition must be
    // complete before this call; anything added to fromWhere later would be missing from the
    // count.
    if (!MainDialect().onServer()) {
        query.countFromWhere = query.fromWhere;
        query.countParams = query.params;
    }
    return query;
}

TradeListQuery StepListQuery(const QString& state)
{
    return { u"FROM 交易 WHERE 交易.交易状态 = ?"_s, { state }, RegisteredOrder };
}

SearchCondition TradeSearchCondition(const QString& mode, const QString& typed, ListedRows listed)
{
    return searchModeTable().condition(mode, typed, SearchText::Trimmed, listed);
}

TradeListQuery StepSearchQuery(const QString& state, const QString& mode, const QString& typed)
{
    // A step's trades are the open ones, few at any size: each of them is tested (a goods name's lines
    // by the trade's own, against the lines the index names), which costs less than reading every
    // line that holds the name in years of trades, and counts a common word sooner than gathering its
    // goods lines, so the list counts with its own condition. It counts after its first page: a goods
    // name's page costs as much as its count, and a step holds fewer of the trades a name finds than a
    // page, so the page is the whole list.
    const SearchCondition condition = TradeSearchCondition(mode, typed, ListedRows::Few);
    TradeListQuery query = StepListQuery(state);
    // The condition's text follows the state's, so its values must follow too, or the placeholders
    // would take the wrong ones. With state S and a condition holding one value V, params become
    // S, V.
    query.fromWhere += condition.andWhere();
    query.params += condition.params;
    if (state == StateWaiting)
        query.order = DealDateOrder;
    return PageFirst(query);
}

// ---- row colours ------------------------------------------------------------------------------------

const QList<ColourRule>& StepColourRules(const QString& state)
{
    // The sequence of rules is their priority, because StepRowColours lets a later one override an
    // earlier one. In the payment list, a row with both 收到货款 and 已经发货 set is blue, and 警告处理 turns
    // it red unless 撤销警告提示 is set as well.
    static const QList<ColourRule> contact {
        { u"成交通知"_s, Blue, {} },
        { u"警告处理"_s, Red, u"撤销警告提示"_s },
    };
    static const QList<ColourRule> payment {
        { u"收到货款"_s, Green, {} },
        { u"已经发货"_s, Blue, {} },
        { u"警告处理"_s, Red, u"撤销警告提示"_s },
    };
    static const QList<ColourRule> waiting {
        { u"货品到达"_s, Blue, {} },
        { u"收到好评"_s, Green, {} },
        { u"给出好评"_s, Navy, {} },
        { u"交易纠纷"_s, Red, {} },
    };
    // Gives other states an empty list that outlives the call, since the function returns a
    // reference.
    static const QList<ColourRule> none;
    if (state == StateContact)
        return contact;
    if (state == StatePaymentShipping)
        return payment;
    if (state == StateWaiting)
        return waiting;
    return none;
}

QStringList StepColourColumns(const QString& state)
{
    QStringList columns;
    for (const ColourRule& r : StepColourRules(state)) {
        columns.append(r.column);
        if (!r.unless.isEmpty())
            columns.append(r.unless);
    }
    // Added for every state, even one without rules, because StepRowColours always asks for it.
    // The contact list yields 成交通知, 警告处理, 撤销警告提示 and flag.
    columns.append(MarkColumn);
    columns.removeDuplicates();
    return columns;
}

RowColours StepRowColours(const QString& state, const std::function<bool(const QString& column)>& isSet, bool selected)
{
    RowColours colours { Black, QColor() };
    // The loop runs to the end without a break, which is what makes the last matching rule win.
    for (const ColourRule& r : StepColourRules(state))
        if (isSet(r.column) && (r.unless.isEmpty() || !isSet(r.unless)))
            colours.text = r.colour;
    // A mark replaces both colours, whatever the rules or the selection say. A selected waiting
    // row with 交易纠纷 set is red on yellow; once marked it is white on teal.
    if (isSet(MarkColumn))
        colours = { White, Teal };
    else if (selected)
        colours.background = Yellow;
    return colours;
}

// ---- flags, marks and remarks -----------------------------------------------------------------------

quint32 StepListRight(const QString& state)
{
    if (state == StateContact)
        return rights::ContactCustomer;
    if (state == StatePaymentShipping)
        return rights::PaymentShipping;
    if (state == StateWaiting)
        return rights::ConfirmCompletion;
    // This also serves as the state check for the writes that begin with StepListRight: a state
    // outside the three lists is refused before the database is touched.
    throw AppError(u"状态为“%1”的交易不在任何步骤列表中。"_s.arg(state));
}

const QStringList& EditableFlags(const QString& state)
{
    // 撤销警告提示 is in none of these lists, so SetTradeFlag refuses it; DismissWarning sets it
    // directly.
    static const QStringList contact { u"成交通知"_s, u"警告处理"_s, MarkColumn };
    static const QStringList payment { u"警告处理"_s, MarkColumn };
    static const QStringList waiting { u"货品到达"_s, u"收到好评"_s, u"给出好评"_s, u"交易纠纷"_s, MarkColumn };
    static const QStringList none;
    if (state == StateContact)
        return contact;
    if (state == StatePaymentShipping)
        return payment;
    if (state == StateWaiting)
        return waiting;
    return none;
}

void SetTradeFlag(Db& db, const Session& session, const QString& tradeNo, const QString& shownState,
    const QString& column, bool on)
{
    RequireRight(session, StepListRight(shownState));
    const QStringList& allowed = EditableFlags(shownState);
    // The list's own entry, not the caller's string, is passed on, so only names fixed in
    // EditableFlags reach the SQL text of setFlag.
    const qsizetype i = allowed.indexOf(column);
    if (i < 0)
        throw AppError(u"“%1”不能在此修改。"_s.arg(column));
    setFlag(db, tradeNo, shownState, allowed[i], on);
}

void MarkTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState, bool marked)
{
    SetTradeFlag(db, session, tradeNo, shownState, MarkColumn, marked);
}

void DismissWarning(Db& db, const Session& session, const QString& tradeNo, const QString& shownState)
{
    RequireRight(session, StepListRight(shownState));
    // The waiting list gets past StepListRight but has no warning rule, so it has to be turned
    // away separately.
    requireOpenState(shownState, { StateContact, StatePaymentShipping });
    setFlag(db, tradeNo, shownState, u"撤销警告提示"_s, true);
}

QString TradeRemarks(Db& db, const QString& tradeNo)
{
    // A NULL remark reads as an empty string.
    return db.scalar(u"SELECT 备注 FROM 交易 WHERE 交易编号 = ?"_s, { tradeNo }).toString();
}

void WriteRemarks(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState, const QString& text)
{
    RequireRight(session, StepListRight(shownState));
    Transaction tx(db);
    // shownState decides only the right here. With no state in the WHERE clause, no affected row
    // means that there is no trade of this number.
    if (db.exec(u"UPDATE 交易 SET 备注 = ? WHERE 交易编号 = ?"_s, { text, tradeNo }).numRowsAffected() == 0)
        throw StateMoved(tradeNo);
    tx.commit();
}

// ---- mail, text message, chat -----------------------------------------------------------------------

TradeMail StartTradeMail(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState, TradeMailKind kind)
{
    RequireRight(session, StepListRight(shownState));
    const bool deal = kind == TradeMailKind::DealNotice;
    // The deal notice also sets 成交通知, a flag that only the contact list may edit, so the other
    // lists are refused before the transaction starts.
    if (deal)
        requireOpenState(shownState, { StateContact });
    Transaction tx(db);
    const TradeFacts t = readTrade(db, tradeNo, shownState);
    // A missing customer does not stop a mail: the entry is still logged and the recipient stays
    // empty. StartTradeTextMessage refuses in the same case.
    const std::optional<customers::Customer> c = customers::FindCustomer(db, t.customer);
    appendLog(db, session.now(), tradeNo, shownState, deal ? u"发送成交通知"_s : u"发送交易提醒"_s, false, deal);
    tx.commit();
    return { deal ? u"CJTZ"_s : u"JYTX"_s, u"来自“"_s + t.shop + (deal ? u"”的成交通知"_s : u"”的交易提醒"_s),
        c ? c->details.email : QString(), tradeNo };
}

TradeTextMessage StartTradeTextMessage(
    Db& db, const Session& session, const QString& tradeNo, const QString& shownState)
{
    RequireRight(session, StepListRight(shownState));
    Transaction tx(db);
    const TradeFacts t = readTrade(db, tradeNo, shownState);
    const std::optional<customers::Customer> c = customers::FindCustomer(db, t.customer);
    // Both refusals come before appendLog, so a message that cannot be composed leaves no entry in
    // the contact log.
    if (!c)
        throw AppError(CustomerMissing);
    if (c->details.phone.trimmed().isEmpty())
        throw AppError(u"提取客户的手机号码信息失败，操作失败！"_s);
    appendLog(db, session.now(), tradeNo, shownState, u"发送短信"_s, true);
    tx.commit();

    TradeTextMessage m;
    m.mobileNumber = ExtractMobileNumber(c->details.phone);
    // A waiting trade matches neither branch and keeps the empty list, which stands for all
    // categories.
    if (shownState == StateContact)
        m.templateCategories = { u"成交通知"_s, u"交易提醒"_s };
    else if (shownState == StatePaymentShipping)
        m.templateCategories = { u"发货通知"_s, u"收款通知"_s, u"交易提醒"_s };
    return m;
}

QString TradeChatNumber(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 客户编码 FROM 交易 WHERE 交易编号 = ?"_s, { tradeNo });
    if (!q.next())
        throw StateMoved(tradeNo);
    const std::optional<customers::Customer> c = customers::FindCustomer(db, q.value(0).toString());
    if (!c)
        throw AppError(CustomerMissing);
    QString number = c->details.qq;
    // Blanks inside the number go as well: "123 45" becomes "12345". A text of nothing but blanks
    // ends up empty and is refused below.
    number.remove(QChar(u' ')).remove(QChar(u'\t')).remove(QChar(0x3000)); // ASCII and full-width blanks
    if (number.isEmpty())
        throw AppError(u"该客户QQ信息不存在！"_s);
    return number;
}

// ---- state changes ----------------------------------------------------------------------------------

bool CustomerAddressMissing(Db& db, const QString& tradeNo)
{
    QSqlQuery q = db.exec(u"SELECT 客户编码 FROM 交易 WHERE 交易编号 = ?"_s, { tradeNo });
    if (!q.next())
        throw StateMoved(tradeNo);
    const std::optional<customers::Customer> c = customers::FindCustomer(db, q.value(0).toString());
    return !c || c->details.address.trimmed().isEmpty();
}

void MoveToPaymentStep(Db& db, const Session& session, const QString& tradeNo)
{
    // The address is not checked here; a caller that wants to ask the operator uses
    // CustomerAddressMissing first. ChangeTradeState is called without an open transaction here
    // but within one in CancelOpenTrade, so it has to keep working both ways.
    ChangeTradeState(db, session, tradeNo, StateContact, StatePaymentShipping);
}

QList<stock::TradeLine> TradeStockLines(Db& db, const QString& tradeNo)
{
    // The values are passed to stock::TradeLine by position, so the columns selected here must
    // keep the order of its fields. Sorting by id gives the same sequence at each reading.
    QSqlQuery q
        = db.exec(u"SELECT 商品编号, 名称, 规格, 单位, 数量, 单价, 合计 FROM 货品列表 WHERE 交易编号 = ? ORDER BY id"_s,
            { tradeNo });
    QList<stock::TradeLine> lines;
    while (q.next())
        lines.append({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toLongLong(), Money::fromDb(q.value(5)), Money::fromDb(q.value(6)) });
    return lines;
}

void ReturnTradeStock(Db& db, const QString& tradeNo)
{
    // Issued or not is what the stock-out left behind, not the state: a shipped trade may have been
    // moved back, and the search window can move a trade on that was never shipped.
    db.requireTransaction("returning a trade's stock");
    const QList<stock::TradeLine> lines = TradeStockLines(db, tradeNo);
    if (stock::TradeIssued(db, tradeNo))
        stock::PutBack(db, tradeNo, lines);
    else
        stock::Release(db, lines);
}

void CancelOpenTrade(Db& db, const Session& session, const QString& tradeNo, const QString& shownState)
{
    // Both checks work on the state passed in and need no transaction. The first covers the
    // session's permission for the move, the second limits it to the contact and payment steps.
    RequireTransition(session, shownState, StateCancelled);
    requireOpenState(shownState, { StateContact, StatePaymentShipping });
    Transaction tx(db);
    // The state changes before the stock is returned, so a second cancellation of the same trade
    // fails here and cannot return its goods twice. If the stock step throws, the commit is not
    // reached and the trade does not stay cancelled with its goods still held.
    ChangeTradeState(db, session, tradeNo, shownState, StateCancelled);
    ReturnTradeStock(db, tradeNo);
    tx.commit();
}

} // namespace trade
