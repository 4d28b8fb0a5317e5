// The monthly rankings: what each run writes (and leaves alone) and what it lists, in which order.

#include "ServerMessages.h"
#include "ShopFixture.h"
#include "StatFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "data/ChangeStamp.h"
#include "data/Db.h"
#include "reports/StatHelpers.h"
#include "reports/StatRankings.h"
#include "reports/TForm_customerorder.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stats;
using namespace statfixture;

namespace {

QList<QVariantList> Rows(const RankingList& list)
{
    QList<QVariantList> rows;
    for (qsizetype r = 0; r < list.count; ++r)
        rows << list.row(r);
    return rows;
}

// "rank key measure…" per listed row.
QStringList Lines(const RankingList& list)
{
    QStringList lines;
    for (const QVariantList& row : Rows(list)) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << v.toString();
        lines << cells.join(u' ');
    }
    return lines;
}

void Goods(Db& db, const QString& code)
{
    Insert(db, u"商品目录"_s, {{u"商品编号"_s, code}, {u"商品名称"_s, u"品"_s + code}});
}

// The customer ranking as its window runs it: the list, then its writes to the end, a slice at a time.
RankingList RunCustomers(Db& db, int year, int month, CustomerOrder order)
{
    CustomerRun run;
    RankingList list = RankCustomers(db, year, month, order, &run);
    while (WriteCustomerSlice(db, run)) {
    }
    return list;
}

} // namespace

class TestStatRankings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void goods()
    {
        ShopFixture shop;
        Db& db = shop.db();
        for (const QString& code : {u"G1"_s, u"G2"_s, u"G3"_s, u"G4"_s, u"G5"_s})
            Goods(db, code);
        StockOut(db, u"G1"_s, {}, u"2005-03-01"_s, 1, "99.99");            // the first day counts; cut to 99
        StockOut(db, u"G2"_s, {}, u"2005-03-15"_s, 1, "0.5", u"赠送"_s);   // a quantity, a value under 1
        StockOut(db, u"G3"_s, {}, u"2005-04-01"_s, 9, "100");              // the next month's first day
        StockOut(db, u"G4"_s, {}, u"2005-03-20"_s, 3, "10", u"自用"_s);     // every reason counts
        StockOut(db, u"G4"_s, {}, u"2005-03-21"_s, 1, "10", u"报废"_s);
        StockOut(db, u"G5"_s, {}, u"2005-03-31"_s, 4, "10", u"其他"_s);     // ties with G4

        const RankingList byValue = RankGoods(db, 2005, 3, GoodsOrder::Turnover);
        QCOMPARE(byValue.titles, (QStringList{u"排行"_s, u"商品编号"_s, u"商品名称"_s, u"销售额"_s, u"本月售出"_s}));
        QCOMPARE(Lines(byValue), (QStringList{u"1 G1 品G1 99 1"_s, u"2 G4 品G4 40 4"_s, u"3 G5 品G5 40 4"_s}));
        QCOMPARE(byValue.keys(), (QStringList{u"G1"_s, u"G4"_s, u"G5"_s}));

        const RankingList byQuantity = RankGoods(db, 2005, 3, GoodsOrder::Quantity);
        QCOMPARE(Lines(byQuantity),
                 (QStringList{u"1 G4 品G4 40 4"_s, u"2 G5 品G5 40 4"_s, u"3 G1 品G1 99 1"_s, u"4 G2 品G2 0 1"_s}));

        // Looking at the same month again writes nothing.
        const QString stamp = DataChangeStamp(db);
        QCOMPARE(Lines(RankGoods(db, 2005, 3, GoodsOrder::Quantity)), Lines(byQuantity));
        if (!db.onServer()) // a server's change count moves with every statement, even one that changes no row
            QCOMPARE(DataChangeStamp(db), stamp);

        // Another month: none of March's figures stay behind; the items it does not list keep their
        // earlier ranks.
        const RankingList april = RankGoods(db, 2005, 4, GoodsOrder::Turnover);
        QCOMPARE(Lines(april), QStringList{u"1 G3 品G3 900 9"_s});
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 商品目录 WHERE 本月售出 <> 0 OR 销售额 <> 0"_s).toInt(), 1);
        QCOMPARE(Joined(db, u"SELECT 商品编号 || '=' || 排行 FROM 商品目录 ORDER BY id"_s, u" "_s), u"G1=3 G2=4 G3=1 G4=1 G5=2"_s);

        QCOMPARE(Lines(RankGoods(db, 2005, 1, GoodsOrder::Turnover)), QStringList());
    }

    void trades()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Trade(db, u"A"_s, u"交易完成"_s, u"2005-03-01"_s, "0", "5", {{u"最后成交价"_s, M("100")}, {u"实际邮资"_s, M("8")}});
        Trade(db, u"B"_s, u"联系客户"_s, u"2005-03-31"_s, "0", "9", {{u"最后成交价"_s, M("50")}, {u"实际邮资"_s, M("8")}});
        Trade(db, u"C"_s, u"交易完成"_s, u"2005-03-15"_s, "0", "0", {{u"最后成交价"_s, M("0")}});
        Trade(db, u"D"_s, u"交易完成"_s, u"2005-04-01"_s, "0", "1", {{u"最后成交价"_s, M("1")}, {u"排行"_s, 7}});

        const RankingList postage = RankTrades(db, 2005, 3, TradeOrder::Postage);
        QCOMPARE(postage.titles, (QStringList{u"排行"_s, u"交易编号"_s, u"交易额"_s, u"发生邮资"_s, u"毛利"_s}));
        QCOMPARE(Lines(postage), (QStringList{u"1 A 100 8 5"_s, u"2 B 50 8 9"_s, u"3 C 0 0 0"_s}));
        QCOMPARE(Lines(RankTrades(db, 2005, 3, TradeOrder::Profit)),
                 (QStringList{u"1 B 50 8 9"_s, u"2 A 100 8 5"_s, u"3 C 0 0 0"_s}));
        // A trade of another month keeps its rank; listing alone writes nothing.
        QCOMPARE(db.scalar(u"SELECT 排行 FROM 交易 WHERE 交易编号 = 'D'"_s).toInt(), 7);
        const auto before = shop.snapshot({u"交易"_s});
        QCOMPARE(Lines(ListTrades(db, 2005, 3, TradeOrder::Profit)).size(), 3);
        QCOMPARE(shop.diff(before), QStringList());
    }

    // Customers: the month's figures are written, 交易额 (the points base) never.
    void customers()
    {
        ShopFixture shop;
        Db& db = shop.db();
        const QList<std::tuple<QString, int, const char*>> people{
            {u"amy"_s, 50, "1000"}, {u"bob"_s, 10, "2000"}, {u"cat"_s, 99, "3000"}, {u"dan"_s, 5, "4000"}};
        for (const auto& [name, points, turnover] : people)
            Insert(db, u"客户"_s, {{u"网名"_s, name}, {u"姓名"_s, name.toUpper()}, {u"积分"_s, points},
                                  {u"交易额"_s, M(turnover)}, {u"交易次数"_s, 3}, {u"毛利"_s, M("77")}});
        Trade(db, u"1"_s, u"交易完成"_s, u"2005-03-01"_s, "30", "10", {{u"客户编码"_s, u"amy"_s}});
        Trade(db, u"2"_s, u"交易完成"_s, u"2005-03-02"_s, "20", "2", {{u"客户编码"_s, u"AMY"_s}});
        Trade(db, u"3"_s, u"等待完成"_s, u"2005-03-31"_s, "100", "1", {{u"客户编码"_s, u"bob"_s}});
        Trade(db, u"4"_s, u"交易完成"_s, u"2005-03-10"_s, "50", "20", {{u"客户编码"_s, u"cat"_s}});
        Trade(db, u"5"_s, u"交易完成"_s, u"2005-04-01"_s, "999", "999", {{u"客户编码"_s, u"dan"_s}});
        // Figures left behind without a count (an import) are cleared too; a trade without a customer
        // takes nobody's figures away.
        Insert(db, u"客户"_s, {{u"网名"_s, u"eve"_s}, {u"姓名"_s, u"EVE"_s}, {u"毛利"_s, M("5")}});
        Trade(db, u"6"_s, u"交易完成"_s, u"2005-03-05"_s, "7", "7");
        Trade(db, u"7"_s, u"交易完成"_s, u"2005-04-02"_s, "7", "7");
        const auto turnoverBefore = [&db] {
            QStringList t;
            QSqlQuery q = db.exec(u"SELECT 交易额 FROM 客户 ORDER BY 流水号"_s);
            while (q.next())
                t << q.value(0).toString();
            return t;
        };
        const QStringList kept = turnoverBefore();

        const RankingList count = RunCustomers(db, 2005, 3, CustomerOrder::Count);
        QCOMPARE(count.titles,
                 (QStringList{u"排行"_s, u"网名"_s, u"姓名"_s, u"交易次数"_s, u"交易额"_s, u"毛利"_s, u"积分"_s}));
        QCOMPARE(Lines(count), (QStringList{u"1 amy AMY 2 50 12 50"_s, u"2 bob BOB 1 100 1 10"_s,
                                            u"3 cat CAT 1 50 20 99"_s}));
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 <> 0 OR 毛利 <> 0"_s).toInt(), 3);
        QCOMPARE(Lines(RunCustomers(db, 2005, 3, CustomerOrder::Turnover)),
                 (QStringList{u"1 bob BOB 1 100 1 10"_s, u"2 amy AMY 2 50 12 50"_s, u"3 cat CAT 1 50 20 99"_s}));
        QCOMPARE(Lines(RunCustomers(db, 2005, 3, CustomerOrder::Profit)),
                 (QStringList{u"1 cat CAT 1 50 20 99"_s, u"2 amy AMY 2 50 12 50"_s, u"3 bob BOB 1 100 1 10"_s}));
        QCOMPARE(Lines(RunCustomers(db, 2005, 3, CustomerOrder::Points)),
                 (QStringList{u"1 cat CAT 1 50 20 99"_s, u"2 amy AMY 2 50 12 50"_s, u"3 bob BOB 1 100 1 10"_s}));
        const QString stamp = DataChangeStamp(db);
        QCOMPARE(Lines(RunCustomers(db, 2005, 3, CustomerOrder::Points)).size(), 3);
        if (!db.onServer()) // a server's change count moves with every statement, even one that changes no row
            QCOMPARE(DataChangeStamp(db), stamp); // the same month again writes nothing
        // Another month lists its own customers; the others lose March's figures but keep their ranks.
        QCOMPARE(Lines(RunCustomers(db, 2005, 4, CustomerOrder::Points)), QStringList{u"1 dan DAN 1 999 999 5"_s});
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 <> 0 OR 毛利 <> 0"_s).toInt(), 1);
        QCOMPARE(Joined(db, u"SELECT 网名 || '=' || 排行 FROM 客户 ORDER BY 流水号"_s, u" "_s), u"amy=2 bob=3 cat=1 dan=1 eve=0"_s);
        QCOMPARE(turnoverBefore(), kept);
    }

    // Books never ranked hold figures of years in many customers, and a month has thousands: the run
    // lists the month's customers without writing, then gives them their figures and ranks a slice at a
    // time, as listed; ClearOtherMonths then takes the other months' figures, a slice each, until it says
    // none are left.
    void figuresAreWrittenInSlicesAfterTheList()
    {
        ShopFixture shop;
        Db& db = shop.db();
        constexpr int Old = ClearSlice + 10;
        constexpr int Month = 2 * FigureSlice + 5;
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO 客户 (网名, 姓名, 交易次数, 毛利, 排行) SELECT 'old' || i, 'OLD', 4, 100, 9 FROM n"_s,
                {Old});
        // The month's customers between the old ones' rows too: the slices go in row order.
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO 客户 (网名, 姓名, 积分) SELECT 'c' || i, 'C' || i, i % 7 FROM n"_s,
                {Month});
        db.exec(u"UPDATE 客户 SET 网名 = 'c0', 交易次数 = 4, 毛利 = 100 WHERE 网名 = 'old7'"_s);
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                "SELECT 'T' || i, '交易完成', '2005-03-' || (10 + i % 19) || ' 10:00:00', 'c' || (i % ?), "
                "1000000 * (1 + i % 5), 10000 * (i % 3) FROM n"_s,
                {3 * Month, Month + 1});
        const auto holding = [&db] { return db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 <> 0 OR 毛利 <> 0"_s).toInt(); };
        const auto stored = [&db] {
            QStringList out;
            for (QSqlQuery q = db.exec(u"SELECT 网名, 排行, 交易次数, 毛利, 姓名, 积分 FROM 客户 WHERE 排行 <> 0 AND 网名 LIKE 'c%' "
                                       "ORDER BY 排行"_s);
                 q.next();)
                out << u"%1 %2 %3 %4 %5 %6"_s.arg(q.value(1).toString(), q.value(0).toString(), q.value(2).toString(),
                                                  FigureText(Money::fromDb(q.value(3))), q.value(4).toString(),
                                                  q.value(5).toString());
            return out;
        };

        for (const CustomerOrder order : {CustomerOrder::Profit, CustomerOrder::Points}) {
            const QString stamp = DataChangeStamp(db);
            CustomerRun run;
            const RankingList list = RankCustomers(db, 2005, 3, order, &run);
            QCOMPARE(list.count, Month + 1);
            if (!db.onServer())
                QCOMPARE(DataChangeStamp(db), stamp); // listed before anything is written
            int slices = 0;
            while (run.written < run.customers.size() && WriteCustomerSlice(db, run))
                ++slices;
            QVERIFY(slices >= 3);
            // What each customer holds is what the list showed: rank, count and profit; and the list shows
            // each customer's own name and points, also where they are read as the rows are shown.
            QStringList listed;
            for (const QVariantList& row : Rows(list))
                listed << u"%1 %2 %3 %4 %5 %6"_s.arg(row[0].toString(), row[1].toString(), row[3].toString(),
                                                     row[5].toString(), row[2].toString(), row[6].toString());
            QCOMPARE(stored(), listed);
        }
        QCOMPARE(holding(), Old - 1 + Month + 1);
        // The clearing passes the customers holding figures in row order; c0, among the first of them,
        // keeps its figures.
        CustomerRun run;
        RankCustomers(db, 2005, 3, CustomerOrder::Points, &run);
        for (int slice = 0; slice < 1000 && WriteCustomerSlice(db, run);)
            ++slice;
        QVERIFY(run.done);
        QCOMPARE(holding(), Month + 1);
        // Old customers keep the rank of an earlier run.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 网名 LIKE 'old%' AND 排行 = 9"_s).toInt(), Old - 1);
    }

    // Another station completes a trade of the month while the slices are being written: once after the
    // first slice (the last customer of the second slice jumps to the top, moving every rank of the
    // first), once before the clearing (a customer holding an earlier run's figures joins the month).
    // And later a trade written by then leaves the month, its customer with it. The
    // customers holding figures still hold one ranking, the month's as it stands now.
    void aMonthMovingBetweenSlicesStaysOneRanking()
    {
        ShopFixture shop;
        Db& db = shop.db();
        constexpr int Month = FigureSlice + 5;
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 交易次数, 毛利, 排行) VALUES ('old', 'OLD', 4, 100, 9)"_s);
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO 客户 (网名, 姓名) SELECT 'c' || i, 'C' FROM n"_s,
                {Month});
        db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                "SELECT 'T' || i, '交易完成', '2005-03-10', 'c' || i, 10000, 10000 FROM n"_s,
                {Month});
        CustomerRun run;
        const RankingList list = RankCustomers(db, 2005, 3, CustomerOrder::Count, &run);
        QCOMPARE(list.count, Month);

        bool moved = false, left = false, oldJoined = false;
        // The window's timer: a slice each turn until it says none are left.
        for (int turn = 0; turn < 500 && WriteCustomerSlice(db, run); ++turn) {
            if (!moved) {
                moved = true;
                Trade(db, u"X1"_s, u"交易完成"_s, u"2005-03-20"_s, "1", "1", {{u"客户编码"_s, u"c%1"_s.arg(Month)}});
                Trade(db, u"X2"_s, u"交易完成"_s, u"2005-03-21"_s, "1", "1", {{u"客户编码"_s, u"c%1"_s.arg(Month)}});
            } else if (!left && run.written > 200) {
                left = true;
                db.exec(u"UPDATE 交易 SET 交易完成时间 = '2005-04-02' WHERE 交易编号 = 'T200'"_s);
            } else if (left && !oldJoined && run.written == run.customers.size()) {
                oldJoined = true;
                Trade(db, u"X3"_s, u"交易完成"_s, u"2005-03-22"_s, "1", "1", {{u"客户编码"_s, u"old"_s}});
            }
        }
        QVERIFY(left);
        QVERIFY(oldJoined);
        QVERIFY(run.done);

        QStringList ranks, expected;
        for (QSqlQuery q = db.exec(u"SELECT 排行 FROM 客户 WHERE 交易次数 > 0 ORDER BY 排行"_s); q.next();)
            ranks << q.value(0).toString();
        for (int r = 1; r <= Month; ++r) // c200 left, old joined
            expected << QString::number(r);
        QCOMPARE(ranks.size(), expected.size());
        QCOMPARE(ranks, expected);
        // What the customers hold is the month's ranking as it stands now.
        const RankingList now = RankCustomers(db, 2005, 3, CustomerOrder::Count);
        QStringList listed, stored;
        for (const QVariantList& row : Rows(now))
            listed << u"%1 %2 %3"_s.arg(row[0].toString(), row[1].toString(), row[3].toString());
        for (QSqlQuery q = db.exec(u"SELECT 排行, 网名, 交易次数 FROM 客户 WHERE 交易次数 > 0 ORDER BY 排行"_s); q.next();)
            stored << u"%1 %2 %3"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        QCOMPARE(stored, listed);
        QCOMPARE(stored.first(), u"1 c%1 3"_s.arg(Month));
    }

    // On a server a customer's row rewritten by the rankings stays beside itself on its page, adding no
    // entry to any of the customers' indexes (nearly thirty, most of them over names and addresses), as
    // long as no index names the figures and the page has room. Books of an earlier build, holding
    // the data file's index of the customers with figures and full pages, are changed when opened.
    void serverRewritesFiguresInPlace()
    {
        ShopFixture shop;
        Db& db = shop.db();
        if (!db.onServer())
            QSKIP("how a server stores rewritten rows");
        db.exec(u"CREATE INDEX IF NOT EXISTS ix_客户_流水号_排行数字 ON 客户 (流水号, 交易次数, 毛利) "
                "WHERE 交易次数 <> 0 OR 毛利 <> 0"_s);
        db.exec(u"ALTER TABLE 客户 RESET (fillfactor)"_s);
        Db{db.settings(), u"reopened"_s};

        // Two months of customers, ranked in turn: each run writes its month's figures and clears the
        // other month's.
        for (int i = 0; i < 20; ++i) {
            const QString name = u"c%1"_s.arg(i);
            Insert(db, u"客户"_s, {{u"网名"_s, name}, {u"姓名"_s, name.toUpper()}, {u"地址"_s, u"某市某路%1号"_s.arg(i)}});
            Trade(db, u"T%1"_s.arg(i), u"交易完成"_s, i % 2 ? u"2005-03-10"_s : u"2005-04-10"_s, "10", "2",
                  {{u"客户编码"_s, name}});
        }
        const auto updates = [&db] {
            db.exec(u"SELECT pg_stat_force_next_flush()"_s);
            QSqlQuery q = db.exec(u"SELECT n_tup_upd, n_tup_hot_upd FROM pg_stat_user_tables WHERE relname = '客户'"_s);
            return q.next() ? std::pair(q.value(0).toLongLong(), q.value(1).toLongLong()) : std::pair(-1LL, -1LL);
        };
        // Another station's open transaction keeps every old version of the rows, as it may still read
        // them (so does the server's own background analysis now and then): most rows are rewritten in
        // place all the same, for as long as their pages have room.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(db.database(), u"other station"_s);
        const auto dropOther = qScopeGuard([&other] {
            other.close();
            other = {};
            QSqlDatabase::removeDatabase(u"other station"_s);
        });
        QVERIFY(other.open());
        execOn(other, u"BEGIN ISOLATION LEVEL REPEATABLE READ"_s);
        execOn(other, u"SELECT count(*) FROM 客户"_s);
        const auto before = updates();
        for (const int month : {3, 4, 3, 4})
            QCOMPARE(RunCustomers(db, 2005, month, CustomerOrder::Count).count, 10);
        const auto after = updates();
        const qint64 rewritten = after.first - before.first, inPlace = after.second - before.second;
        QVERIFY2(rewritten >= 40, qPrintable(QString::number(rewritten)));
        // An index naming the figures leaves none in place. With the old versions kept, a full page sends
        // its next rewritten row to another page now and then (50 of these 70).
        QVERIFY2(inPlace * 3 >= rewritten * 2, qPrintable(u"%1 of %2 in place"_s.arg(inPlace).arg(rewritten)));
        // Room on the pages written from now on, for books whose rows fill their pages.
        QVERIFY(db.exists(u"SELECT 1 FROM pg_class WHERE oid = '客户'::regclass AND reloptions @> ARRAY['fillfactor=90']"_s));
    }

    // On a server the window's ranking writes go from a connection and a thread of their own: the
    // program's connection sends none of them, and the figures are written all the same, the month's
    // given and another month's cleared.
    void serverRankingWritesOnAConnectionOfTheirOwn()
    {
        ShopFixture shop;
        Db& db = shop.db();
        if (!db.onServer())
            QSKIP("a data file's ranking writes stay on the program's connection");
        const FixedClock clock(QDateTime(QDate(2005, 3, 20), QTime(10, 0)));
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 交易次数, 毛利, 排行) SELECT 'old' || i, 'OLD', 4, 100, 9 "
                "FROM generate_series(1, 30) i"_s);
        for (int i = 0; i < 40; ++i) {
            const QString name = u"c%1"_s.arg(i);
            Insert(db, u"客户"_s, {{u"网名"_s, name}});
            Trade(db, u"T%1"_s.arg(i), u"交易完成"_s, u"2005-03-10"_s, "10", i < 10 ? "3" : "2", {{u"客户编码"_s, name}});
        }
        const QStringList sent = serverMessages(db, [] {
            TForm_customerorder window;
            QTRY_VERIFY_WITH_TIMEOUT(!window.writing(), 60000);
        });
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 = 1 AND 排行 BETWEEN 1 AND 40"_s).toInt(), 40);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 <> 0 OR 毛利 <> 0"_s).toInt(), 40);
        QCOMPARE(Joined(db, u"SELECT 网名 FROM 客户 WHERE 排行 = 1"_s), u"c0"_s);
        QVERIFY(!sent.isEmpty());
        for (const QString& message : sent)
            QVERIFY2(!message.contains(u"UPDATE"_s), qPrintable(message));
    }

    // On a server a ranking that rewrote customers whose pages had no room leaves no entry waiting in
    // the pending list of any of the customers' text indexes, which every name search would read whole
    // until the server's background work took them in, and the planner's figures of 客户 are new.
    void serverRankingLeavesTheNameIndexesTidy()
    {
        ShopFixture shop;
        Db& db = shop.db();
        if (!db.onServer())
            QSKIP("a server's text indexes");
        db.exec(u"CREATE EXTENSION IF NOT EXISTS pgstattuple"_s);
        const FixedClock clock(QDateTime(QDate(2005, 3, 20), QTime(10, 0)));
        // Rows of about 1 kB fill their pages but for the tenth kept free: a rewritten row moves.
        for (int i = 0; i < 300; ++i) {
            const QString name = u"c%1"_s.arg(i);
            Insert(db, u"客户"_s, {{u"网名"_s, name}, {u"姓名"_s, u"王"_s + name}, {u"地址"_s, u"某市某路%1"_s.arg(i).repeated(60)}});
            Trade(db, u"T%1"_s.arg(i), u"交易完成"_s, u"2005-03-10"_s, "10", "2", {{u"客户编码"_s, name}});
        }
        const auto pending = [&db] {
            return db.scalar(u"SELECT sum((pgstatginindex(i.indexrelid)).pending_tuples) FROM pg_index i "
                             "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam "
                             "WHERE i.indrelid = '客户'::regclass AND a.amname = 'gin'"_s)
                .toLongLong();
        };
        // The new rows' own entries taken in, as the server's background work does in time.
        db.exec(u"VACUUM 客户"_s);
        QCOMPARE(pending(), 0);
        {
            TForm_customerorder window;
            QTRY_VERIFY_WITH_TIMEOUT(!window.writing(), 60000);
        }
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 = 1 AND 排行 BETWEEN 1 AND 300"_s).toInt(), 300);
        db.exec(u"SELECT pg_stat_force_next_flush()"_s);
        QSqlQuery moved = db.exec(u"SELECT n_tup_upd - n_tup_hot_upd, last_analyze IS NOT NULL FROM pg_stat_user_tables "
                                  "WHERE relname = '客户'"_s);
        QVERIFY(moved.next());
        QVERIFY2(moved.value(0).toLongLong() >= 100, qPrintable(moved.value(0).toString())); // the fixture's point
        QCOMPARE(pending(), 0);
        QVERIFY(moved.value(1).toBool());
    }

    // A server folds every name it compares to lower case: a month finds its customers by name, each
    // through the index of the folded names, without a pass over all of them, a month of many trades
    // too; a name spelt in another case is the customer's all the same.
    void serverFindsCustomersByName()
    {
        ShopFixture shop;
        Db& db = shop.db();
        if (!db.onServer())
            QSKIP("how a server joins a month to its customers");
        db.exec(u"INSERT INTO 客户 (网名, 姓名) SELECT 'c' || i, 'C' || i FROM generate_series(1, 3000) i"_s);
        // March: twenty customers, one of them under another spelling, and one with a second trade under
        // another spelling (one customer of two trades); April: every customer.
        db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                "SELECT 'M' || i, '交易完成', '2005-03-10', CASE WHEN i = 7 THEN 'C7' ELSE 'c' || i END, 10000 * i, 0 "
                "FROM generate_series(1, 20) i"_s);
        db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                "VALUES ('M21', '交易完成', '2005-03-20', 'C3', 200000, 0)"_s);
        db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                "SELECT 'A' || i, '交易完成', '2005-04-10', 'c' || (1 + i % 3000), 10000 * (1 + i % 20), 0 "
                "FROM generate_series(1, 3000) i"_s);
        db.exec(u"ANALYZE 客户"_s);
        db.exec(u"ANALYZE 交易"_s);
        const auto passes = [&db] {
            db.exec(u"SELECT pg_stat_force_next_flush()"_s);
            return db.scalar(u"SELECT seq_scan FROM pg_stat_user_tables WHERE relname = '客户'"_s).toLongLong();
        };
        const qint64 before = passes();
        const RankingList march = RankCustomers(db, 2005, 3, CustomerOrder::Turnover);
        QCOMPARE(passes() - before, 0);
        QCOMPARE(march.count, 20);
        QCOMPARE(march.row(0).mid(0, 5), (QVariantList{1, u"c3"_s, u"C3"_s, 2, u"23"_s}));
        QCOMPARE(march.row(1).mid(0, 5), (QVariantList{2, u"c20"_s, u"C20"_s, 1, u"20"_s}));
        QCOMPARE(march.row(14).mid(0, 5), (QVariantList{15, u"c7"_s, u"C7"_s, 1, u"7"_s}));
        const RankingList april = RankCustomers(db, 2005, 4, CustomerOrder::Turnover);
        QCOMPARE(passes() - before, 0);
        QCOMPARE(april.count, 3000);
        QCOMPARE(april.row(0).mid(0, 5), (QVariantList{1, u"c20"_s, u"C20"_s, 1, u"20"_s}));
    }
};

QUORVEL_TEST(statrankings, TestStatRankings)
#include "tst_statrankings.moc"
