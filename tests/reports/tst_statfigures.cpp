// The figures and charts of the statistics over small shops: the current figures, the month history
// with its other costs, the day chart, the breakdowns, the distributions and the customer growth.

#include "ShopFixture.h"
#include "StatFixture.h"
#include "StatementsRun.h"
#include "TestRegistry.h"

#include "reports/StatCharts.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stats;
using namespace statfixture;

namespace {

// Runs the statistics functions over small shops and compares figures, titles, labels and colours
// with sums that can be done by hand. Tests that need data build their own ShopFixture, write
// trades, customers or stock into it, and then call the function that reads them. Month history
// and customer growth take two steps: a refresh stores twelve rows in 月度情况, and ReadMonthRows
// hands them to the chart, so trades or customers added later show only after another refresh.
// Values and Labels flatten a series so that one comparison covers its order and content.
QList<double> Values(const ChartSeries& s)
{
    QList<double> v;
    for (const ChartPoint& p : s.points)
        v << p.value;
    return v;
}

// Takes valueText rather than value, because the two can differ: a loss of 5 in a pie has the
// value 5.0 but the text "-5".
QStringList Labels(const ChartSeries& s)
{
    QStringList l;
    for (const ChartPoint& p : s.points)
        l << p.label + u'=' + p.valueText;
    return l;
}

// Counts the stored rows directly. ReadMonthRows returns a fixed array of twelve and could not
// show a month that is stored twice. The year is bound as text, the form in which the table is
// filled below.
qint64 Rows(Db& db, int year)
{
    return db.scalar(u"SELECT count(*) FROM 月度情况 WHERE 年 = ?"_s, {QString::number(year)}).toLongLong();
}

} // namespace

class TestStatFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each figure has its own condition, so the trades differ in state, completion date,
    // registration, payment and shipment. A trade may count for one figure and not for another: T3
    // adds nothing to the turnover but is one of the month's two shipments.
    void currentFigures()
    {
        ShopFixture shop;
        Db& db = shop.db();
        const QString today = u"2005-03-03"_s;
        // Completed today: in the day and the month.
        Trade(db, u"T1"_s, u"交易完成"_s, today, "100", "30",
              {{u"实际邮资"_s, M("10")}, {u"网上成交时间"_s, today}, {u"收到货款"_s, 1}, {u"收到货款时间"_s, today},
               {u"已经发货"_s, 1}, {u"发货时间"_s, today}});
        // Completed on the first of the month.
        Trade(db, u"T2"_s, u"交易完成"_s, u"2005-03-01"_s, "50.5", "5",
              {{u"实际邮资"_s, M("2")}, {u"网上成交时间"_s, u"2005-02-27"_s}, {u"收到货款"_s, 1},
               {u"收到货款时间"_s, u"2005-03-02"_s}});
        // Moved back from 交易完成: keeps its date, leaves both sums.
        Trade(db, u"T3"_s, u"等待完成"_s, today, "1000", "300", {{u"已经发货"_s, 1}, {u"发货时间"_s, u"2005-03-02"_s}});
        // Outside the month on both sides.
        Trade(db, u"T4"_s, u"交易完成"_s, u"2005-04-01"_s, "7", "7");
        // Registered on 28 February and so outside the month, like T2 on the 27th. That leaves T1
        // and T8 as the registered trades of both day and month.
        Trade(db, u"T5"_s, u"交易完成"_s, u"2005-02-28"_s, "9", "9", {{u"网上成交时间"_s, u"2005-02-28"_s}});
        // Receivables: open trades whose payment is still open, whatever their date.
        Trade(db, u"T6"_s, u"收款发货"_s, {}, "0", "0", {{u"最后成交价"_s, M("70")}, {u"网上成交时间"_s, u"2004-01-01"_s}});
        // Already paid, so its 500 stay out of the receivables. It has no payment date either, so
        // the month's payments remain those of T1 and T2.
        Trade(db, u"T7"_s, u"收款发货"_s, {}, "0", "0", {{u"最后成交价"_s, M("500")}, {u"收到货款"_s, 1}});
        // Together with T6 this makes the receivables: 70 + 30.25 = 100.25.
        Trade(db, u"T8"_s, u"联系客户"_s, {}, "0", "0", {{u"最后成交价"_s, M("30.25")}, {u"网上成交时间"_s, today}});
        // Not paid, yet its 40 do not count: 等待完成 is not among the states whose price is still
        // receivable.
        Trade(db, u"T9"_s, u"等待完成"_s, {}, "0", "0", {{u"最后成交价"_s, M("40")}});

        CurrentFigures f;
        // Held in a lambda so that both branches below run the same reading, once directly and
        // once under the statement count.
        const auto read = [&] { f = ReadCurrentFigures(db, QDate(2005, 3, 3)); };
        if (db.onServer()) {
            read();
        } else {
            // One statement for every figure: on a server each one more costs its own round trips.
            const QStringList run = statementsRun(db, read);
            QCOMPARE(run.size(), 1);
        }
        const QStringList texts{
            MoneyLabel(u"营业额："_s, f.dayTurnover),   MoneyLabel(u"毛利："_s, f.dayProfit),
            CountLabel(u"登记交易："_s, f.dayRegistered), CountLabel(u"收到货款："_s, f.dayPaid),
            CountLabel(u"发货："_s, f.dayShipped),        MoneyLabel(u"营业额："_s, f.monthTurnover),
            MoneyLabel(u"毛利："_s, f.monthProfit),       CountLabel(u"登记交易："_s, f.monthRegistered),
            CountLabel(u"收到货款："_s, f.monthPaid),     CountLabel(u"发货："_s, f.monthShipped),
            MoneyLabel(u"邮资合计："_s, f.monthPostage),  MoneyLabel(u"当前应收款："_s, f.receivables)};
        // The month adds T1 and T2: turnover 100 + 50.5 = 150.5, profit 30 + 5 = 35, postage 10 +
        // 2 = 12. The labels drop trailing zeros, so 100 is not shown as 100.00.
        QCOMPARE(texts, (QStringList{u"营业额：100元"_s, u"毛利：30元"_s, u"登记交易：2笔"_s, u"收到货款：1笔"_s,
                                     u"发货：1笔"_s, u"营业额：150.5元"_s, u"毛利：35元"_s, u"登记交易：2笔"_s,
                                     u"收到货款：2笔"_s, u"发货：2笔"_s, u"邮资合计：12元"_s, u"当前应收款：100.25元"_s}));
        // Month and day are written without a leading zero here, unlike the month in the day
        // chart's title.
        QCOMPARE(DateLine(QDate(2005, 3, 3)), u"当前日期：2005年3月3日"_s);
    }

    void monthHistoryWritesTwelveRowsOnce()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Trade(db, u"T1"_s, u"交易完成"_s, u"2005-03-31"_s, "1000", "350");
        Trade(db, u"T2"_s, u"交易完成"_s, u"2005-12-31"_s, "80", "20");
        Trade(db, u"T3"_s, u"交易完成"_s, u"2006-01-01"_s, "5", "5");    // next year
        Trade(db, u"T4"_s, u"交易取消"_s, u"2005-03-10"_s, "900", "900"); // not completed

        // The result counts rows added, not rows changed: 12 for a year that has none yet, and 0
        // later even when a refresh changes the figures, as at the end of this test.
        QCOMPARE(RefreshMonthFigures(db, 2005), 12);
        const auto before = shop.snapshot({u"月度情况"_s});
        QCOMPARE(before[u"月度情况"_s].size(), 12);
        QCOMPARE(before[u"月度情况"_s].first()[u"月份"_s], u"1月份"_s);
        QCOMPARE(before[u"月度情况"_s].last()[u"月份"_s], u"12月份"_s);
        QCOMPARE(before[u"月度情况"_s].first()[u"年"_s], u"2005"_s);
        // The second drawing adds and changes nothing.
        QCOMPARE(RefreshMonthFigures(db, 2005), 0);
        QCOMPARE(shop.diff(before), QStringList());

        // Other costs of 100 against a profit of 350: the green bar shows 250, the red one the turnover.
        QStringList costs(12), remarks(12);
        // The lists count from 0, so index 2 is March.
        costs[2] = u"100"_s;
        remarks[2] = u"平台费"_s;
        SaveMonthCosts(db, 2005, costs, remarks);
        const ChartModel chart = MonthHistoryChart(ReadMonthRows(db, 2005));
        QCOMPARE(chart.title, u"月度经营历程"_s);
        QCOMPARE(chart.series[0].title, u"销售额"_s);
        QCOMPARE(chart.series[0].colour, Red);
        QCOMPARE(chart.series[1].title, u"毛利"_s);
        QCOMPARE(chart.series[1].colour, Green);
        QCOMPARE(chart.series[0].points[2].label, u"3月份"_s);
        QCOMPARE(chart.series[0].points[2].value, 1000.0);
        // 350 less the typed 100. The stored 毛利 is still 350, as the last comparison shows, so the
        // costs are taken off for the chart and not in the table.
        QCOMPARE(chart.series[1].points[2].value, 250.0);
        QCOMPARE(chart.series[0].points[11].value, 80.0); // December up to, not including, 1 January

        // A trade completed later is in the next drawing; the typed costs stay.
        Trade(db, u"T5"_s, u"交易完成"_s, u"2005-03-01"_s, "10", "10");
        // A new snapshot is needed because SaveMonthCosts has changed the table since the first
        // one. The difference then shows the refresh alone.
        const auto beforeRefresh = shop.snapshot({u"月度情况"_s});
        QCOMPARE(RefreshMonthFigures(db, 2005), 0);
        // Only these two fields of March may differ. A lost cost or remark would appear as a
        // further line.
        QCOMPARE(shop.diff(beforeRefresh), (QStringList{u"月度情况#3 毛利: 350 -> 360"_s, u"月度情况#3 销售额: 1000 -> 1010"_s}));
    }

    // Each month's bars against a plain sum over the fixture: only completed trades of the year, each in
    // the month of its completion date, the months' first and last days and the year's edges included.
    void monthHistoryMatchesPlainSums()
    {
        // One trade of the fixture as plain text. The same text goes into the database and into
        // the sum made here, so both sides start from the same amounts.
        struct T {
            const char* state;
            const char* completed;
            const char* charged;
            const char* profit;
        };
        // The dates sit on the edges: the first and last day of a month, and the days just outside
        // the year. The other entries are trades that are not completed, a loss, an amount of one
        // cent, and a completed trade without a date, which belongs to no month.
        const QList<T> trades{
            {"交易完成", "2004-12-31", "1", "1"},       {"交易完成", "2005-01-01", "10", "4"},
            {"交易完成", "2005-01-31", "20.5", "-3"},   {"交易完成", "2005-02-01", "7", "7"},
            {"交易完成", "2005-02-28", "8", "0"},       {"交易取消", "2005-02-10", "500", "500"},
            {"等待完成", "2005-06-10", "60", "60"},      {"交易完成", "2005-06-30", "0.01", "0.01"},
            {"交易完成", "2005-07-01", "99999.99", "1"}, {"交易完成", "2005-12-01", "3", "2"},
            {"交易完成", "2005-12-31", "4", "3"},       {"交易完成", "2006-01-01", "1000", "1000"},
            {"交易完成", "", "70", "70"}};
        ShopFixture shop;
        Db& db = shop.db();
        std::array<Money, 12> sales{}, profit{};
        for (qsizetype i = 0; i < trades.size(); ++i) {
            const T& t = trades[i];
            const QString completed = QString::fromLatin1(t.completed);
            // The state is Chinese text and must be read as UTF-8. Dates and amounts are plain
            // ASCII, for which Latin-1 is enough.
            Trade(db, u"T%1"_s.arg(i), QString::fromUtf8(t.state), completed, t.charged, t.profit);
            // An empty text gives an invalid date whose year is 0. The year test below then fails
            // before the month is used as an index, which would otherwise be out of range.
            const QDate d = QDate::fromString(completed, u"yyyy-MM-dd"_s);
            if (QString::fromUtf8(t.state) == u"交易完成"_s && d.year() == 2005) {
                sales[size_t(d.month() - 1)] += *Money::parse(QString::fromLatin1(t.charged));
                profit[size_t(d.month() - 1)] += *Money::parse(QString::fromLatin1(t.profit));
            }
        }
        RefreshMonthFigures(db, 2005);
        const std::array<MonthRow, 12> rows = ReadMonthRows(db, 2005);
        // Compared as text with the month's name in each entry, so that a failure tells which
        // month differs and by how much.
        QStringList got, expected;
        for (size_t m = 0; m < 12; ++m) {
            got << MonthName(int(m) + 1) + u' ' + FigureText(rows[m].sales) + u'/' + FigureText(rows[m].profit);
            expected << MonthName(int(m) + 1) + u' ' + FigureText(sales[m]) + u'/' + FigureText(profit[m]);
        }
        QCOMPARE(got, expected);
        // January is 10 + 20.5 = 30.5 and 4 - 3 = 1. A fixed figure is needed besides the
        // comparison, since two sums over an empty fixture would agree as well.
        QCOMPARE(got[0], u"1月份 30.5/1"_s); // the fixture itself: January's two trades
    }

    // The result is the number of the first row that is not a number, counted from 1, and 0 when
    // all rows can be taken.
    void otherCosts_data()
    {
        QTest::addColumn<QStringList>("costs");
        QTest::addColumn<int>("badRow");
        QTest::newRow("all empty") << QStringList(12) << 0;
        // A negative amount and blanks around a number are accepted, and the list may be shorter
        // than twelve rows.
        QTest::newRow("numbers") << QStringList{u"1.5"_s, u"-3"_s, u" 20 "_s} << 0;
        // Row 4 is bad too, but only the first bad row is reported. The empty row 2 is no error.
        QTest::newRow("letters in row 3") << QStringList{u"1"_s, u""_s, u"abc"_s, u"x"_s} << 3;
        QTest::newRow("a comma") << QStringList{u"1,5"_s} << 1;
    }

    void otherCosts()
    {
        QFETCH(QStringList, costs);
        QFETCH(int, badRow);
        QCOMPARE(FirstBadCostRow(costs), badRow);
    }

    // The growth rebuild keeps what the owner typed, and a year with a month twice (a file of an older
    // build) becomes twelve rows again.
    void customerGrowth()
    {
        ShopFixture shop;
        Db& db = shop.db();
        // Two customers in January, one in March, and one on each side of the year, on the days
        // next to its edges.
        for (const auto& [name, date] : {std::pair{u"a"_s, u"2005-01-01"_s}, std::pair{u"b"_s, u"2005-01-31"_s},
                                         std::pair{u"c"_s, u"2005-03-15"_s}, std::pair{u"d"_s, u"2006-01-01"_s},
                                         std::pair{u"e"_s, u"2004-12-31"_s}})
            Insert(db, u"客户"_s, {{u"网名"_s, name}, {u"登记时间"_s, date}});

        QCOMPARE(RefreshNewCustomers(db, 2005), 12);
        QStringList costs(12), remarks(12);
        costs[0] = u"12.5"_s;
        remarks[0] = u"包装"_s;
        SaveMonthCosts(db, 2005, costs, remarks);
        // The second rebuild finds its twelve rows in place and adds none. The cost and remark
        // saved just before must come through it, which the checks below confirm.
        QCOMPARE(RefreshNewCustomers(db, 2005), 0);
        const auto rows = ReadMonthRows(db, 2005);
        QCOMPARE(rows[0].newCustomers, 2);
        QCOMPARE(rows[2].newCustomers, 1);
        QCOMPARE(rows[0].otherCosts, *Money::parse(u"12.5"_s));
        QCOMPARE(rows[0].remark, u"包装"_s);
        const ChartModel chart = CustomerGrowthChart(rows);
        QCOMPARE(chart.title, u"月度新增客户情况"_s);
        // Months without new customers keep their place with 0, so February is the 0 between 2 and
        // 1.
        QCOMPARE(Values(chart.series[0]).mid(0, 3), (QList<double>{2, 0, 1}));

        // The index has to go first, or the second March row for 2005 could not be inserted.
        db.exec(u"DROP INDEX ux_月度情况_年_月份"_s);
        db.exec(u"INSERT INTO 月度情况 (年, 月份, 新增客户) VALUES ('2005', '3月份', 9)"_s);
        QCOMPARE(Rows(db, 2005), 13);
        // Removing the surplus row does not count as adding one, so the result is 0 while the
        // table goes from 13 rows back to 12.
        QCOMPARE(RefreshNewCustomers(db, 2005), 0);
        QCOMPARE(Rows(db, 2005), 12);
        // The typed costs must also survive the rebuild that clears the doubled month.
        QCOMPARE(ReadMonthRows(db, 2005)[0].otherCosts, *Money::parse(u"12.5"_s));
    }

    void dayChart_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("title");
        QTest::newRow("February 2004") << QDate(2004, 2, 10) << 29 << u"2004年02月份经营历程"_s;
        QTest::newRow("February 2005") << QDate(2005, 2, 10) << 28 << u"2005年02月份经营历程"_s;
        // 2000 is a leap year because it divides by 400. 2100 in the next row divides by 100 but
        // not by 400 and has 28 days, so a plain "every fourth year" rule would fail there.
        QTest::newRow("February 2000") << QDate(2000, 2, 10) << 29 << u"2000年02月份经营历程"_s;
        QTest::newRow("February 2100") << QDate(2100, 2, 10) << 28 << u"2100年02月份经营历程"_s;
        QTest::newRow("December") << QDate(2005, 12, 31) << 31 << u"2005年12月份经营历程"_s;
    }

    // No trades are written: both series must have a point for each day of the month even when
    // nothing was sold, and the last label is the plain day number.
    void dayChart()
    {
        QFETCH(QDate, today);
        QFETCH(int, points);
        QFETCH(QString, title);
        ShopFixture shop;
        const ChartModel chart = DayHistoryChart(shop.db(), today);
        QCOMPARE(chart.title, title);
        QCOMPARE(chart.series.size(), 2);
        QCOMPARE(chart.series[0].points.size(), points);
        QCOMPARE(chart.series[1].points.size(), points);
        QCOMPARE(chart.series[0].points.last().label, QString::number(points));
    }

    // The day figures count 交易完成 and 等待完成 (a completed trade set back stays in its day).
    void dayFigures()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Trade(db, u"T1"_s, u"交易完成"_s, u"2005-03-07"_s, "100", "40");
        Trade(db, u"T2"_s, u"等待完成"_s, u"2005-03-07"_s, "20", "5");
        Trade(db, u"T3"_s, u"交易取消"_s, u"2005-03-07"_s, "999", "999");
        Trade(db, u"T4"_s, u"交易完成"_s, u"2005-03-01"_s, "1", "-2");
        // One day after the month. It must not end up on 31 March, which is checked as point 30
        // below.
        Trade(db, u"T5"_s, u"交易完成"_s, u"2005-04-01"_s, "500", "500");
        const ChartModel chart = DayHistoryChart(db, QDate(2005, 3, 7));
        QCOMPARE(chart.series[0].title, u"营业额"_s);
        QCOMPARE(chart.series[1].title, u"毛利"_s);
        // Points count from 0, so index 6 is the 7th: 100 + 20 = 120, and for the profit 40 + 5 =
        // 45. The cancelled 999 is left out.
        QCOMPARE(chart.series[0].points[6].value, 120.0);
        QCOMPARE(chart.series[1].points[6].value, 45.0);
        QCOMPARE(chart.series[1].points[0].valueText, u"-2"_s);
        QCOMPARE(chart.series[0].points[30].value, 0.0); // days after today are 0
    }

    void breakdown()
    {
        ShopFixture shop;
        Db& db = shop.db();
        // The directory decides which shops can appear, in which order and in which colour. A shop
        // without trades in the month gets no slice.
        Directory(db, u"商店目录"_s, u"商店名称"_s, {u"一店"_s, u"二店"_s, u"三店"_s});
        Trade(db, u"T1"_s, u"交易完成"_s, u"2005-03-01"_s, "100", "30", {{u"所在店铺"_s, u"一店"_s}});
        // Set back after completion: still counted.
        Trade(db, u"T2"_s, u"联系客户"_s, u"2005-03-31"_s, "50", "10", {{u"所在店铺"_s, u"一店"_s}});
        Trade(db, u"T3"_s, u"交易完成"_s, u"2005-03-02"_s, "10", "-5", {{u"所在店铺"_s, u"三店"_s}});
        // A shop that is no longer in the directory, and a trade of the next month.
        Trade(db, u"T4"_s, u"交易完成"_s, u"2005-03-02"_s, "70", "70", {{u"所在店铺"_s, u"旧店"_s}});
        Trade(db, u"T5"_s, u"交易完成"_s, u"2005-04-01"_s, "70", "70", {{u"所在店铺"_s, u"二店"_s}});

        ChartModel count = BreakdownChart(db, ChartKind::Shop, ValueKind::Count, 2005, 3);
        QCOMPARE(count.title, u"按店铺统计交易次数（3月份）"_s);
        QCOMPARE(Labels(count.series[0]), (QStringList{u"一店=2"_s, u"三店=1"_s}));
        QCOMPARE(count.series[0].points[1].colour, PiePalette(2)); // 二店 used up its colour

        ChartModel profit = BreakdownChart(db, ChartKind::Shop, ValueKind::Profit, 2005, 3);
        QCOMPARE(profit.title, u"按店铺统计毛利（3月份）"_s);
        // 一店 is 30 + 10 = 40. The 70 of 旧店 appear nowhere, since that shop is not in the
        // directory.
        QCOMPARE(Labels(profit.series[0]), (QStringList{u"一店=40"_s, u"三店=-5"_s}));
        // A pie cannot draw a negative share, so the slice has the size of the loss and the label
        // keeps the sign.
        QCOMPARE(profit.series[0].points[1].value, 5.0);

        ChartModel turnover = BreakdownChart(db, ChartKind::Shop, ValueKind::Turnover, 2005, 4);
        QCOMPARE(Labels(turnover.series[0]), (QStringList{u"二店=70"_s}));
        QCOMPARE(BreakdownCaption(ChartKindOf(u"PAYSTYLE"_s)), u"统计－按付款方式"_s);

        // The other three read their own directory and trade column.
        Directory(db, u"汇款方式"_s, u"汇款方式"_s, {u"邮局汇款"_s});
        // Sets all five trades, of which T1 to T4 fall in March. T4 counts here although its shop
        // is unknown, because only the payment directory matters for this chart.
        db.exec(u"UPDATE 交易 SET 接受汇款方式 = '邮局汇款'"_s);
        QCOMPARE(Labels(BreakdownChart(db, ChartKind::PayStyle, ValueKind::Count, 2005, 3).series[0]),
                 QStringList{u"邮局汇款=4"_s});
    }

    void stockDistribution()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Directory(db, u"商品分类目录"_s, u"类别"_s, {u"茶叶"_s, u"茶具"_s, u"空类"_s});
        Insert(db, u"库存"_s, {{u"商品编号"_s, u"A"_s}, {u"所属类别"_s, u"茶叶"_s}, {u"库存"_s, 5}, {u"进货单价"_s, M("2.6")}});
        Insert(db, u"库存"_s, {{u"商品编号"_s, u"B"_s}, {u"所属类别"_s, u"茶叶"_s}, {u"库存"_s, -3}, {u"进货单价"_s, M("2.6")}});
        Insert(db, u"库存"_s, {{u"商品编号"_s, u"C"_s}, {u"所属类别"_s, u"茶具"_s}, {u"库存"_s, 0}, {u"进货单价"_s, M("9")}});
        // The totals leave out the line with negative stock: 5 pieces at 2.6 make 13. The pies
        // below do net it off, so 茶叶 shows 5 - 3 = 2 pieces and 2 × 2.6 = 5.2.
        QCOMPARE(StockTotalsText(ReadStockTotals(db)), u"库存总价值：13元；库存总商品：5件"_s);
        const ChartModel quantity = StockPie(db, false);
        QCOMPARE(quantity.title, u"库存分布统计-按当前库存量"_s);
        // 茶具 with stock 0 and 空类 without any goods get no slice.
        QCOMPARE(Labels(quantity.series[0]), QStringList{u"茶叶=2"_s});
        QCOMPARE(Labels(StockPie(db, true).series[0]), QStringList{u"茶叶=5.2"_s});

        // Half a unit rounds away from zero.
        Insert(db, u"库存"_s, {{u"商品编号"_s, u"D"_s}, {u"所属类别"_s, u"茶具"_s}, {u"库存"_s, 1}, {u"进货单价"_s, M("2.5")}});
        // 13 + 2.5 = 15.5, which is given as the whole number 16.
        QCOMPARE(ReadStockTotals(db).value, 16);
    }

    void customerDistribution()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Directory(db, u"客户类别目录"_s, u"类别"_s, {u"普通"_s, u"批发"_s, u"VIP"_s});
        // The odd entries have a purpose: "vip" differs from the directory in case, 旧类 is not in
        // the directory at all, and b has an empty city while c has none.
        const QList<std::tuple<QString, QString, QVariant>> customers{
            {u"a"_s, u"普通"_s, u"北京"_s}, {u"b"_s, u"vip"_s, u""_s}, {u"c"_s, u"普通"_s, QVariant()},
            {u"d"_s, u"旧类"_s, u"北京"_s}, {u"e"_s, u"普通"_s, u"上海"_s}};
        for (const auto& [name, kind, city] : customers)
            Insert(db, u"客户"_s, {{u"网名"_s, name}, {u"类别"_s, kind}, {u"城市"_s, city}});

        // Each grouping is one statement, the customers' total included.
        qsizetype statements = 1;
        // Runs one grouping and notes how many statements it took. On a server nothing is counted
        // and the variable keeps its starting value 1, so the checks below hold there without
        // measuring anything.
        const auto pie = [&](CustomerGrouping grouping) {
            CustomerPieResult r;
            const auto read = [&] { r = CustomerPie(db, grouping); };
            if (db.onServer())
                read();
            else
                statements = statementsRun(db, read).size();
            return r;
        };
        const CustomerPieResult byClass = pie(CustomerGrouping::Class);
        QCOMPARE(statements, 1);
        QCOMPARE(byClass.chart.title, u"客户分布情况（按类别）统计"_s);
        // a, c and e are 普通, and "vip" is counted under VIP whatever its case. d has no slice.
        QCOMPARE(Labels(byClass.chart.series[0]), (QStringList{u"普通=3"_s, u"VIP=1"_s}));
        QCOMPARE(byClass.chart.series[0].points[1].colour, PiePalette(2));
        // The 3 are the classes of the directory, 批发 without customers included, and the 5 are all
        // customers, d included.
        QCOMPARE(byClass.label, u"共3类，5个客户"_s);

        // An empty directory still counts every customer.
        Directory(db, u"会员等级目录"_s, u"会员等级"_s, {});
        const CustomerPieResult byLevel = pie(CustomerGrouping::MemberLevel);
        QCOMPARE(statements, 1);
        QVERIFY(byLevel.chart.series[0].points.isEmpty());
        QCOMPARE(byLevel.label, u"共0类，5个客户"_s);

        // The regions as the contribution chart has them: an empty city is one, a customer without a
        // city is in none (and still among all customers).
        const CustomerPieResult byCity = pie(CustomerGrouping::City);
        QCOMPARE(statements, 1);
        // d counts for 北京 although its class is unknown. b's empty city is shown as (空), and c
        // appears nowhere.
        QCOMPARE(Labels(byCity.chart.series[0]), (QStringList{u"北京=2"_s, u"(空)=1"_s, u"上海=1"_s}));
        QCOMPARE(byCity.label, u"共3类，5个客户"_s);
    }

    void issuedGoods()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Directory(db, u"商品分类目录"_s, u"类别"_s, {u"茶叶"_s, u"茶具"_s, u"退货"_s});
        StockOut(db, u"A"_s, u"茶叶"_s, u"2005-03-01"_s, 2, "10");
        StockOut(db, u"B"_s, u"茶叶"_s, u"2005-03-31"_s, 1, "5", u"赠送"_s);
        // The reason for the issue makes no difference: given away, scrapped or returned goods
        // count like sold ones.
        StockOut(db, u"C"_s, u"茶具"_s, u"2005-03-15"_s, 3, "1", u"报废"_s);
        // A large quantity one day after the month, which would stand out at once if the end of
        // the month were taken wrongly.
        StockOut(db, u"D"_s, u"茶具"_s, u"2005-04-01"_s, 50, "1");
        StockOut(db, u"E"_s, u"退货"_s, u"2005-03-15"_s, -1, "8", u"其他"_s);
        const ChartModel quantity = IssuedGoodsPie(db, false, 2005, 3);
        QCOMPARE(quantity.title, u"售出商品分布情况－按售出量（3月份）"_s);
        QCOMPARE(Labels(quantity.series[0]), (QStringList{u"茶叶=3"_s, u"茶具=3"_s, u"退货=-1"_s}));
        const ChartModel value = IssuedGoodsPie(db, true, 2005, 3);
        QCOMPARE(value.title, u"售出商品分布情况－按交易额（3月份）"_s);
        // Quantity times price for each line: 2 × 10 + 1 × 5 = 25, 3 × 1 = 3 and -1 × 8 = -8. The
        // return keeps its sign in the label, as it does by quantity.
        QCOMPARE(Labels(value.series[0]), (QStringList{u"茶叶=25"_s, u"茶具=3"_s, u"退货=-8"_s}));
    }
};

QUORVEL_TEST(statfigures, TestStatFigures)
#include "tst_statfigures.moc"
