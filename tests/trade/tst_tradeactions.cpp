// What the step lists do to trades: the search conditions, the row colours, flags and marks, the
// contact log of mails and text messages, the move to the payment step and the cancellation of an
// open trade with its stock effects.

#include "Committed.h"
#include "ServerPlan.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/SearchModes.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/SubstringIndex.h"
#include "stock/StockLedger.h"
#include "trade/Registration.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"

#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// Takes the extra columns by value and then overwrites number, state and registration time, so a
// caller cannot set those three through `more`. Every trade made here carries the same 登记时间, which
// means a list ordered by it has ties and its order proves nothing.
void addTrade(Db& db, const QString& no, const QString& state, QVariantHash more = {})
{
    more.insert(u"交易编号"_s, no);
    more.insert(u"交易状态"_s, state);
    more.insert(u"登记时间"_s, u"2005-03-01 10:00:00"_s);
    ShopFixture::InsertRow(db, u"交易"_s, more);
}

// Where the changes went, "交易#3 flag" for a changed cell: these checks say which cells an operation
// touched, not what it wrote there.
QStringList places(const QStringList& diff)
{
    // Cuts each diff line at its first colon and sorts what is left, so callers must hand in their
    // expected places sorted too. Duplicates are kept: a place reported twice shows up twice.
    QStringList out;
    for (const QString& line : diff)
        out << line.section(u':', 0, 0);
    out.sort();
    return out;
}

// Runs the work and turns an AppError into its message; an empty result therefore means that no
// AppError came. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

// Gives the number that stands after the # in a diff line, so expected places can be built for a
// known business key. Table and column names are put into the SQL text because identifiers cannot
// be bound; the key itself is bound.
qint64 rowidOf(Db& db, const QString& table, const QString& keyColumn, const QString& key)
{
    return db.scalar(u"SELECT %3 FROM %1 WHERE %2 = ?"_s.arg(table, keyColumn, KeyColumn(table)), { key }).toLongLong();
}

// ---- the search fixture -------------------------------------------------------------------------------

// A key with a quote and both LIKE wildcards, and a decoy that any of them taken as SQL would match.
const QString Key = u"x'%_y"_s;
// The key sits between two other characters, so only a true substring search finds it; equality, a
// prefix match or a suffix match would all miss.
const QString Hit = u"前x'%_y后"_s;
// Three near misses, one for each way of failing to escape: x'ZZy matches if both % and _ act as
// wildcards, x'%Zy if only _ does, x'Z_y if only % does. None of them holds the literal key x'%_y.
const QString Decoy = u"x'ZZy x'%Zy x'Z_y"_s;

// The index is the search mode's position in StepSearchModes(), so these tables must stay in step
// with that list. An empty entry means the mode does not look in this table: mode 5 looks in 客户姓名
// of the trade, mode 2 in the goods lines, mode 8 in the customer's 城市.
const QStringList TradeModeColumns { {}, u"交易编号"_s, {}, {}, u"客户编码"_s, u"客户姓名"_s, {}, {}, {}, {}, {},
    u"所在店铺"_s, u"邮寄包裹编号"_s, u"接受汇款方式"_s, u"发货方式"_s, u"备注"_s };
const QStringList GoodsModeColumns { {}, {}, u"名称"_s, u"商品编号"_s };
const QStringList CustomerModeColumns { {}, {}, {}, {}, {}, {}, u"电子邮件地址"_s, u"电话号码"_s, u"城市"_s, u"地址"_s,
    u"QQ"_s };
// The modes that have a column in TradeModeColumns. The catch-all search is expected to find
// exactly their trades, so hits held only by goods lines (2, 3) or customers (6 to 10) must stay
// out of it.
const QList<int> FuzzyModes { 1, 4, 5, 11, 12, 13, 14, 15 };

// The trade that only the given mode should find, with the mode padded to two digits: step 0 and
// mode 5 give T0-05. Mode 1 searches the number itself, so there the hit has to be part of the
// number.
QString hitTrade(int s, int mode)
{
    const QString no = u"T%1-%2"_s.arg(s).arg(mode, 2, 10, QChar(u'0'));
    return mode == 1 ? no + Hit : no;
}

// Gives each of the three open steps fifteen trades, one per mode with the hit in that mode's
// column only, and one decoy. A search that looks in a wrong column or ignores the step then lists
// a trade too many or too few.
void buildSearchFixture(Db& db)
{
    Transaction tx(db);
    const QStringList states { StateContact, StatePaymentShipping, StateWaiting };
    for (int s = 0; s < states.size(); ++s) {
        for (int m = 1; m <= 15; ++m) {
            const QString no = hitTrade(s, m);
            // Each trade gets a customer code of its own, so a hit in one customer row leads to
            // one trade. For mode 4 the insert below replaces this code with the hit, and no
            // customer row exists for that trade.
            QVariantHash t { { u"客户编码"_s, u"C%1-%2"_s.arg(s).arg(m) } };
            if (!TradeModeColumns.value(m).isEmpty() && m != 1)
                t.insert(TradeModeColumns[m], Hit);
            addTrade(db, no, states[s], t);
            if (!GoodsModeColumns.value(m).isEmpty())
                ShopFixture::InsertRow(db, u"货品列表"_s, { { u"交易编号"_s, no }, { GoodsModeColumns[m], Hit } });
            if (!CustomerModeColumns.value(m).isEmpty())
                ShopFixture::InsertRow(db, u"客户"_s, { { u"网名"_s, u"C%1-%2"_s.arg(s).arg(m) }, { CustomerModeColumns[m], Hit } });
        }
        // The decoy holds near misses everywhere a search looks.
        const QString decoyNo = u"T%1-decoy "_s.arg(s) + Decoy;
        // Number and customer code hold the near misses as well, behind a prefix for the step that
        // keeps them distinct. The loop below skips these two columns for that reason: a bare
        // Decoy would be the same in all three steps and would cut the link to the customer row.
        const QString decoyCustomer = u"D%1 "_s.arg(s) + Decoy;
        QVariantHash decoy { { u"客户编码"_s, decoyCustomer } };
        for (const QString& c : TradeModeColumns)
            if (!c.isEmpty() && c != u"交易编号"_s && c != u"客户编码"_s)
                decoy.insert(c, Decoy);
        addTrade(db, decoyNo, states[s], decoy);
        ShopFixture::InsertRow(db, u"货品列表"_s, { { u"交易编号"_s, decoyNo }, { u"名称"_s, Decoy }, { u"商品编号"_s, Decoy } });
        QVariantHash customer { { u"网名"_s, decoyCustomer } };
        for (const QString& c : CustomerModeColumns)
            if (!c.isEmpty())
                customer.insert(c, Decoy);
        ShopFixture::InsertRow(db, u"客户"_s, customer);
    }
    // Finished and cancelled trades match everything and are never listed.
    for (const QString& state : { StateCompleted, StateCancelled }) {
        const QString no = state + Hit;
        QVariantHash t { { u"客户编码"_s, u"F-"_s + state } };
        for (const QString& c : TradeModeColumns)
            if (!c.isEmpty() && c != u"交易编号"_s && c != u"客户编码"_s)
                t.insert(c, Hit);
        addTrade(db, no, state, t);
        ShopFixture::InsertRow(db, u"货品列表"_s, { { u"交易编号"_s, no }, { u"名称"_s, Hit }, { u"商品编号"_s, Hit } });
        QVariantHash customer { { u"网名"_s, u"F-"_s + state } };
        for (const QString& c : CustomerModeColumns)
            if (!c.isEmpty())
                customer.insert(c, Hit);
        ShopFixture::InsertRow(db, u"客户"_s, customer);
    }
    tx.commit();
}

// Runs the query object with its own order and bound parameters, so a wrong column in any part
// fails here. The numbers are sorted again afterwards because ties in the ORDER BY leave the
// database free to return rows in any order.
QStringList listed(Db& db, const TradeListQuery& q)
{
    QSqlQuery rows = db.exec(u"SELECT 交易编号 "_s + q.fromWhere + u" ORDER BY "_s + q.order, q.params);
    QStringList numbers;
    while (rows.next())
        numbers << rows.value(0).toString();
    numbers.sort();
    return numbers;
}

// The variable must be set and non-empty. Tests of query plans and row storage skip themselves
// without it, as they use PostgreSQL's own catalogs and settings.
bool onServer() { return !qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"); }

// ---- the cancel fixture ---------------------------------------------------------------------------------

GoodsLine line(const QString& code, int quantity)
{
    GoodsLine l;
    l.code = code;
    l.name = u"货品"_s + code;
    l.quantity = quantity;
    // Price and total must agree for every line: 10 a piece, so a quantity of 3 gives a total of
    // 30.
    l.price = Money::fromUnits(10);
    l.total = Money::fromUnits(10 * quantity);
    return l;
}

// Goes through RegisterTrade instead of inserting rows, because the cancel tests need the stock
// reservations that a real registration makes. Returns the new trade's number.
QString registerTrade(Db& db, const QString& buyer, const QList<GoodsLine>& lines)
{
    RegistrationInput in;
    in.buyer.netName = buyer;
    in.buyer.name = buyer;
    in.shop = u"店A"_s;
    in.dealDate = u"2005-03-17"_s;
    in.lines = lines;
    return RegisterTrade(db, Session{.rights = rights::OrderEntry}, in);
}

// One stock row's 库存 and 订货量. The defaulted comparison lets QCOMPARE check both counts at once.
struct StockCounts {
    qint64 onHand = 0;
    qint64 reserved = 0;
    bool operator==(const StockCounts&) const = default;
};

// A missing stock row gives -1 and -1, which cannot be mistaken for a row whose counts are both
// zero.
StockCounts stockOf(Db& db, const QString& code)
{
    QSqlQuery q = db.exec(u"SELECT 库存, 订货量 FROM 库存 WHERE 商品编号 = ?"_s, { code });
    return q.next() ? StockCounts { q.value(0).toLongLong(), q.value(1).toLongLong() } : StockCounts { -1, -1 };
}

} // namespace

// The type travels through QTest::addColumn and QFETCH as a meta type. The macro has to stand at
// global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(StockCounts)

class TestTradeActions : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    // Holds the time at 2005-03-17 09:05:07, so the stamps in the contact log can be compared as
    // exact text.
    std::unique_ptr<FixedClock> clock;

    Db& db() { return shop->db(); }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so each row starts with a
    // new shop. Tests may therefore narrow session.rights or leave rows behind without affecting
    // the next one.
    void init()
    {
        shop = std::make_unique<ShopFixture>(Session{.rights = AllRights});
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(9, 5, 7)));
    }

    // Runs after each row even when a check failed, and takes things down in the reverse order of
    // init().
    void cleanup()
    {
        clock.reset();
        shop.reset();
    }

    // Builds a row for each step and mode. `finds` is 0 for the mode that lists the whole step, 1
    // to 15 for the mode whose own trade is expected, and 16 for the catch-all search.
    void search_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("finds"); // the mode whose trades are expected
        for (const QString& state : { StateContact, StatePaymentShipping, StateWaiting }) {
            for (int m = 0; m < StepSearchModes().size(); ++m)
                QTest::addRow("%s %s", qUtf8Printable(state), qUtf8Printable(StepSearchModes()[m]))
                    << state << StepSearchModes()[m] << m;
            // What the mode box shows before a choice, and typed text, search everywhere.
            QTest::addRow("%s nothing chosen", qUtf8Printable(state)) << state << FuzzyMode + u' ' << 16;
            QTest::addRow("%s typed text", qUtf8Printable(state)) << state << u"按备"_s << 16;
        }
    }

    // Compares what a step search lists with the trades planted for it. Any extra number points to
    // a wildcard left unescaped, a wrong column or a trade of another step.
    void search()
    {
        QFETCH(QString, state);
        QFETCH(QString, mode);
        QFETCH(int, finds);
        buildSearchFixture(db());
        const int s = QStringList { StateContact, StatePaymentShipping, StateWaiting }.indexOf(state);

        QStringList expected;
        // Mode 0 ignores the text and lists the whole step: its fifteen hit trades and the decoy,
        // sixteen in all. This is the one case where the decoy belongs in the result.
        if (finds == 0) {
            for (int m = 1; m <= 15; ++m)
                expected << hitTrade(s, m);
            expected << u"T%1-decoy "_s.arg(s) + Decoy;
        } else if (finds == 16) {
            for (int m : FuzzyModes)
                expected << hitTrade(s, m);
        } else {
            expected << hitTrade(s, finds);
        }
        expected.sort();

        // The spaces around the key must be trimmed by the query. The planted hits have no spaces
        // beside the key, so an untrimmed text would find nothing.
        const TradeListQuery q = StepSearchQuery(state, mode, u"  "_s + Key + u" "_s);
        QVERIFY(!q.fromWhere.contains(Key)); // bound, never pasted
        QCOMPARE(listed(db(), q), expected);
        // The step-4 list orders its searches by the deal date; opening orders by registration.
        QCOMPARE(q.order, state == StateWaiting ? u"网上成交时间"_s : u"登记时间"_s);
        // Opening a step without a search keeps the registration order in all three steps, also
        // where the search orders by the deal date.
        QCOMPARE(StepListQuery(state).order, u"登记时间"_s);
    }

    // On a server a step's search for a goods name that the name index narrows gathers the name's
    // lines once and matches them to the step's trades in one hashed pass: it never looks up the trade
    // of each line (most of them finished years ago) by its number. The trades found are LIKE's, a line
    // whose trade number differs in case included (trade numbers compare caselessly).
    void goodsNameMatchedToTheStepOnServer()
    {
        if (!onServer())
            QSKIP("the plans are a server's");
        QStringList expected;
        {
            Transaction tx(db());
            // A step of many trades and a name in few lines: the server would look the lines' trades up.
            for (int i = 0; i < 2000; ++i) {
                // Three of four trades are open and two of fifty lines hold the name. The 40 lines
                // with i % 50 == 1 have an odd i and so an open trade; of the 40 with i % 50 == 4,
                // i is divisible by 4 in half, which leaves 20 open.
                const QString no = u"JY-%1"_s.arg(i, 4, 10, QChar(u'0'));
                const bool open = i % 4 != 0;
                const bool holds = i % 50 == 1 || i % 50 == 4;
                addTrade(db(), no, open ? StateContact : StateCompleted);
                ShopFixture::InsertRow(db(), u"货品列表"_s,
                    { { u"交易编号"_s, i == 51 ? no.toLower() : no }, { u"名称"_s, (holds ? u"羊毛围巾 21%1"_s : u"棉袜 %1"_s).arg(i) } });
                // The trade's own spelling is expected even for i = 51, whose goods line carries
                // the number in lower case. That trade is open and holds the name, so a
                // case-sensitive match would lose it and find 59.
                if (open && holds)
                    expected << no;
            }
            tx.commit();
        }
        // Guards the fixture itself: 40 and 20 open trades with the name. If the moduli above
        // change, this fails before the search is blamed.
        QCOMPARE(expected.size(), 60);
        // The planner decides by table statistics, which the rows just inserted do not have yet.
        // ANALYZE collects them after the commit, so the plan below rests on the real row counts.
        db().exec(u"ANALYZE 交易"_s);
        db().exec(u"ANALYZE 货品列表"_s);
        // Every line sampled: the name is no common word.
        JudgeCommonWords(1, substring::FewRows);
        // The sampling set above outlives this test function, and a failed check returns early.
        // The guard puts the value back on every way out.
        const auto restore = qScopeGuard([] { JudgeCommonWords(100, substring::FewRows); });
        // The text starts in the middle of the name, 羊毛围巾 21…, so the search is for a substring
        // and not for a beginning.
        const TradeListQuery q = StepSearchQuery(StateContact, u"按商品名称查询"_s, u"毛围巾 21"_s);
        QCOMPARE(listed(db(), q), expected);
        // The fixture's tables are small enough to be read whole; the books' are not.
        db().exec(u"SET enable_seqscan = off"_s);
        // Explains the same statement that listed() runs, with its order and parameters, so the
        // plan judged is the one behind the result above.
        const QString plan = explained(db(), u"SELECT 交易编号 "_s + q.fromWhere + u" ORDER BY "_s + q.order, q.params);
        // Reset before the checks, because a failing QVERIFY2 returns at once and would leave the
        // setting changed on the connection.
        db().exec(u"RESET enable_seqscan"_s);
        QVERIFY2(plan.contains(u"Hash Semi Join"_s) || plan.contains(u"Hash Join"_s), qPrintable(plan));
        // The unique index on the trade number appearing in the plan would mean a lookup by
        // number. The plan text is printed on failure, since true or false alone would not tell
        // what the planner chose.
        QVERIFY2(!plan.contains(u"ux_交易_交易编号"_s), qPrintable(plan));
    }

    // Blank text, here spaces and a tab, is refused in every kind of mode, including the one that
    // would ignore it.
    void searchNeedsText()
    {
        for (const QString& mode : { ShowAllMode, FuzzyMode, u"按备注查询"_s })
            QCOMPARE(errorOf([&] { StepSearchQuery(StateContact, mode, u" \t "_s); }), u"请输入查询内容后再查询！"_s);
    }

    // `set` names the columns that count as true for the row. The rows fix the precedence: a mark
    // gives white on teal even when selected; otherwise selection only changes the background to
    // yellow, and the text colour comes from the step's own flags.
    void colours_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // A default-constructed QColor is invalid and differs from every real colour, black
        // included. It stands for a row without a background of its own.
        const QColor none, black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0), green(0, 128, 0), navy(0, 0, 128),
            white(255, 255, 255), teal(0, 128, 128), yellow(255, 255, 0);
        const QString notice = u"成交通知"_s, warn = u"警告处理"_s, dismissed = u"撤销警告提示"_s, mark = u"flag"_s;
        QTest::newRow("contact plain") << StateContact << QStringList {} << false << black << none;
        QTest::newRow("contact notice") << StateContact << QStringList { notice } << false << blue << none;
        QTest::newRow("contact warning wins") << StateContact << QStringList { notice, warn } << false << red << none;
        // A dismissed warning does not fall back to black: the next rule applies, so the notice
        // still colours the text blue.
        QTest::newRow("contact warning dismissed")
            << StateContact << QStringList { notice, warn, dismissed } << false << blue << none;
        QTest::newRow("contact selected") << StateContact << QStringList {} << true << black << yellow;
        QTest::newRow("contact selected notice") << StateContact << QStringList { notice } << true << blue << yellow;
        QTest::newRow("contact marked") << StateContact << QStringList { mark, warn } << false << white << teal;
        QTest::newRow("contact marked selected")
            << StateContact << QStringList { mark, notice } << true << white << teal;
        QTest::newRow("step 3 paid") << StatePaymentShipping << QStringList { u"收到货款"_s } << false << green << none;
        QTest::newRow("step 3 paid and shipped")
            << StatePaymentShipping << QStringList { u"收到货款"_s, u"已经发货"_s } << false << blue << none;
        QTest::newRow("step 3 overdue") << StatePaymentShipping << QStringList { u"收到货款"_s, warn } << false << red
                                        << none;
        QTest::newRow("step 3 knows no deal notice")
            << StatePaymentShipping << QStringList { notice } << false << black << none;
        QTest::newRow("step 4 arrived, praised")
            << StateWaiting << QStringList { u"货品到达"_s, u"收到好评"_s } << false << green << none;
        QTest::newRow("step 4 praise given")
            << StateWaiting << QStringList { u"货品到达"_s, u"收到好评"_s, u"给出好评"_s } << true << navy << yellow;
        // A dispute outranks praise given, which alone would make the text navy.
        QTest::newRow("step 4 dispute") << StateWaiting << QStringList { u"交易纠纷"_s, u"给出好评"_s } << false << red
                                        << none;
        QTest::newRow("step 4 has no warning colour") << StateWaiting << QStringList { warn } << false << black << none;
    }

    // The flags come through a callback by column name, so the colour rules are checked here
    // without any trade in the database.
    void colours()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, set);
        QFETCH(bool, selected);
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        const RowColours c = StepRowColours(
            state, [&](const QString& column) { return set.contains(column); }, selected);
        QCOMPARE(c.text, text);
        QCOMPARE(c.background, background);
    }

    // On a server a trade's mark is written beside the old row on its page, adding no entry to any of
    // 交易's twenty-odd indexes: the pages keep room for it, also in books made by an earlier build
    // (whose pages filled up before the room was asked for).
    void marksRewrittenInPlaceOnServer()
    {
        if (!onServer())
            QSKIP("how a server stores rewritten rows");
        // Puts the table into the state of older books, with no room reserved on its pages.
        db().exec(u"ALTER TABLE 交易 RESET (fillfactor)"_s);
        // A temporary second connection to the same database, opened and closed in one statement.
        // Opening is what must set the fill factor again, and it has to happen before the rows
        // below are inserted, because the setting only shapes pages filled after it.
        Db { db().settings(), u"reopened"_s };
        {
            Transaction tx(db());
            for (int i = 0; i < 400; ++i)
                addTrade(db(), u"JY-%1"_s.arg(i, 3, 10, QChar(u'0')), StateContact, { { u"备注"_s, u"请尽快发货"_s } });
            tx.commit();
        }
        // Reads the table's update counters. PostgreSQL normally delays reporting them, so the
        // flush is asked for first, in a statement of its own. n_tup_hot_upd counts the updates
        // that stayed on their page and needed no new index entries; -1 and -1 mean the table has
        // no statistics row.
        const auto updates = [this] {
            db().exec(u"SELECT pg_stat_force_next_flush()"_s);
            QSqlQuery q = db().exec(u"SELECT n_tup_upd, n_tup_hot_upd FROM pg_stat_user_tables WHERE relname = '交易'"_s);
            return q.next() ? std::pair(q.value(0).toLongLong(), q.value(1).toLongLong()) : std::pair(-1LL, -1LL);
        };
        // The counters add up over the table's life, so only the difference between two readings
        // says what the marking did.
        const auto before = updates();
        // A few trades marked across the list, as an operator marks them.
        for (int i = 5; i < 400; i += 20)
            MarkTrade(db(), shop->session, u"JY-%1"_s.arg(i, 3, 10, QChar(u'0')), StateContact, true);
        const auto after = updates();
        const qint64 rewritten = after.first - before.first, inPlace = after.second - before.second;
        // The loop takes i = 5, 25, … 385, which is 20 trades, and each mark must rewrite its row
        // exactly once.
        QCOMPARE(rewritten, 20);
        // Leaves a margin of two rows for updates that found no room on their page; without
        // reserved room on full pages far more would have to move.
        QVERIFY2(inPlace >= 18, qPrintable(u"%1 of %2 in place"_s.arg(inPlace).arg(rewritten)));
        QVERIFY(db().exists(u"SELECT 1 FROM pg_class WHERE oid = '交易'::regclass AND reloptions @> ARRAY['fillfactor=90']"_s));
    }

    // Checks that marks, flags and dismissed warnings each touch one cell, and that refused calls
    // touch none. Every call names the step the caller believes the trade is in.
    void marksAndFlags()
    {
        addTrade(db(), u"JY-1"_s, StateContact);
        addTrade(db(), u"JY-2"_s, StatePaymentShipping);
        const qint64 t1 = rowidOf(db(), u"交易"_s, u"交易编号"_s, u"JY-1"_s);
        const qint64 t2 = rowidOf(db(), u"交易"_s, u"交易编号"_s, u"JY-2"_s);

        ShopFixture::Snapshot before = shop->snapshot();
        MarkTrade(db(), shop->session, u"JY-1"_s, StateContact, true);
        QCOMPARE(places(shop->diff(before)), QStringList { u"交易#%1 flag"_s.arg(t1) });
        // Unmarking must restore the very value the cell had before, because the comparison is
        // with the snapshot taken before the first mark.
        MarkTrade(db(), shop->session, u"JY-1"_s, StateContact, false);
        QCOMPARE(places(shop->diff(before)), QStringList {});

        // Both calls are measured against the same snapshot. The expected list is already in
        // sorted order, as JY-1 was inserted first and has the lower key.
        DismissWarning(db(), shop->session, u"JY-2"_s, StatePaymentShipping);
        SetTradeFlag(db(), shop->session, u"JY-1"_s, StateContact, u"成交通知"_s, true);
        QCOMPARE(places(shop->diff(before)),
            (QStringList { u"交易#%1 成交通知"_s.arg(t1), u"交易#%1 撤销警告提示"_s.arg(t2) }));

        // Refusals change nothing: step 3's payment flag is the dialogs', the trade moved on, no right.
        before = shop->snapshot();
        QVERIFY(!errorOf([&] {
            SetTradeFlag(db(), shop->session, u"JY-2"_s, StatePaymentShipping, u"收到货款"_s, true);
        }).isEmpty());
        // The trade state is a column of the same table but not a flag, so it must not be writable
        // by this route, which would skip the checks of a state change.
        QVERIFY(!errorOf([&] {
            SetTradeFlag(db(), shop->session, u"JY-2"_s, StatePaymentShipping, u"交易状态"_s, true);
        }).isEmpty());
        QVERIFY(!errorOf([&] { DismissWarning(db(), shop->session, u"JY-2"_s, StateWaiting); }).isEmpty());
        // JY-2 is in step 3 while the caller still believes it is in the contact step, as with a
        // list that was not refreshed.
        QVERIFY_THROWS_EXCEPTION(StateMoved, MarkTrade(db(), shop->session, u"JY-2"_s, StateContact, true));
        // With the step 3 right alone, a mark in the contact step is denied and one in step 3 goes
        // through. The single diff at the end also proves that none of the refused calls above
        // wrote anything.
        shop->session.rights = rights::PaymentShipping;
        QVERIFY_THROWS_EXCEPTION(RightDenied, MarkTrade(db(), shop->session, u"JY-1"_s, StateContact, true));
        MarkTrade(db(), shop->session, u"JY-2"_s, StatePaymentShipping, true);
        QCOMPARE(places(shop->diff(before)), QStringList { u"交易#%1 flag"_s.arg(t2) });
    }

    void remarks()
    {
        addTrade(db(), u"JY-1"_s, StateContact, { { u"备注"_s, u"旧"_s } });
        addTrade(db(), u"JY-2"_s, StatePaymentShipping);
        WriteRemarks(db(), shop->session, u"JY-1"_s, StateContact, u"第一行\n第二行"_s);
        QCOMPARE(TradeRemarks(db(), u"JY-1"_s), u"第一行\n第二行"_s);
        // A trade whose remark was never written reads as empty text, not as an error.
        QCOMPARE(TradeRemarks(db(), u"JY-2"_s), QString());
        // A remark belongs to the trade, not to a step: one typed while another station moved the
        // trade on is kept; only a trade that is gone has nowhere to keep it.
        WriteRemarks(db(), shop->session, u"JY-2"_s, StateContact, u"已电话确认"_s);
        QCOMPARE(TradeRemarks(db(), u"JY-2"_s), u"已电话确认"_s);
        QVERIFY_THROWS_EXCEPTION(StateMoved, WriteRemarks(db(), shop->session, u"JY-9"_s, StateContact, u"x"_s));
    }

    // A deal notice and a reminder differ in kind, subject and log text. The rows without a
    // customer expect the same mail and log entry, just with an empty recipient.
    void tradeMail_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("deal");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("entry");
        QTest::newRow("deal notice") << StateContact << true << true << u"CJTZ"_s << u"来自“店A”的成交通知"_s
                                     << u"\n[2005-03-17 09:05:07]发送成交通知\n"_s;
        QTest::newRow("deal notice, customer gone")
            << StateContact << true << false << u"CJTZ"_s << u"来自“店A”的成交通知"_s
            << u"\n[2005-03-17 09:05:07]发送成交通知\n"_s;
        QTest::newRow("reminder, step 3") << StatePaymentShipping << false << true << u"JYTX"_s
                                          << u"来自“店A”的交易提醒"_s << u"\n[2005-03-17 09:05:07]发送交易提醒\n"_s;
        QTest::newRow("reminder, step 4, customer gone")
            << StateWaiting << false << false << u"JYTX"_s << u"来自“店A”的交易提醒"_s
            << u"\n[2005-03-17 09:05:07]发送交易提醒\n"_s;
    }

    void tradeMail()
    {
        QFETCH(QString, state);
        QFETCH(bool, deal);
        QFETCH(bool, customer);
        QFETCH(QString, kind);
        QFETCH(QString, subject);
        QFETCH(QString, entry);
        // The contact log starts with some text, so the final check shows that the entry is
        // appended and the older part kept.
        addTrade(db(), u"JY-1"_s, state,
            { { u"客户编码"_s, u"buyer"_s }, { u"所在店铺"_s, u"店A"_s }, { u"联系情况"_s, u"早先"_s } });
        if (customer)
            ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"buyer"_s }, { u"电子邮件地址"_s, u"b@example.com"_s } });
        const qint64 t = rowidOf(db(), u"交易"_s, u"交易编号"_s, u"JY-1"_s);
        const ShopFixture::Snapshot before = shop->snapshot();

        const TradeMail mail = StartTradeMail(
            db(), shop->session, u"JY-1"_s, state, deal ? TradeMailKind::DealNotice : TradeMailKind::Reminder);
        QCOMPARE(mail.kind, kind);
        QCOMPARE(mail.subject, subject);
        QCOMPARE(mail.recipient, customer ? u"b@example.com"_s : QString());
        QCOMPARE(mail.tradeNo, u"JY-1"_s);
        // Each mail writes the contact log; a deal notice also sets the 成交通知 flag, which is what
        // colours the row blue in the contact step.
        QStringList changed { u"交易#%1 联系情况"_s.arg(t) };
        if (deal)
            changed << u"交易#%1 成交通知"_s.arg(t);
        changed.sort();
        QCOMPARE(places(shop->diff(before)), changed);
        // No WHERE is needed, since this test has one trade in the table.
        QCOMPARE(db().scalar(u"SELECT 联系情况 FROM 交易"_s).toString(), u"早先"_s + entry);
    }

    // A deal notice belongs to the contact step only, and a reminder fails if the trade is no
    // longer in the step named. Neither refusal may leave an entry in the contact log.
    void tradeMailRefusals()
    {
        addTrade(db(), u"JY-1"_s, StatePaymentShipping);
        const ShopFixture::Snapshot before = shop->snapshot();
        QVERIFY(!errorOf([&] {
            StartTradeMail(db(), shop->session, u"JY-1"_s, StatePaymentShipping, TradeMailKind::DealNotice);
        }).isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            StateMoved, StartTradeMail(db(), shop->session, u"JY-1"_s, StateContact, TradeMailKind::Reminder));
        QCOMPARE(places(shop->diff(before)), QStringList {});
    }

    // An empty `error` means the call must succeed. No customer row and a blank phone are errors,
    // but a phone text without a mobile number, such as 021-55556666, is not: the message starts
    // with an empty number.
    void textMessage_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVariant>("phone"); // invalid: no customer
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QStringList>("categories");
        const QStringList contact { u"成交通知"_s, u"交易提醒"_s };
        QTest::newRow("no customer") << StateContact << QVariant() << u"提取客户信息失败，操作失败！"_s << QString()
                                     << QStringList {};
        QTest::newRow("blank phone") << StateContact << QVariant(u"  "_s) << u"提取客户的手机号码信息失败，操作失败！"_s
                                     << QString() << QStringList {};
        QTest::newRow("no mobile in it") << StateContact << QVariant(u"021-55556666"_s) << QString() << QString()
                                         << contact;
        QTest::newRow("mobile, contact") << StateContact << QVariant(u"电话 13912345678"_s) << QString()
                                         << u"13912345678"_s << contact;
        QTest::newRow("mobile, step 3") << StatePaymentShipping << QVariant(u"13912345678"_s) << QString()
                                        << u"13912345678"_s
                                        << QStringList { u"发货通知"_s, u"收款通知"_s, u"交易提醒"_s };
        // An empty category list is no failure here; it stands for no restriction on the
        // templates.
        QTest::newRow("mobile, step 4: all templates")
            << StateWaiting << QVariant(u"13912345678"_s) << QString() << u"13912345678"_s << QStringList {};
    }

    void textMessage()
    {
        QFETCH(QString, state);
        QFETCH(QVariant, phone);
        QFETCH(QString, error);
        QFETCH(QString, mobile);
        QFETCH(QStringList, categories);
        addTrade(db(), u"JY-1"_s, state, { { u"客户编码"_s, u"buyer"_s } });
        if (phone.isValid())
            ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"buyer"_s }, { u"电话号码"_s, phone } });
        const qint64 t = rowidOf(db(), u"交易"_s, u"交易编号"_s, u"JY-1"_s);
        const ShopFixture::Snapshot before = shop->snapshot();

        TradeTextMessage m;
        // Compares the message in both directions: an expected error must come with this exact
        // text, and a success must give none.
        QCOMPARE(errorOf([&] { m = StartTradeTextMessage(db(), shop->session, u"JY-1"_s, state); }), error);
        if (!error.isEmpty()) {
            // A refused message must not be logged, so the contact log stays as it was.
            QCOMPARE(places(shop->diff(before)), QStringList {});
            return;
        }
        QCOMPARE(m.mobileNumber, mobile);
        QCOMPARE(m.templateCategories, categories);
        QCOMPARE(places(shop->diff(before)), QStringList { u"交易#%1 联系情况"_s.arg(t) });
        // The entry ends in a line break and a space, unlike the mail entries, which end in the
        // line break.
        QCOMPARE(db().scalar(u"SELECT 联系情况 FROM 交易"_s).toString(), u"\n[2005-03-17 09:05:07]发送短信\n "_s);
    }

    // Separates three cases: no customer row, a row whose QQ is only blanks, and a usable number.
    // Blanks inside the number are removed too, so " 123 456 " gives 123456.
    void chatNumber()
    {
        addTrade(db(), u"JY-1"_s, StateContact, { { u"客户编码"_s, u"gone"_s } });
        addTrade(db(), u"JY-2"_s, StateContact, { { u"客户编码"_s, u"blank"_s } });
        addTrade(db(), u"JY-3"_s, StateContact, { { u"客户编码"_s, u"qq"_s } });
        ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"blank"_s }, { u"QQ"_s, u"   "_s } });
        ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"qq"_s }, { u"QQ"_s, u" 123 456 "_s } });
        QCOMPARE(errorOf([&] { TradeChatNumber(db(), u"JY-1"_s); }), u"提取客户信息失败，操作失败！"_s);
        QCOMPARE(errorOf([&] { TradeChatNumber(db(), u"JY-2"_s); }), u"该客户QQ信息不存在！"_s);
        QCOMPARE(TradeChatNumber(db(), u"JY-3"_s), u"123456"_s);
    }

    // The address counts as missing both when the customer row does not exist and when its address
    // is blank. The move itself changes the state cell and nothing else, so the 成交通知 flag set on
    // JY-3 stays.
    void moveToPaymentStep()
    {
        addTrade(db(), u"JY-1"_s, StateContact, { { u"客户编码"_s, u"gone"_s } });
        addTrade(db(), u"JY-2"_s, StateContact, { { u"客户编码"_s, u"blank"_s } });
        addTrade(db(), u"JY-3"_s, StateContact, { { u"客户编码"_s, u"home"_s }, { u"成交通知"_s, 1 } });
        ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"blank"_s }, { u"地址"_s, u"  "_s } });
        ShopFixture::InsertRow(db(), u"客户"_s, { { u"网名"_s, u"home"_s }, { u"地址"_s, u"长街1号"_s } });
        QVERIFY(CustomerAddressMissing(db(), u"JY-1"_s));
        QVERIFY(CustomerAddressMissing(db(), u"JY-2"_s));
        QVERIFY(!CustomerAddressMissing(db(), u"JY-3"_s));

        const qint64 t = rowidOf(db(), u"交易"_s, u"交易编号"_s, u"JY-3"_s);
        const ShopFixture::Snapshot before = shop->snapshot();
        MoveToPaymentStep(db(), shop->session, u"JY-3"_s);
        QCOMPARE(places(shop->diff(before)), QStringList { u"交易#%1 交易状态"_s.arg(t) });
        QCOMPARE(db().scalar(u"SELECT 交易状态 FROM 交易 WHERE 流水号 = ?"_s, { t }).toString(), StatePaymentShipping);
        // The first call has taken the trade out of the contact step, so a repeat, say from a
        // second station, is refused.
        QVERIFY_THROWS_EXCEPTION(StateMoved, MoveToPaymentStep(db(), shop->session, u"JY-3"_s));
    }

    // A ends at 10 and 2 by either route: unshipped it goes from 10/5 to 10/2, shipped from 7/2
    // back to 10/2. The counts alone cannot tell the two apart, which is why `issued` also decides
    // which stock column must have changed.
    void cancel_data()
    {
        QTest::addColumn<QStringList>("steps"); // from the contact step; "ship" issues the stock
        QTest::addColumn<bool>("issued");
        QTest::addColumn<StockCounts>("a");
        QTest::addColumn<StockCounts>("b");
        // A: 10 on hand, 2 reserved by another trade and 3 by this one; B: 5 on hand, 1 reserved.
        // Not issued: only this trade's reservations go. Issued: the stock-out took both from 库存 and
        // 订货量, and the cancel puts the quantities back into 库存.
        const StockCounts a { 10, 2 }, b { 5, 0 };
        const QString ship = u"ship"_s;
        QTest::newRow("not issued, contact") << QStringList {} << false << a << b;
        QTest::newRow("not issued, step 3") << QStringList { StatePaymentShipping } << false << a << b;
        QTest::newRow("issued, step 3") << QStringList { StatePaymentShipping, ship } << true << a << b;
        // Going back to the contact step after shipping does not undo the stock-out, so the cancel
        // must go by what was issued and not by the current step.
        QTest::newRow("issued, moved back, contact")
            << QStringList { StatePaymentShipping, ship, StateContact } << true << a << b;
        QTest::newRow("issued, moved back and on, step 3")
            << QStringList { StatePaymentShipping, ship, StateContact, StatePaymentShipping } << true << a << b;
    }

    // Replays the steps on a registered trade, then cancels it and checks counts, touched cells
    // and final state.
    void cancel()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, issued);
        QFETCH(StockCounts, a);
        QFETCH(StockCounts, b);
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存) VALUES ('A', '货品A', 10), ('B', '货品B', 5)"_s);
        registerTrade(db(), u"other"_s, { line(u"A"_s, 2) });
        // Two lines of A, and C whose stock row is gone by the time of the cancel.
        const QString no
            = registerTrade(db(), u"buyer"_s, { line(u"A"_s, 1), line(u"B"_s, 1), line(u"A"_s, 2), line(u"C"_s, 4) });
        // The other trade reserves 2 of A and this one 1 + 2 over two lines, so 5 are reserved
        // while the 10 on hand are untouched.
        QCOMPARE(stockOf(db(), u"A"_s), (StockCounts { 10, 5 }));
        QString state = StateContact;
        for (const QString& step : steps) {
            if (step == u"ship"_s) {
                QVERIFY(Committed(db(), [&] {
                            return stock::Issue(db(), shop->session, no, TradeStockLines(db(), no), stock::StockTest::None);
                        }).issued);
                // Shipping takes this trade's 3 from both counts: 10 - 3 = 7 on hand and 5 - 3 = 2
                // reserved, the latter belonging to the other trade.
                QCOMPARE(stockOf(db(), u"A"_s), (StockCounts { 7, 2 }));
            } else {
                ChangeTradeState(db(), shop->session, no, state, step);
                // Every state change names the state it starts from, so this must follow each
                // step; the cancel below relies on it as well.
                state = step;
            }
        }
        db().exec(u"DELETE FROM 库存 WHERE 商品编号 = 'C'"_s);
        // Money booked for the trade stays as it is.
        db().exec(u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 项目) VALUES ('2005-03-17', '收入', 300000, '货款')"_s);

        // Taken after the shipping, the deletion of C and the booking, so the diff holds the
        // effects of the cancel alone.
        const ShopFixture::Snapshot before = shop->snapshot();
        CancelOpenTrade(db(), shop->session, no, state);
        QCOMPARE(stockOf(db(), u"A"_s), a);
        QCOMPARE(stockOf(db(), u"B"_s), b);
        const qint64 t = rowidOf(db(), u"交易"_s, u"交易编号"_s, no);
        const qint64 ra = rowidOf(db(), u"库存"_s, u"商品编号"_s, u"A"_s);
        const qint64 rb = rowidOf(db(), u"库存"_s, u"商品编号"_s, u"B"_s);
        const QString column = issued ? u"库存"_s : u"订货量"_s;
        // A has two goods lines but one stock row, so its column is expected once.
        QStringList expected { u"交易#%1 交易状态"_s.arg(t), u"库存#%1 %2"_s.arg(ra).arg(column),
            u"库存#%1 %2"_s.arg(rb).arg(column) };
        // C's goods, issued, come back into a row made again; never issued, nothing was reserved there.
        if (issued)
            expected << u"库存#%1 added"_s.arg(rowidOf(db(), u"库存"_s, u"商品编号"_s, u"C"_s));
        expected.sort();
        // The income row booked above must not appear here, and neither may the untouched one of
        // the two stock columns.
        QCOMPARE(places(shop->diff(before)), expected);
        QCOMPARE(db().scalar(u"SELECT 交易状态 FROM 交易 WHERE 流水号 = ?"_s, { t }).toString(), StateCancelled);
    }

    // Cancelling an open trade is reserved for the super user, and the trade must be in the step
    // that the caller names. The diff at the end confirms that the reservation of 3 survives all
    // three refusals.
    void cancelRefusals()
    {
        db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存) VALUES ('A', '货品A', 10)"_s);
        const QString no = registerTrade(db(), u"buyer"_s, { line(u"A"_s, 3) });
        const ShopFixture::Snapshot before = shop->snapshot();
        // Every one of the 24 rights is not the super user.
        shop->session.rights = 0xFFFFFFu;
        QCOMPARE(errorOf([&] { CancelOpenTrade(db(), shop->session, no, StateContact); }), u"您没有此项操作权限！"_s);
        // Full rights again, so that the next two refusals can only come from the step and not
        // from the missing right.
        shop->session.rights = AllRights;
        QVERIFY_THROWS_EXCEPTION(StateMoved, CancelOpenTrade(db(), shop->session, no, StatePaymentShipping));
        QVERIFY(!errorOf([&] { CancelOpenTrade(db(), shop->session, no, StateWaiting); }).isEmpty());
        QCOMPARE(places(shop->diff(before)), QStringList {});
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class is complete.
QUORVEL_TEST(tradeactions, TestTradeActions)
#include "tst_tradeactions.moc"
