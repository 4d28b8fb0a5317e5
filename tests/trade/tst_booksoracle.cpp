// The books after any mix of operations. Every write path the program has is drawn at random, with
// random inputs (now and then a wrong one, which must be refused with nothing written), on a shop of a
// few goods so that the operations meet on the same goods, trades and accounts. After every step the
// promises of the books are computed from the rows themselves, never by asking the code under test:
// stock = opening + in − out (+ stocktaking), reservations = the open trades' unissued lines, each
// trade's total its lines', stock-out rows summing to the lines of what was issued, one money row per
// document and direction with the document's amount, running bank balances, the profit of every trade
// that reached 等待完成 its amounts', and each customer's points worked out by the points rule from
// every real completion and sale: a trade's amount converted once, what it changed by since converted
// at its next real completion (a forced one converts nothing), never below zero points.
//
// A failing run prints its seed and the shortest sequence of steps that still fails, found by taking
// steps out while the failure stays. QUORVEL_ORACLE_SEEDS=n runs n further random seeds,
// QUORVEL_ORACLE_SEED=s the seed s once more, QUORVEL_ORACLE_STEPS the steps of each run (a longer
// search than the fixed seeds of every test run).

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "customers/PointsRedemption.h"
#include "customers/ReturnVisits.h"
#include "data/DateText.h"
#include "data/Schema.h"
#include "data/Money.h"
#include "import/SpreadsheetImport.h"
#include "money/MoneyBook.h"
#include "sales/DirectSale.h"
#include "stock/GoodsCatalogue.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockLedger.h"
#include "stock/StockView.h"
#include "stock/Stocktaking.h"
#include "trade/Completion.h"
#include "trade/Exchange.h"
#include "trade/PaymentShipping.h"
#include "trade/Registration.h"
#include "trade/TradeActions.h"
#include "trade/TradeEditing.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// ---- the shop ------------------------------------------------------------------------------------

// A: plenty; B: little, with a warning level; C: none on hand; D: in the catalogue without a stock row.
struct Goods {
    QString code, name;
    qint64 onHand;      // -1: no 库存 row
    qint64 warnLevel;
    Money price;        // 进货单价
    Money salePrice;    // 零售价
};
const QList<Goods> ShopGoods{{u"A"_s, u"围巾"_s, 20, 0, m("30"), m("50")},
                             {u"B"_s, u"手套"_s, 6, 4, m("12"), m("20")},
                             {u"C"_s, u"帽子"_s, 0, 2, m("5"), m("9")},
                             {u"D"_s, u"袜子"_s, -1, 0, m("3"), m("6")}};

const QString BankAccount = u"工行"_s;
const QString CashMethod = u"现金"_s;
const QString CustomerClass = u"普通"_s;
const QStringList HandReasons{u"赠送"_s, u"自用"_s, u"报废"_s, u"其它"_s};
const QStringList TradeReasons{u"出售"_s, u"退货"_s, u"换货"_s};
const QString SaleReason = u"售出"_s;
const QString SaleMethod = u"直接销售"_s;
const QString OwnNote = u"手工"_s; // the ledger rows typed into the windows
const char* const PointsStep = "100"; // 基本信息.购物金额

QDateTime startDay() { return QDateTime(QDate(2011, 5, 2), QTime(9, 30)); }

// ---- the operations -------------------------------------------------------------------------------

enum class Kind {
    Register, Contact, Pay, Ship, ToWaiting, BackToContact, Complete, BackToPayment, CancelOpen,
    CancelWaiting, Force, ForceComplete, ForceCancel, RefreshProfit, Edit, Exchange, Sale, Bank, Cash,
    StockIn, StockOut, DeleteStockIn, DeleteStockOut, Stocktaking, GenerateOrder, ReceiveOrder, Redeem,
    Sweep, NextDay, Import, DeleteStockRow, DeleteGoods, DeleteCustomer, Detail,
};
constexpr int KindCount = int(Kind::Detail) + 1;

// How often each is drawn: the trade's own steps more than the rest.
constexpr int Weight[KindCount] = {8, 5, 5, 5, 4, 1, 3, 1, 1, 1, 2, 2, 2, 1, 2, 3, 4, 2, 2,
                                   3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 2};

struct Op {
    Kind kind;
    quint32 seed; // its inputs, drawn again the same when the sequence is replayed shorter
};

struct Setup {
    bool negativeAllowed = false; // 基本信息.允许负库存
    bool stockInBooked = false;   // 基本信息.入库记帐, and the stock-in window's box
};

// A shop and one run of operations on it.
class Books {
public:
    // detailed: every step keeps the books before it, so a refusal that wrote shows what it wrote;
    // otherwise the count of changes tells (the quicker way, for the many runs of the shrinking).
    Books(const Setup& setup, bool detailed)
        : m_setup(setup), m_detailed(detailed), m_shop(Session{u"李四"_s, AllRights})
    {
        Db& d = db();
        d.exec(u"UPDATE 基本信息 SET 开启回访功能 = 1, 开启积分功能 = 1, 购物金额 = ?, 允许负库存 = ?, 入库记帐 = ?, "
               "回访起始天 = 2, 回访截止天 = 5, 过期取消 = 1"_s,
               {m(PointsStep).toDb(), int(setup.negativeAllowed), int(setup.stockInBooked)});
        for (const Goods& g : ShopGoods) {
            d.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 零售价, 进货价, 警戒库存) "
                   "VALUES (?, ?, '服饰', '件', ?, ?, ?)"_s,
                   {g.code, g.name, g.salePrice.toDb(), g.price.toDb(), g.warnLevel});
            if (g.onHand >= 0)
                d.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 警戒库存, 进货单价, 供应商) "
                       "VALUES (?, ?, '服饰', '件', ?, 0, ?, ?, '老张')"_s,
                       {g.code, g.name, g.onHand, g.warnLevel, g.price.toDb()});
            m_opening[g.code] = qMax<qint64>(g.onHand, 0);
        }
        d.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES (?, 1), (?, 0)"_s, {BankAccount, CashMethod});
        if (!d.exists(u"SELECT 1 FROM 客户类别目录 WHERE 类别 = ?"_s, {CustomerClass}))
            d.exec(u"INSERT INTO 客户类别目录 (类别) VALUES (?)"_s, {CustomerClass});
        d.exec(u"INSERT INTO 客户 (网名, 姓名, 地址, 类别, 积分, 交易额, 已换算金额) VALUES ('老王', '王五', '杭州', ?, 30, ?, ?)"_s,
               {CustomerClass, m("250").toDb(), m("200").toDb()});
        m_points[u"老王"_s] = {m("250"), m("200"), 30};
        money::BankEntry opening;
        opening.date = m_clock.now().date();
        opening.account = BankAccount;
        opening.amount = m("500");
        opening.note = OwnNote;
        money::AddBankEntry(d, session(), opening);
        if (!m_shop.dir.serverAddress().isEmpty())
            m_second = std::make_unique<Db>(ConnectionSettings{{}, false, m_shop.dir.serverAddress()},
                                            u"second station"_s, schema::DbFile::Main);
    }

    // The station the step runs on: on a server, every other step runs on a second station's
    // connection to the same books, as a second PC of the shop would.
    Db& db() { return m_onSecond && m_second ? *m_second : m_shop.db(); }
    const Session& session() const { return m_shop.session; }

    struct Step {
        QString text;          // what was done, for the report
        QStringList problems;  // broken promises after it
    };

    Step run(const Op& op)
    {
        Step step;
        checkpoint();
        const QMap<QString, qint64> stockBefore = onHand();
        m_rng = QRandomGenerator(op.seed);
        m_onSecond = op.seed % 2 == 1;
        m_text.clear();
        m_afterRefusal = {};
        m_postcheck = {};
        m_belowZeroAllowed = m_setup.negativeAllowed;
        try {
            apply(op.kind);
            if (m_postcheck)
                m_postcheck(step.problems);
        } catch (const DbError& e) {
            step.problems << u"database error: "_s + e.message() + u" / "_s + e.detail();
        } catch (const RightDenied& e) {
            step.problems << u"right denied to a super user: "_s + e.message();
        } catch (const AppError& e) {
            m_text += u" → refused: "_s + e.message();
            if (changeCount() != m_beforeCount)
                step.problems << u"refused, but written: "_s
                                     + (m_detailed ? m_shop.diff(m_before).join(u"; "_s) : u"(the change count moved)"_s);
            if (m_afterRefusal)
                m_afterRefusal();
        } catch (const std::exception& e) {
            step.problems << u"unexpected exception: "_s + QString::fromUtf8(e.what());
        }
        step.text = m_text;
        try {
            step.problems += violations(stockBefore);
        } catch (const std::exception& e) {
            step.problems << u"reading the books failed: "_s + QString::fromUtf8(e.what());
        }
        return step;
    }

private:
    // ---- drawing ----------------------------------------------------------------------------------

    int pick(int n) { return n <= 0 ? 0 : int(m_rng.bounded(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    template <typename T>
    const T& oneOf(const QList<T>& list) { return list.at(pick(int(list.size()))); }

    void say(const QString& text) { m_text += text; }

    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        for (QSqlQuery q = db().exec(sql, params); q.next();)
            out << q.value(0).toString();
        return out;
    }

    QStringList tradesIn(const QString& state)
    {
        return column(u"SELECT 交易编号 FROM 交易 WHERE 交易状态 = ? ORDER BY 流水号"_s, {state});
    }
    // A trade in the state, or an empty text (then the step does nothing).
    QString someTrade(const QString& state)
    {
        const QStringList trades = tradesIn(state);
        return trades.isEmpty() ? QString() : oneOf(trades);
    }
    QString someTradeOfAny()
    {
        const QStringList trades = column(u"SELECT 交易编号 FROM 交易 ORDER BY 流水号"_s);
        return trades.isEmpty() ? QString() : oneOf(trades);
    }

    QStringList codes() { return column(u"SELECT 商品编号 FROM 商品目录 ORDER BY 商品编号"_s); }

    Money priceOf(const QString& code)
    {
        return Money::fromDb(db().scalar(u"SELECT 零售价 FROM 商品目录 WHERE 商品编号 = ?"_s, {code}));
    }

    // A code as typed: now and then in lower case, which names the same goods.
    QString typed(const QString& code) { return chance(10) ? code.toLower() : code; }

    trade::GoodsLine goodsLine(const QString& code)
    {
        trade::GoodsLine l;
        l.code = typed(code);
        l.name = db().scalar(u"SELECT 商品名称 FROM 商品目录 WHERE 商品编号 = ?"_s, {code}).toString();
        if (l.name.isEmpty())
            l.name = code; // goods deleted from the catalogue since
        l.unit = u"件"_s;
        l.quantity = 1 + pick(4);
        l.price = priceOf(code);
        l.discount = chance(30) ? m("0.9") : m("1");
        l.total = l.price.times(l.quantity).times(l.discount);
        // A total typed over the computed one (a rebate agreed with the buyer).
        if (chance(15))
            l.total = l.total - m("5");
        return l;
    }

    static QString linesText(const QList<trade::GoodsLine>& lines)
    {
        QStringList out;
        for (const trade::GoodsLine& l : lines)
            out << u"%1×%2=%3"_s.arg(l.code).arg(l.quantity).arg(l.total.toString());
        return out.join(u' ');
    }

    // ---- the operations ----------------------------------------------------------------------------

    void apply(Kind kind)
    {
        using namespace trade;
        switch (kind) {
        case Kind::Register: {
            RegistrationInput in;
            in.buyer.netName = chance(50) ? u"老王"_s : u"客%1"_s.arg(pick(4));
            in.buyer.name = in.buyer.netName == u"老王"_s ? u"王五"_s : u"赵六"_s;
            in.buyer.address = u"杭州"_s;
            in.shop = u"小店"_s;
            in.tradeMethod = u"款到发货"_s;
            in.dealDate = DateText(m_clock.now().date());
            in.postage = chance(50) ? m("10") : Money();
            const QStringList all = codes();
            const int n = chance(5) ? 0 : 1 + pick(3); // no line: refused
            for (int i = 0; i < n; ++i)
                in.lines << goodsLine(oneOf(all));
            say(u"register %1 [%2]"_s.arg(in.buyer.netName, linesText(in.lines)));
            if (auto failure = CheckRegistration(db(), in))
                throw AppError(failure->message);
            say(u" as "_s + RegisterTrade(db(), session(), in));
            return;
        }
        case Kind::Contact: {
            const QString no = someTrade(StateContact);
            if (no.isEmpty())
                return;
            say(u"contact → payment "_s + no);
            MoveToPaymentStep(db(), session(), no);
            return;
        }
        case Kind::Pay: {
            const QString no = someTrade(StatePaymentShipping);
            if (no.isEmpty())
                return;
            const PaymentShippingValues shown = *ReadPaymentShipping(db(), no);
            Payment p;
            p.tradeNo = no;
            p.goodsTotal = shown.goodsTotal;
            p.postageDue = shown.postageDue;
            p.amountDue = shown.amountDue;
            const int how = pick(4);
            p.amountReceived = how == 0 ? Money() : how == 1 ? shown.amountDue - m("3") : shown.amountDue;
            p.paymentMethod = chance(60) ? BankAccount : CashMethod;
            p.paymentDate = m_clock.now().date();
            p.toBank = money::IsBankAccount(db(), p.paymentMethod);
            p.toCashBook = chance(70);
            say(u"pay %1 %2 by %3%4%5"_s.arg(no, p.amountReceived.toString(), p.paymentMethod,
                                             p.toBank ? u" bank"_s : QString(), p.toCashBook ? u" cash"_s : QString()));
            RecordPayment(db(), session(), p);
            // A counter sale reopened and paid again books as this payment's boxes say.
            if (m_saleTicks.contains(no))
                m_saleTicks[no] = {p.toBank, p.toCashBook};
            return;
        }
        case Kind::Ship: {
            const QString no = someTrade(StatePaymentShipping);
            if (no.isEmpty())
                return;
            Shipping s;
            s.tradeNo = no;
            s.postagePaid = chance(50) ? m("8") : Money();
            s.otherCosts = chance(30) ? m("2") : Money();
            s.shipDate = m_clock.now().date();
            s.shippingMethod = u"快递"_s;
            s.parcelNo = u"P%1"_s.arg(pick(1000));
            s.toCashBook = chance(70);
            say(u"ship %1 costs %2+%3"_s.arg(no, s.postagePaid.toString(), s.otherCosts.toString()));
            RecordShipping(db(), session(), s);
            return;
        }
        case Kind::ToWaiting: {
            const QString no = someTrade(StatePaymentShipping);
            if (no.isEmpty())
                return;
            say(u"payment → waiting "_s + no);
            MoveToWaiting(db(), session(), no);
            return;
        }
        case Kind::BackToContact: {
            const QString no = someTrade(StatePaymentShipping);
            if (no.isEmpty())
                return;
            say(u"payment → contact "_s + no);
            MoveBackToContact(db(), session(), no);
            return;
        }
        case Kind::Complete: {
            const QString no = someTrade(StateWaiting);
            if (no.isEmpty())
                return;
            say(u"complete "_s + no);
            QSqlQuery t = db().exec(u"SELECT 客户编码, 实际收费 FROM 交易 WHERE 交易编号 = ?"_s, {no});
            t.next();
            const QString customer = t.value(0).toString();
            const Money charged = Money::fromDb(t.value(1));
            CompleteTrade(db(), session(), no);
            convertTrade(no, customer, charged);
            return;
        }
        case Kind::BackToPayment: {
            const QString no = someTrade(StateWaiting);
            if (no.isEmpty())
                return;
            say(u"waiting → payment "_s + no);
            ReturnToPaymentShipping(db(), session(), no);
            return;
        }
        case Kind::CancelOpen: {
            const QString state = chance(50) ? StateContact : StatePaymentShipping;
            const QString no = someTrade(state);
            if (no.isEmpty())
                return;
            say(u"cancel %1 from %2"_s.arg(no, state));
            CancelOpenTrade(db(), session(), no, state);
            return;
        }
        case Kind::CancelWaiting: {
            const QString no = someTrade(StateWaiting);
            if (no.isEmpty())
                return;
            say(u"cancel waiting "_s + no);
            CancelWaitingTrade(db(), session(), no);
            return;
        }
        case Kind::Force: {
            const QString no = someTradeOfAny();
            if (no.isEmpty())
                return;
            const QString from = stateOf(no);
            const QString to = oneOf(QList<QString>{StateContact, StatePaymentShipping, StateWaiting});
            say(u"force %1 %2 → %3"_s.arg(no, from, to));
            ForceTradeState(db(), session(), no, from, to);
            return;
        }
        case Kind::ForceComplete: {
            const QString no = someTradeOfAny();
            if (no.isEmpty())
                return;
            const QString from = stateOf(no);
            say(u"force complete %1 from %2"_s.arg(no, from));
            ForceCompleteTrade(db(), session(), no, from);
            return;
        }
        case Kind::ForceCancel: {
            const QString no = someTradeOfAny();
            if (no.isEmpty())
                return;
            const QString from = stateOf(no);
            say(u"force cancel %1 from %2"_s.arg(no, from));
            ForceCancelTrade(db(), session(), no, from);
            return;
        }
        case Kind::RefreshProfit: {
            const QString no = someTradeOfAny();
            if (no.isEmpty())
                return;
            say(u"refresh profit "_s + no);
            // The goods cost of goods that left the stock was fixed then; a refresh keeps it.
            const Money cost = costOf(no);
            const bool wasIssued = issuedNow(no);
            m_postcheck = [this, no, cost, wasIssued](QStringList& problems) {
                if (wasIssued && costOf(no) != cost)
                    problems << u"refresh changed the goods cost fixed at the stock-out: %1 → %2"_s.arg(
                        cost.toString(), costOf(no).toString());
            };
            RefreshGrossProfit(db(), session(), no);
            return;
        }
        case Kind::Edit: {
            const QString no = someTrade(StateContact);
            if (no.isEmpty())
                return;
            const std::optional<TradeData> before = LoadTrade(db(), no);
            TradeData after = *before;
            const QStringList all = codes();
            if (!after.lines.isEmpty() && chance(40))
                after.lines.removeAt(pick(int(after.lines.size())));
            if (chance(60)) {
                GoodsLine l = goodsLine(oneOf(all));
                l.serial = int(after.lines.size()) + 1;
                after.lines << l;
            }
            if (!after.lines.isEmpty() && chance(40)) {
                GoodsLine& l = after.lines[pick(int(after.lines.size()))];
                l.quantity = 1 + pick(5);
                l.total = l.price.times(l.quantity).times(l.discount);
            }
            after.trade.postage = chance(50) ? m("12") : after.trade.postage;
            say(u"edit %1 [%2]"_s.arg(no, linesText(after.lines)));
            SaveTradeEdit(db(), session(), *before, after);
            return;
        }
        case Kind::Exchange: {
            const QString no = someTrade(StateWaiting);
            if (no.isEmpty())
                return;
            sales::Exchange x;
            x.tradeNo = no;
            x.lines = sales::ExchangeLinesOf(db(), no);
            const QMap<QString, qint64> linesBefore = quantities(no);
            const int how = pick(7);
            if (how == 1 && !x.lines.isEmpty()) { // one line down to 1: goods returned
                GoodsLine& l = x.lines[pick(int(x.lines.size()))];
                l.quantity = 1;
                l.total = l.price.times(l.quantity).times(l.discount);
            }
            if (how == 2 && !x.lines.isEmpty())
                x.lines.removeAt(pick(int(x.lines.size())));
            if (how == 3)
                x.lines << goodsLine(oneOf(codes()));
            if (how == 4 && !x.lines.isEmpty()) // a line without a code: refused
                x.lines[0].code.clear();
            if (how == 5 && !x.lines.isEmpty()) { // a new price only: no goods move
                GoodsLine& l = x.lines[pick(int(x.lines.size()))];
                l.price = l.price + m("3");
                l.total = l.price.times(l.quantity).times(l.discount);
            }
            if (how == 6 && !x.lines.isEmpty()) { // more of the same goods
                GoodsLine& l = x.lines[pick(int(x.lines.size()))];
                l.quantity += 1 + pick(2);
                l.total = l.price.times(l.quantity).times(l.discount);
            }
            // how == 0: saved without a change
            const bool extras = chance(40);
            const Money received = Money::fromDb(db().scalar(u"SELECT 实际收费 FROM 交易 WHERE 交易编号 = ?"_s, {no}));
            // A refund: part of the payment, all of it, or (refused) more than was paid.
            const int refund = extras ? pick(6) : 0;
            x.extraPayment = refund == 1 ? -received                                 // all of it back
                             : refund == 2 ? -(received + m("5"))                     // beyond it: refused
                             : refund == 3 && received > m("3") ? -m("3")             // a part back
                             : extras && chance(70) ? m("4") : Money();
            x.extraCosts = extras && chance(50) ? m("1") : Money();
            const Money costBefore = costOf(no);
            // Saved without a change, it changes nothing; otherwise only the goods that changed move.
            m_postcheck = [this, no, how, extras, linesBefore, costBefore](QStringList& problems) {
                if (how == 5 && costOf(no) != costBefore)
                    problems << u"a new price alone changed the goods cost: %1 → %2"_s.arg(costBefore.toString(),
                                                                                      costOf(no).toString());
                if (how == 0 && !extras) {
                    const QStringList written = m_shop.diff(m_before);
                    if (!written.isEmpty())
                        problems << u"exchange without a change wrote: "_s + written.join(u"; "_s);
                }
                const QMap<QString, qint64> after = quantities(no);
                for (QSqlQuery q = db().exec(u"SELECT DISTINCT 商品编号 FROM 出库单 WHERE 单据编号 = ? AND id > ?"_s,
                                             {no, m_lastOutId});
                     q.next();) {
                    const QString code = key(q.value(0).toString());
                    if (linesBefore.value(code) == after.value(code))
                        problems << u"exchange wrote stock-out rows for %1, whose quantity did not change"_s.arg(code);
                }
            };
            m_lastOutId = db().scalar(u"SELECT COALESCE(MAX(id), 0) FROM 出库单"_s).toLongLong();
            checkpoint(how == 0 && !extras);
            say(u"exchange %1 [%2] +%3 costs %4"_s.arg(no, linesText(x.lines), x.extraPayment.toString(),
                                                      x.extraCosts.toString()));
            sales::SaveExchange(db(), session(), x);
            // Its money rows follow the exchange's rule from here on, checked by their amounts only.
            m_saleTicks.remove(no);
            return;
        }
        case Kind::Sale: {
            sales::SaleForm f;
            f.buyer.netName = chance(50) ? u"老王"_s : u"客%1"_s.arg(pick(4));
            f.buyer.name = u"柜台客"_s;
            f.buyer.customerClass = CustomerClass;
            f.date = DateText(m_clock.now().date());
            f.method = chance(50) ? BankAccount : CashMethod;
            f.toBank = f.method == BankAccount && chance(80);
            f.toCashBook = chance(70);
            const QStringList all = codes();
            Money due;
            const int n = 1 + pick(2);
            for (int i = 0; i < n; ++i) {
                const QString code = oneOf(all);
                const qint64 quantity = 1 + pick(3);
                const Money price = priceOf(code);
                sales::SaleLineText l{typed(code), code, u"件"_s, {}, QString::number(quantity), price.toString(),
                                      chance(30) ? QString() : u"1"_s, price.times(quantity).toString()};
                due += price.times(quantity);
                f.lines << l;
            }
            // A line with a quantity and a price but no goods code after the goods (as typed, then the
            // code deleted).
            if (chance(15)) {
                f.lines << sales::SaleLineText{{}, u"散货"_s, u"件"_s, {}, u"1"_s, u"7"_s, u"1"_s, u"7"_s};
                due += m("7");
            }
            f.due = due.toString();
            f.received = chance(20) ? (due - m("2")).toString() : chance(10) ? u"0"_s : due.toString();
            QStringList shown;
            for (const sales::SaleLineText& l : f.lines)
                shown << u"%1×%2"_s.arg(l.code.isEmpty() ? u"(none)"_s : l.code, l.quantity);
            say(u"sale to %1 [%2] due %3 received %4%5%6"_s.arg(f.buyer.netName, shown.join(u' '), f.due, f.received,
                                                                f.toBank ? u" bank"_s : QString(),
                                                                f.toCashBook ? u" cash"_s : QString()));
            if (auto refusal = sales::CheckSaleForm(db(), f))
                throw AppError(refusal->message);
            const sales::PostedSale posted = sales::PostDirectSale(db(), session(), f, true);
            m_saleTicks[posted.number] = {f.toBank, f.toCashBook};
            convertTrade(posted.number, posted.netName, *Money::parse(f.received));
            say(u" as "_s + posted.number);
            return;
        }
        case Kind::Bank: {
            const QStringList own = column(u"SELECT id FROM 银行帐 WHERE 备注 = ? ORDER BY id"_s, {OwnNote});
            if (!own.isEmpty() && chance(30)) {
                const QString id = oneOf(own);
                say(u"delete bank row "_s + id);
                money::DeleteBankEntry(db(), session(), id.toLongLong());
                return;
            }
            money::BankEntry e;
            e.date = m_clock.now().date().addDays(pick(5) - 3);
            e.account = chance(90) ? BankAccount : CashMethod; // not a bank account: refused
            e.direction = chance(50) ? money::Direction::In : money::Direction::Out;
            e.amount = Money::fromUnits(1 + pick(50));
            e.note = OwnNote;
            say(u"bank %1 %2 %3 on %4"_s.arg(e.account, money::DirectionText(e.direction), e.amount.toString(),
                                               DateText(e.date)));
            money::AddBankEntry(db(), session(), e);
            return;
        }
        case Kind::Cash: {
            const QStringList own = column(u"SELECT id FROM 日常收支 WHERE 摘要 = ? ORDER BY id"_s, {OwnNote});
            if (!own.isEmpty() && chance(30)) {
                const QString id = oneOf(own);
                say(u"delete cash row "_s + id);
                money::DeleteCashEntry(db(), session(), id.toLongLong());
                return;
            }
            money::CashEntry e;
            e.date = m_clock.now().date();
            e.direction = chance(50) ? money::Direction::In : money::Direction::Out;
            e.amount = Money::fromUnits(1 + pick(50));
            e.summary = OwnNote;
            say(u"cash %1 %2"_s.arg(money::DirectionText(e.direction), e.amount.toString()));
            money::AddCashEntry(db(), session(), e);
            return;
        }
        case Kind::StockIn: {
            stock::StockInBill bill;
            bill.handledBy = u"李四"_s;
            bill.supplier = u"老张"_s;
            bill.reason = u"进货"_s;
            // Now and then a number typed by hand, which may be one in use already: refused then.
            if (chance(15))
                bill.number = oneOf(QList<QString>{u"rk-110502-1"_s, u"rk-手工"_s});
            const QStringList all = codes();
            const int n = 1 + pick(2);
            for (int i = 0; i < n; ++i) {
                stock::StockInLine l;
                const bool fresh = chance(10);
                l.code = fresh ? u"E%1"_s.arg(pick(3)) : oneOf(all);
                l.name = fresh ? u"新货"_s : l.code;
                l.unit = u"件"_s;
                l.quantity = chance(5) ? 0 : 1 + pick(8);
                l.unitPrice = Money::fromUnits(2 + pick(30));
                l.amount = l.unitPrice.times(l.quantity);
                l.addToCatalogue = fresh;
                bill.lines << l;
            }
            QStringList shown;
            for (const stock::StockInLine& l : bill.lines)
                shown << u"%1×%2@%3"_s.arg(l.code).arg(l.quantity).arg(l.unitPrice.toString());
            say(u"stock in %1[%2]"_s.arg(bill.number.isEmpty() ? QString() : bill.number + u' ', shown.join(u' ')));
            stock::ExpenseBooking book;
            if (m_setup.stockInBooked)
                book = &money::BookStockInExpense;
            say(u" as "_s + stock::SaveStockInBill(db(), session(), bill, book).number);
            return;
        }
        case Kind::StockOut: {
            stock::StockOutBill bill;
            bill.handledBy = u"李四"_s;
            bill.reason = oneOf(HandReasons);
            // A number typed by hand: now and then one that a trade or a sale carries.
            if (chance(20)) {
                const QStringList trades = column(u"SELECT 交易编号 FROM 交易 ORDER BY 流水号"_s);
                if (!trades.isEmpty())
                    bill.number = oneOf(trades);
            }
            const QStringList stocked = column(u"SELECT 商品编号 FROM 库存 ORDER BY 商品编号"_s);
            if (stocked.isEmpty())
                return;
            stock::StockOutLine l;
            l.code = oneOf(stocked);
            l.name = l.code;
            l.unit = u"件"_s;
            l.quantity = 1 + pick(3);
            l.unitPrice = m("1");
            bill.lines << l;
            say(u"stock out %1%2×%3 (%4)"_s.arg(bill.number.isEmpty() ? QString() : bill.number + u' ', l.code)
                    .arg(l.quantity)
                    .arg(bill.reason));
            say(u" as "_s + stock::SaveStockOutBill(db(), session(), bill).number);
            return;
        }
        case Kind::DeleteStockIn: {
            const QStringList bills = column(u"SELECT DISTINCT 单据编号 FROM 入库单 ORDER BY 单据编号"_s);
            if (bills.isEmpty())
                return;
            const QString no = oneOf(bills);
            say(u"delete stock-in "_s + no);
            m_belowZeroAllowed = true; // undoing a stock-in has no lower bound
            stock::DeleteStockInBill(db(), session(), no);
            return;
        }
        case Kind::DeleteStockOut: {
            const QStringList bills = column(u"SELECT DISTINCT 单据编号 FROM 出库单 ORDER BY 单据编号"_s);
            if (bills.isEmpty())
                return;
            const QString no = oneOf(bills);
            say(u"delete stock-out "_s + no);
            stock::DeleteStockOutBill(db(), session(), no);
            return;
        }
        case Kind::Stocktaking: {
            const QStringList rows = column(u"SELECT 流水号 FROM 库存 ORDER BY 流水号"_s);
            if (rows.isEmpty())
                return;
            QStringList shown;
            const int n = 1 + pick(2);
            for (int i = 0; i < n; ++i) {
                const QString id = oneOf(rows);
                const QString count = chance(5) ? u"x"_s : QString::number(pick(15)); // "x": refused
                stock::SetCount(db(), session(), id.toLongLong(), count);
                shown << u"#%1=%2"_s.arg(id, count);
            }
            say(u"stocktaking "_s + shown.join(u' '));
            // The counts are typed before the confirmation; a refused one leaves the books as typed,
            // and the operator starts again.
            checkpoint();
            m_afterRefusal = [this] { stock::ResetStocktaking(db(), session()); };
            stock::ApplyStocktaking(db(), session(), {u"李四"_s, {}, {}});
            return;
        }
        case Kind::GenerateOrder: {
            stock::GenerationRule rule;
            rule.belowWarnLevel = chance(60);
            rule.belowReserved = chance(60);
            say(u"generate order%1%2"_s.arg(rule.belowWarnLevel ? u" warn"_s : QString(),
                                            rule.belowReserved ? u" reserved"_s : QString()));
            if (!rule.belowWarnLevel && !rule.belowReserved)
                throw AppError(stock::NoGenerationRule);
            const stock::GenerationResult r = stock::GeneratePurchaseOrder(db(), session(), rule);
            say(u" as "_s + (r.number.isEmpty() ? u"(nothing)"_s : r.number));
            return;
        }
        case Kind::ReceiveOrder: {
            const QStringList orders = stock::OpenOrderNumbers(db());
            if (orders.isEmpty())
                return;
            const QString no = oneOf(orders);
            say(u"receive order "_s + no);
            const QStringList missing = stock::CheckOrderReceipt(db(), session(), no);
            stock::ExpenseBooking book;
            if (m_setup.stockInBooked)
                book = &money::BookStockInExpense;
            say(u" as "_s + stock::ReceivePurchaseOrder(db(), session(), no, missing, book).number);
            return;
        }
        case Kind::Redeem: {
            const QStringList holders = column(u"SELECT 网名 FROM 客户 WHERE 积分 > 0 ORDER BY 网名"_s);
            if (holders.isEmpty())
                return;
            const QString who = oneOf(holders);
            const qint64 points = db().scalar(u"SELECT 积分 FROM 客户 WHERE 网名 = ?"_s, {who}).toLongLong();
            const qint64 asked = chance(15) ? points + 1 : 1 + pick(int(qMin<qint64>(points, 50)));
            say(u"redeem %1 of %2's %3"_s.arg(asked).arg(who).arg(points));
            customers::RedeemPoints(db(), session(), who, customers::CheckRedemption(points, QString::number(asked)),
                                    u"兑换"_s);
            pointsOf(who).points -= asked;
            return;
        }
        case Kind::Sweep: {
            say(u"return-visit sweep"_s);
            customers::SweepReturnVisits(db(), session());
            return;
        }
        case Kind::NextDay: {
            m_clock.set(m_clock.now().addDays(1 + pick(3)));
            say(u"today is "_s + DateText(m_clock.now().date()));
            return;
        }
        case Kind::DeleteStockRow: {
            // Mostly a row at 0/0, which may go; now and then another, which is refused.
            const QStringList empty = column(u"SELECT 流水号 FROM 库存 WHERE 库存 = 0 AND 订货量 = 0 ORDER BY 流水号"_s);
            const QStringList all = column(u"SELECT 流水号 FROM 库存 ORDER BY 流水号"_s);
            const QStringList& from = !empty.isEmpty() && chance(80) ? empty : all;
            if (from.isEmpty())
                return;
            const QString id = oneOf(from);
            say(u"delete stock row #%1 (%2)"_s.arg(id, db().scalar(u"SELECT 商品编号 FROM 库存 WHERE 流水号 = ?"_s, {id}).toString()));
            stock::DeleteStockRow(db(), session(), id.toLongLong());
            return;
        }
        case Kind::DeleteGoods: {
            const QStringList ids = column(u"SELECT id FROM 商品目录 ORDER BY id"_s);
            if (ids.size() <= 2) // keep a few goods to trade in
                return;
            const QString id = oneOf(ids);
            say(u"delete goods "_s + db().scalar(u"SELECT 商品编号 FROM 商品目录 WHERE id = ?"_s, {id}).toString());
            stock::DeleteGoodsItem(db(), session(), id.toLongLong());
            return;
        }
        case Kind::DeleteCustomer: {
            const QStringList names = column(u"SELECT 网名 FROM 客户 ORDER BY 网名"_s);
            if (names.isEmpty())
                return;
            const QString name = oneOf(names);
            say(u"delete customer "_s + name);
            customers::DeleteCustomer(db(), session(),
                                      db().scalar(u"SELECT 流水号 FROM 客户 WHERE 网名 = ?"_s, {name}).toLongLong());
            m_points.remove(name); // one made again under the name starts from nothing
            return;
        }
        case Kind::Detail: {
            // The detail view's 更新 of a trade in any state: postage, the amount due, the dates and
            // the remark; 货款合计 as shown (the lines' sum, which the books keep).
            const QString no = someTradeOfAny();
            if (no.isEmpty())
                return;
            const TradeRecord before = LoadTrade(db(), no)->trade;
            TradeRecord after = before;
            after.postage = chance(50) ? m("15") : before.postage;
            after.amountDue = AmountDue(after.goodsTotal, after.postage);
            after.remark = before.remark + u"!"_s;
            after.goodsArrived = chance(50);
            if (chance(10))
                after.dealDate = u"2011-02-30"_s; // no real date: refused
            say(u"detail %1 postage %2"_s.arg(no, after.postage.toString()));
            UpdateTradeDetail(db(), session(), before, after);
            return;
        }
        case Kind::Import: {
            import::SheetTable sheet;
            sheet.columns = {u"编号"_s, u"名称"_s, u"库存量"_s, u"进货价"_s};
            const int n = 1 + pick(2);
            QMap<QString, qint64> quantities;
            for (int i = 0; i < n; ++i) {
                // Now and then a code the shop has already: the whole sheet is refused.
                const QString code = chance(20) ? u"A"_s : u"F%1-%2"_s.arg(m_imports).arg(i);
                const qint64 quantity = pick(10);
                sheet.rows << QStringList{code, u"导入货"_s, QString::number(quantity), u"4"_s};
                quantities[code] = quantity;
            }
            import::ImportRequest request;
            request.boxes = QStringList(import::MappingLabels(import::ImportKind::Goods).size(), QString());
            request.boxes[0] = u"编号"_s;
            request.boxes[2] = u"名称"_s;
            request.boxes[6] = u"进货价"_s;
            request.boxes[9] = u"库存量"_s;
            say(u"import goods "_s + QStringList(quantities.keys()).join(u' '));
            // The imported quantity is a count without a bill, as an opening stock is: also for a code
            // whose goods were deleted from the catalogue and whose stock history stays.
            const QMap<QString, qint64> before = onHand();
            import::ImportSheet(db(), session(), import::ImportKind::Goods, sheet, request);
            ++m_imports;
            const QMap<QString, qint64> after = onHand();
            for (auto it = quantities.cbegin(); it != quantities.cend(); ++it)
                m_opening[key(it.key())] += after.value(it.key()) - before.value(it.key());
            return;
        }
        }
    }

    QMap<QString, qint64> quantities(const QString& no)
    {
        QMap<QString, qint64> out;
        for (QSqlQuery q = db().exec(u"SELECT 商品编号, 数量 FROM 货品列表 WHERE 交易编号 = ?"_s, {no}); q.next();)
            out[key(q.value(0).toString())] += q.value(1).toLongLong();
        return out;
    }

    // Goods codes name the same goods whatever their case.
    static QString key(const QString& code) { return code.toUpper(); }

    bool customerExists(const QString& netName)
    {
        return db().exists(u"SELECT 1 FROM 客户 WHERE 网名 = ?"_s, {netName});
    }

    // ---- the points rule, worked out beside the books -----------------------------------------------

    struct Points {
        Money purchases;  // 交易额
        Money converted;  // 已换算金额
        qint64 points = 0; // 积分
    };

    // A customer the model has not met yet was made since, with nothing.
    Points& pointsOf(const QString& name) { return m_points[name]; }

    // The program's points rule, as the model works it out. A trade's real completion or a counter sale
    // converts only what its amount differs from the amount it was converted with before (nothing
    // before its first conversion), not its whole amount again. With that difference as the amount,
    // X = 交易额 + amount − 已换算金额 gives n = X ÷ 购物金额 whole points: truncated when X is at or
    // above zero, down to the next whole step when X is below zero (a refund: −0.5 step takes a whole
    // point back), and n never takes the customer below zero points (points redeemed stay redeemed).
    // Then 积分 += n, 交易额 += amount, 已换算金额 += n × 购物金额.
    void convert(const QString& name, Money amount)
    {
        Points& p = pointsOf(name);
        const qint64 step = m(PointsStep).raw();
        const qint64 x = (p.purchases + amount - p.converted).raw();
        qint64 n = x >= 0 ? x / step : -((-x + step - 1) / step);
        n = std::max(n, -p.points);
        p.points += n;
        p.purchases += amount;
        p.converted += Money::fromRaw(n * step);
    }

    // A real completion or a sale: what the trade's amount differs from what it was converted with.
    // A customer that is gone converts nothing, and the trade keeps its amount unconverted.
    void convertTrade(const QString& no, const QString& customer, Money amount)
    {
        const Money before = m_converted.value(no);
        if (amount == before || !customerExists(customer))
            return;
        convert(customer, amount - before);
        m_converted[no] = amount;
    }

    Money costOf(const QString& no)
    {
        return Money::fromDb(db().scalar(u"SELECT 交易费用 FROM 交易 WHERE 交易编号 = ?"_s, {no}));
    }

    // Read from the rows as the promises below read them.
    bool issuedNow(const QString& no)
    {
        return db().exists(u"SELECT 1 FROM 出库单 WHERE (单据编号 = ? AND 出库原因 <> ?) OR (出库原因 = ? AND 备注 = ?)"_s,
                           {no, SaleReason, SaleReason, no});
    }

    qint64 changeCount() { return db().scalar(u"SELECT 次数 FROM 数据变更"_s).toLongLong(); }

    // The books as they stand before the service is called.
    void checkpoint(bool snapshot = false)
    {
        m_beforeCount = changeCount();
        if (m_detailed || snapshot)
            m_before = m_shop.snapshot();
    }

    QString stateOf(const QString& no)
    {
        return db().scalar(u"SELECT 交易状态 FROM 交易 WHERE 交易编号 = ?"_s, {no}).toString();
    }

    // ---- the promises of the books ------------------------------------------------------------------

    QMap<QString, qint64> onHand()
    {
        QMap<QString, qint64> out;
        for (QSqlQuery q = db().exec(u"SELECT 商品编号, 库存 FROM 库存"_s); q.next();)
            out[q.value(0).toString()] = q.value(1).toLongLong();
        return out;
    }

    struct TradeRow {
        QString no, state, method;
        Money goodsTotal, received, postagePaid, otherCosts, goodsCost, profit;
        bool shipped = false;
    };

    QList<TradeRow> trades()
    {
        QList<TradeRow> out;
        QSqlQuery q = db().exec(u"SELECT 交易编号, 交易状态, 交易方式, 货款合计, 实际收费, 实际邮资, 其他费用, 交易费用, 毛利, "
                                "已经发货 FROM 交易 ORDER BY 流水号"_s);
        while (q.next())
            out << TradeRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            Money::fromDb(q.value(3)), Money::fromDb(q.value(4)), Money::fromDb(q.value(5)),
                            Money::fromDb(q.value(6)), Money::fromDb(q.value(7)), Money::fromDb(q.value(8)),
                            q.value(9).toInt() != 0};
        return out;
    }

    // The trade a stock-out row belongs to: a trade's rows carry its number, a counter sale's rows
    // ("售出", under their own "ck-" number) carry the sale's number in 备注. Empty: a bill of its own.
    static QString ownerOf(const QString& number, const QString& reason, const QString& remark,
                           const QSet<QString>& tradeNumbers)
    {
        if (reason == SaleReason)
            return tradeNumbers.contains(remark) ? remark : QString();
        return tradeNumbers.contains(number) ? number : QString();
    }

    QStringList violations(const QMap<QString, qint64>& stockBefore)
    {
        QStringList v;
        const QList<TradeRow> all = trades();
        QSet<QString> numbers;
        QMap<QString, const TradeRow*> byNumber;
        for (const TradeRow& t : all) {
            numbers.insert(t.no);
            byNumber.insert(t.no, &t);
        }

        // The stock-out rows, by the trade they belong to.
        struct OutRow {
            QString number, reason, code, owner;
            qint64 quantity;
        };
        QList<OutRow> outRows;
        QMap<QString, QMap<QString, qint64>> issuedByTrade; // trade → code → quantity
        QSet<QString> issued;
        for (QSqlQuery q = db().exec(u"SELECT 单据编号, 出库原因, 商品编号, 数量, 备注 FROM 出库单 ORDER BY id"_s); q.next();) {
            OutRow r{q.value(0).toString(), q.value(1).toString(), key(q.value(2).toString()), {}, q.value(3).toLongLong()};
            r.owner = ownerOf(r.number, r.reason, q.value(4).toString(), numbers);
            if (!r.owner.isEmpty()) {
                issued.insert(r.owner);
                issuedByTrade[r.owner][r.code] += r.quantity;
            }
            const bool tradeRow = TradeReasons.contains(r.reason);
            if (tradeRow && r.owner.isEmpty())
                v << u"出库单 %1 (%2): a trade's row without its trade"_s.arg(r.number, r.reason);
            if (r.reason == SaleReason && (r.owner.isEmpty() || byNumber[r.owner]->method != SaleMethod))
                v << u"出库单 %1: a sale's row without its sale"_s.arg(r.number);
            if (!tradeRow && r.reason != SaleReason && numbers.contains(r.number))
                v << u"出库单 %1 (%2): a bill of its own under a trade's number"_s.arg(r.number, r.reason);
            outRows << r;
        }

        // Trades: their state, their total, what was issued.
        QMap<QString, qint64> reserved;
        for (const TradeRow& t : all) {
            const QString at = u"交易 %1 (%2): "_s.arg(t.no, t.state);
            if (!trade::IsOpenState(t.state) && t.state != trade::StateCompleted && t.state != trade::StateCancelled)
                v << at + u"no such state"_s;
            Money total;
            QMap<QString, qint64> lines;
            for (QSqlQuery q = db().exec(u"SELECT 商品编号, 数量, 合计 FROM 货品列表 WHERE 交易编号 = ?"_s, {t.no}); q.next();) {
                lines[key(q.value(0).toString())] += q.value(1).toLongLong();
                total += Money::fromDb(q.value(2));
            }
            if (total != t.goodsTotal)
                v << at + u"货款合计 %1, its lines sum to %2"_s.arg(t.goodsTotal.toString(), total.toString());
            const bool isIssued = issued.contains(t.no);
            if (isIssued) {
                QMap<QString, qint64> out = issuedByTrade.value(t.no);
                out.removeIf([](const auto& item) { return item.value() == 0; });
                if (out != lines)
                    v << at + u"its stock-out rows do not sum to its lines"_s;
            }
            if (t.shipped != isIssued && !lines.isEmpty())
                v << at + u"已经发货 %1, %2"_s.arg(int(t.shipped)).arg(isIssued ? u"issued"_s : u"not issued"_s);
            if (t.state == trade::StateCompleted && !isIssued && !lines.isEmpty())
                v << at + u"completed, its goods never issued"_s;
            if ((t.state == trade::StateWaiting || t.state == trade::StateCompleted)
                && t.profit != t.received - (t.goodsCost + t.postagePaid + t.otherCosts))
                v << at + u"毛利 %1, its amounts give %2 − (%3 + %4 + %5)"_s.arg(t.profit.toString(), t.received.toString(),
                                                                          t.goodsCost.toString(), t.postagePaid.toString(),
                                                                          t.otherCosts.toString());
            if (t.received < Money())
                v << at + u"实际收费 %1 below zero"_s.arg(t.received.toString());
            if (trade::IsOpenState(t.state) && !isIssued)
                for (auto it = lines.cbegin(); it != lines.cend(); ++it)
                    reserved[it.key()] += it.value();
        }

        // Stock: opening + in − out (rows of cancelled trades went back) + stocktaking.
        QMap<QString, qint64> expected = m_opening;
        for (QSqlQuery q = db().exec(u"SELECT 商品编号, 数量 FROM 入库单"_s); q.next();)
            expected[key(q.value(0).toString())] += q.value(1).toLongLong();
        for (const OutRow& r : outRows)
            if (r.owner.isEmpty() || byNumber[r.owner]->state != trade::StateCancelled)
                expected[r.code] -= r.quantity;
        for (QSqlQuery q = db().exec(u"SELECT 编号, 盈亏数量 FROM 盘点"_s); q.next();)
            expected[key(q.value(0).toString())] += q.value(1).toLongLong();
        QSet<QString> stockRows;
        for (QSqlQuery q = db().exec(u"SELECT 商品编号, 库存, 订货量 FROM 库存 ORDER BY 商品编号"_s); q.next();) {
            const QString code = key(q.value(0).toString());
            if (stockRows.contains(code))
                v << u"库存 %1: two rows"_s.arg(code);
            stockRows.insert(code);
            const qint64 onHandNow = q.value(1).toLongLong();
            if (onHandNow != expected.value(code))
                v << u"库存 %1: 库存 %2, the bills say %3"_s.arg(code).arg(onHandNow).arg(expected.value(code));
            if (q.value(2).toLongLong() != reserved.value(code))
                v << u"库存 %1: 订货量 %2, the open trades reserve %3"_s.arg(code).arg(q.value(2).toLongLong()).arg(
                         reserved.value(code));
            if (!m_belowZeroAllowed && onHandNow < 0 && stockBefore.value(q.value(0).toString(), 0) >= 0)
                v << u"库存 %1: fell below zero (%2) with negative stock not allowed"_s.arg(code).arg(onHandNow);
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (it.value() != 0 && !stockRows.contains(it.key()))
                v << u"库存 %1: no row, the bills say %2"_s.arg(it.key()).arg(it.value());
        for (auto it = reserved.cbegin(); it != reserved.cend(); ++it)
            if (it.value() != 0 && !stockRows.contains(it.key()))
                v << u"库存 %1: no row, the open trades reserve %2"_s.arg(it.key()).arg(it.value());

        checkMoney(v, byNumber);
        checkDocuments(v);
        return v;
    }

    // One money row per document and direction, holding the document's amount; running bank balances.
    void checkMoney(QStringList& v, const QMap<QString, const TradeRow*>& byNumber)
    {
        const QString tradePrefix = money::TradeRef({});
        const QString stockInPrefix = money::StockInRef({});
        const QString shippingSuffix = money::ShippingRef({}).mid(tradePrefix.size());
        QMap<QString, Money> stockInBills;
        for (QSqlQuery q = db().exec(u"SELECT 单据编号, 总金额 FROM 入库单"_s); q.next();)
            stockInBills[q.value(0).toString()] += Money::fromDb(q.value(1));

        const auto check = [&](const QString& book, const QString& sql) {
            QMap<QString, int> seen;
            for (QSqlQuery q = db().exec(sql); q.next();) {
                const QString ref = q.value(0).toString();
                const QString direction = q.value(1).toString();
                const Money amount = Money::fromDb(q.value(2));
                const QString at = u"%1 %2 %3: "_s.arg(book, ref, direction);
                if (!ref.startsWith(stockInPrefix) && !ref.startsWith(tradePrefix))
                    continue; // typed into the ledger by hand
                if (++seen[ref + u'|' + direction] == 2)
                    v << at + u"more than one row"_s;
                if (ref.startsWith(stockInPrefix)) {
                    const QString bill = ref.mid(stockInPrefix.size());
                    if (!stockInBills.contains(bill))
                        v << at + u"the bill is gone"_s;
                    else if (amount != stockInBills.value(bill))
                        v << at + u"%1, the bill's total is %2"_s.arg(amount.toString(), stockInBills.value(bill).toString());
                    continue;
                }
                const bool shipping = ref.endsWith(shippingSuffix);
                const QString no = ref.mid(tradePrefix.size()).chopped(shipping ? shippingSuffix.size() : 0);
                const TradeRow* t = byNumber.value(no);
                if (!t) {
                    v << at + u"no such trade"_s;
                    continue;
                }
                const Money want = shipping ? t->postagePaid + t->otherCosts : t->received;
                if (amount != want)
                    v << at + u"%1, the trade says %2"_s.arg(amount.toString(), want.toString());
            }
        };
        check(u"银行帐"_s, u"SELECT 备注, 类型, 金额 FROM 银行帐 ORDER BY id"_s);
        check(u"日常收支"_s, u"SELECT 摘要, 收支类型, 金额 FROM 日常收支 ORDER BY id"_s);

        // Every stock-in is booked once when the shop books them.
        if (m_setup.stockInBooked)
            for (auto it = stockInBills.cbegin(); it != stockInBills.cend(); ++it)
                if (!db().exists(u"SELECT 1 FROM 日常收支 WHERE 摘要 = ? AND 收支类型 = '支'"_s,
                                 {money::StockInRef(it.key())}))
                    v << u"日常收支: stock-in %1 not booked"_s.arg(it.key());

        // A counter sale books what it received as its boxes were ticked.
        for (auto it = m_saleTicks.cbegin(); it != m_saleTicks.cend(); ++it) {
            const TradeRow* t = byNumber.value(it.key());
            if (!t)
                continue;
            const bool income = !t->received.isZero();
            const QString ref = money::TradeRef(it.key());
            if (db().exists(u"SELECT 1 FROM 银行帐 WHERE 备注 = ? AND 类型 = '收'"_s, {ref}) != (income && it->first))
                v << u"银行帐 %1: the sale's row %2"_s.arg(ref, income && it->first ? u"missing"_s : u"unasked"_s);
            if (db().exists(u"SELECT 1 FROM 日常收支 WHERE 摘要 = ? AND 收支类型 = '收'"_s, {ref}) != (income && it->second))
                v << u"日常收支 %1: the sale's row %2"_s.arg(ref, income && it->second ? u"missing"_s : u"unasked"_s);
        }

        QMap<QString, Money> running;
        for (QSqlQuery q = db().exec(u"SELECT id, 帐户, 类型, 金额, 当前结余 FROM 银行帐 ORDER BY 业务日期, id"_s); q.next();) {
            Money& balance = running[q.value(1).toString()];
            const Money amount = Money::fromDb(q.value(3));
            balance += q.value(2).toString() == u"收"_s ? amount : -amount;
            if (Money::fromDb(q.value(4)) != balance)
                v << u"银行帐 #%1: 当前结余 %2, the rows before it sum to %3"_s.arg(
                         q.value(0).toString(), Money::fromDb(q.value(4)).toString(), balance.toString());
        }
    }

    // Numbers name one document; bills have lines; points stay at or above zero.
    void checkDocuments(QStringList& v)
    {
        for (QSqlQuery q = db().exec(u"SELECT 单据编号 FROM 盘点单 WHERE NOT EXISTS "
                                     "(SELECT 1 FROM 盘点 WHERE 盘点.单据编号 = 盘点单.单据编号)"_s);
             q.next();)
            v << u"盘点单 %1: no lines"_s.arg(q.value(0).toString());
        for (QSqlQuery q = db().exec(u"SELECT 单据编号, COUNT(DISTINCT 填单时间), COUNT(DISTINCT 入库原因) FROM 入库单 "
                                     "GROUP BY 单据编号 HAVING COUNT(DISTINCT 填单时间) > 1 OR COUNT(DISTINCT 入库原因) > 1"_s);
             q.next();)
            v << u"入库单 %1: rows of more than one bill"_s.arg(q.value(0).toString());
        for (QSqlQuery q = db().exec(u"SELECT 网名, 积分 FROM 客户 WHERE 积分 < 0"_s); q.next();)
            v << u"客户 %1: 积分 %2"_s.arg(q.value(0).toString(), q.value(1).toString());
        // Points: what the points rule gives for the customer's completions, sales and redemptions.
        for (QSqlQuery q = db().exec(u"SELECT 网名, 交易额, 已换算金额, 积分 FROM 客户 ORDER BY 网名"_s); q.next();) {
            const QString name = q.value(0).toString();
            const Points want = m_points.value(name);
            const Points have{Money::fromDb(q.value(1)), Money::fromDb(q.value(2)), q.value(3).toLongLong()};
            if (have.purchases != want.purchases || have.converted != want.converted || have.points != want.points)
                v << u"客户 %1: 积分 %2, 交易额 %3, 已换算金额 %4; its completions, sales and redemptions give %5, %6, %7"_s
                         .arg(name, QString::number(have.points), have.purchases.toString(), have.converted.toString(),
                              QString::number(want.points), want.purchases.toString(), want.converted.toString());
        }
        // Each customer's kept trade count is the number of their trades.
        for (QSqlQuery q = db().exec(u"SELECT c.网名, k.次数, (SELECT count(*) FROM 交易 t WHERE t.客户编码 = c.网名) "
                                     "FROM 客户 c LEFT JOIN 客户交易数 k ON k.客户 = c.流水号 ORDER BY c.网名"_s);
             q.next();)
            if (q.value(1).isNull() || q.value(1).toLongLong() != q.value(2).toLongLong())
                v << u"客户 %1: kept trade count %2, %3 trades"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                                                 q.value(2).toString());
        if (db().scalar(u"SELECT count(*) FROM 客户交易数 k WHERE NOT EXISTS (SELECT 1 FROM 客户 c WHERE c.流水号 = k.客户)"_s)
                .toLongLong() != 0)
            v << u"客户交易数: a count of no customer"_s;
        for (QSqlQuery q = db().exec(u"SELECT 业务编号, 业务名称, COUNT(*) FROM 回访 GROUP BY 业务编号, 业务名称 "
                                     "HAVING COUNT(*) > 1"_s);
             q.next();)
            v << u"回访 %1 (%2): %3 visits"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    }

    Setup m_setup;
    bool m_detailed = false;
    FixedClock m_clock{startDay()};
    qint64 m_beforeCount = 0;                       // the books before the step (a refusal leaves them so)
    ShopFixture::Snapshot m_before;
    std::function<void()> m_afterRefusal;           // what the operator does after a refusal
    std::function<void(QStringList&)> m_postcheck;  // what the step itself promises
    ShopFixture m_shop;
    std::unique_ptr<Db> m_second; // only on a server
    bool m_onSecond = false;
    QRandomGenerator m_rng;
    QString m_text;
    int m_imports = 0;
    qint64 m_lastOutId = 0;
    bool m_belowZeroAllowed = false;
    QMap<QString, qint64> m_opening;                    // goods code → stock before any bill
    QMap<QString, Points> m_points;                     // customer → its points as the rule works them out
    QMap<QString, Money> m_converted;                   // trade or sale → the amount its points were given for
    QMap<QString, std::pair<bool, bool>> m_saleTicks;   // sale → (计入银行帐, 计入收支帐)
};

// ---- runs, and the shortest failing sequence ---------------------------------------------------------

struct Failure {
    int step = -1;            // the step after which a promise broke; -1: none
    QStringList texts;        // what every step up to it did
    QStringList problems;
};

Failure runSequence(const Setup& setup, const QList<Op>& ops, bool detailed = false)
{
    Books books(setup, detailed);
    Failure f;
    for (int i = 0; i < ops.size(); ++i) {
        const Books::Step s = books.run(ops[i]);
        f.texts << s.text;
        if (!s.problems.isEmpty()) {
            f.step = i;
            f.problems = s.problems;
            return f;
        }
    }
    return f;
}

QList<Op> drawOps(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    int total = 0;
    for (int w : Weight)
        total += w;
    QList<Op> ops;
    for (int i = 0; i < count; ++i) {
        int r = int(rng.bounded(total));
        int k = 0;
        while (r >= Weight[k])
            r -= Weight[k++];
        ops << Op{Kind(k), rng.generate()};
    }
    return ops;
}

// Takes steps out, in shrinking chunks, while the run still fails; within a time limit, so a long
// failing run still reports (its sequence then only partly shrunk).
QList<Op> shrink(const Setup& setup, QList<Op> ops)
{
    QDeadlineTimer deadline(std::chrono::seconds(40));
    for (int chunk = int(ops.size()) / 2; chunk >= 1; chunk /= 2) {
        bool removed = true;
        while (removed && !deadline.hasExpired()) {
            removed = false;
            for (int start = 0; start + chunk <= ops.size() && !deadline.hasExpired(); start += chunk) {
                QList<Op> shorter = ops;
                shorter.remove(start, chunk);
                if (runSequence(setup, shorter).step >= 0) {
                    ops = shorter;
                    removed = true;
                    break;
                }
            }
        }
    }
    return ops;
}

Setup setupOf(quint32 seed) { return {seed % 2 == 1, seed % 3 != 0}; }

QString failureReport(quint32 seed, const Setup& setup, const Failure& first, const QList<Op>& shortest)
{
    const Failure f = runSequence(setup, shortest, true);
    QStringList out{u"seed %1 (负库存 %2, 入库记帐 %3): a promise broke after step %4; shortest sequence, %5 steps:"_s
                        .arg(seed)
                        .arg(int(setup.negativeAllowed))
                        .arg(int(setup.stockInBooked))
                        .arg(first.step + 1)
                        .arg(shortest.size())};
    for (int i = 0; i < f.texts.size(); ++i)
        out << u"  %1. %2"_s.arg(i + 1).arg(f.texts[i]);
    for (const QString& p : f.problems)
        out << u"  ✗ "_s + p;
    if (f.problems.isEmpty()) {
        out << u"  (the shortened sequence did not fail again; what the full run saw after step %1:)"_s.arg(first.step + 1);
        for (const QString& p : first.problems)
            out << u"  ✗ "_s + p;
    }
    return out.join(u'\n');
}

int envNumber(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

class TestBooksOracle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomOperations_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        const int steps = envNumber("QUORVEL_ORACLE_STEPS", 120);
        // Fixed seeds: every run of the tests walks the same sequences.
        for (quint32 seed : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u})
            QTest::addRow("seed %u", seed) << seed << steps;
        // Seeds that once failed, with the steps they failed within.
        const QList<std::pair<quint32, int>> failedOnce{
            {3671985262u, 300}, {3671985268u, 300}, {3797313027u, 600}, {380308741u, 90}, {1334822483u, 300},
            {225237590u, 300}, {2070532017u, 170},
        };
        for (const auto& [seed, n] : failedOnce)
            QTest::addRow("seed %u", seed) << seed << qMax(n, steps);
        // A seed printed by a failing run of random seeds, run again.
        bool given = false;
        const quint32 again = qEnvironmentVariable("QUORVEL_ORACLE_SEED").toUInt(&given);
        if (given)
            QTest::addRow("seed %u", again) << again << steps;
        const int extra = envNumber("QUORVEL_ORACLE_SEEDS", 0);
        const quint32 base = QRandomGenerator::global()->generate();
        for (int i = 0; i < extra; ++i)
            QTest::addRow("seed %u", base + quint32(i)) << base + quint32(i) << steps;
    }

    void randomOperations()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        const Setup setup = setupOf(seed);
        const QList<Op> ops = drawOps(seed, steps);
        const Failure first = runSequence(setup, ops);
        if (first.step < 0)
            return;
        QFAIL(qPrintable(failureReport(seed, setup, first, shrink(setup, ops.mid(0, first.step + 1)))));
    }
};

QUORVEL_TEST(booksoracle, TestBooksOracle)
#include "tst_booksoracle.moc"
