// The purchase-price chart: the stock-in lines a period takes (both ends included, in date order, each
// with its own price), the refused period, and the window's class and goods choosers and its drawing.

#include "ChartTexts.h"
#include "HostileText.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "TestDoubles.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "stock/PurchasePriceHistory.h"
#include "stock/TForm_stastockin.h"

#include <QAbstractButton>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks which purchase prices stock::PurchasePriceHistory returns for a goods name and a span of
// days, and how the chart window presents them. StockIn writes one receipt line in which only the
// name, the day and the price vary; the price goes through Money to be stored, so callers must
// pass a text Money can parse. Each test works on its own TestAppDir. The window tests fix the
// clock before they build the window, then choose a class, the goods and, where needed, the dates,
// and press the button that draws.
void StockIn(Db& db, const QString& name, const QString& day, const char* price)
{
    db.exec(u"INSERT INTO 入库单 (单据编号, 填单时间, 商品编号, 商品名称, 数量, 进货单价) VALUES ('RK', ?, 'X', ?, 1, ?)"_s,
            {day, name, Money::parse(QString::fromLatin1(price))->toDb()});
}

// Writes the points as label=price in the order they were returned, for example "03.05=3
// 03.05=3.5", so that one comparison covers order, days, prices and repeated days.
QString Drawn(const QList<stock::PricePoint>& points)
{
    QStringList out;
    for (const stock::PricePoint& p : points)
        out << p.label + u'=' + p.price.toString();
    return out.join(u' ');
}

} // namespace

class TestPurchasePrices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ResetModalDriver();
        SetCurrentSession({.rights = AllRights});
    }
    // The session outlives a single test, so it is emptied here to keep the full rights set in
    // init() from carrying over.
    void cleanup() { SetCurrentSession({}); }

    void periods_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("same day includes that day") << QDate(2005, 3, 5) << QDate(2005, 3, 5) << u"03.05=3 03.05=3.5"_s;
        // The line of 10 March is stored with the time 16:30, so an end compared as midnight of
        // that day would lose it. The two lines of 5 March stay two points and are not merged.
        QTest::newRow("both ends included, in date order")
            << QDate(2005, 3, 1) << QDate(2005, 3, 10) << u"03.01=2.8 03.05=3 03.05=3.5 03.10=4"_s;
        QTest::newRow("days outside left out") << QDate(2005, 3, 2) << QDate(2005, 3, 9) << u"03.05=3 03.05=3.5"_s;
        // Labels carry no year, so 01.02 rightly follows 03.10 here. Sorting by label would turn
        // them round, and so would the order of writing, since the 2006 line is written first.
        QTest::newRow("across the year") << QDate(2005, 3, 10) << QDate(2006, 1, 31) << u"03.10=4 01.02=5"_s;
    }

    void periods()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, drawn);
        TestAppDir dir;
        // Written out of date order; one day with two prices; another item's line; a time of day.
        StockIn(dir.db(), u"茶盘"_s, u"2006-01-02"_s, "5");
        StockIn(dir.db(), u"茶盘"_s, u"2005-03-10 16:30:00"_s, "4");
        StockIn(dir.db(), u"茶盘"_s, u"2005-03-05"_s, "3");
        StockIn(dir.db(), u"茶盘"_s, u"2005-03-05"_s, "3.5");
        StockIn(dir.db(), u"茶盘"_s, u"2005-03-01"_s, "2.8");
        // StockIn gives every line the same goods number, so only the name keeps this one out.
        StockIn(dir.db(), u"茶杯"_s, u"2005-03-05"_s, "9");
        // One day before the earliest start in the table, so no row may show it.
        StockIn(dir.db(), u"茶盘"_s, u"2005-02-28"_s, "1");
        QCOMPARE(Drawn(stock::PurchasePriceHistory(dir.db(), u"茶盘"_s, from, to)), drawn);
    }

    void periodEndingBeforeItStarts()
    {
        TestAppDir dir;
        try {
            stock::PurchasePriceHistory(dir.db(), u"茶盘"_s, QDate(2005, 3, 2), QDate(2005, 3, 1));
            // Reached only if the call returns normally. The text checked below is the same one
            // the window shows for a refused period.
            QFAIL("a period ending before its start was taken");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"日期不正确,请重新选择!"_s);
        }
    }

    // The window over a year of prices: the period preset to this month, a class's goods offered, the
    // line drawn with a point for each stock-in; a refused period keeps the chart.
    void windowOverAYear()
    {
        // The clock must be fixed before the window is built: the preset period runs from the
        // first of the month to today, here 1 to 17 March 2006.
        FixedClock clock(QDateTime(QDate(2006, 3, 17), QTime(10, 0)));
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"INSERT INTO 商品分类目录 (类别) VALUES ('茶具'), ('文具')"_s);
        dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别) VALUES ('A1', '红木茶盘', '茶具'), "
                      "('A2', '紫砂壶', '茶具'), ('B1', '砚台', '文具')"_s);
        // A stock-in every week or so for a year, the price drifting up with some noise.
        QRandomGenerator random(20);
        // The generator has a fixed seed, so each run writes the same days and prices.
        QDate day(2005, 3, 1);
        int points = 0;
        double price = 30;
        while (day <= QDate(2006, 2, 28)) {
            // The step lies between -1.50 and +2.49, about +0.50 on average, which gives the
            // upward drift.
            price += random.bounded(-150, 250) / 100.0;
            // The temporary byte array lives until this call ends, which is as long as StockIn
            // uses the pointer.
            StockIn(dir.db(), u"红木茶盘"_s, day.toString(u"yyyy-MM-dd"_s),
                    QByteArray::number(price, 'f', 2).constData());
            ++points;
            // bounded(5) gives 0 to 4, so the gap is 5 to 9 days. The number of lines is therefore
            // counted in points rather than written down.
            day = day.addDays(5 + random.bounded(5));
        }

        TForm_stastockin w;
        w.resize(1000, 560);
        auto* classes = Child<QComboBox>(&w, "suiComboBox1");
        auto* goods = Child<QComboBox>(&w, "suiComboBox2");
        auto* from = Child<QDateEdit>(&w, "DateTimePicker3");
        auto* to = Child<QDateEdit>(&w, "DateTimePicker4");
        QCOMPARE(from->date(), QDate(2006, 3, 1));
        QCOMPARE(to->date(), QDate(2006, 3, 17));
        QCOMPARE(w.model().title, u"货品进价统计"_s);
        QCOMPARE(classes->count(), 2);

        classes->setCurrentText(u"茶具"_s);
        QCOMPARE(goods->count(), 2);
        QCOMPARE(goods->itemText(1), u"紫砂壶"_s);
        QVERIFY(goods->currentText().isEmpty());
        classes->setEditText(u"没有的类"_s); // typed: no goods
        QCOMPARE(goods->count(), 0);
        // Brings back the goods that the typed class had emptied, before one of them is chosen.
        classes->setCurrentText(u"茶具"_s);
        goods->setCurrentText(u"红木茶盘"_s);
        from->setDate(QDate(2005, 3, 1));
        to->setDate(QDate(2006, 2, 28));
        Child<QAbstractButton>(&w, "suiButton4")->click();
        QCOMPARE(w.model().title, u"红木茶盘进价统计"_s);
        QCOMPARE(w.model().series.size(), 1);
        const stats::ChartSeries& line = w.model().series.first();
        QCOMPARE(line.title, u"进价"_s);
        QCOMPARE(line.points.size(), points);
        QCOMPARE(line.points.first().label, u"03.01"_s);
        if (!qEnvironmentVariableIsEmpty("QUORVEL_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/stastockin.png"_s);

        // The count of drawings shows more than the unchanged points do: after a refused period
        // the chart must not even be drawn again.
        const int drawings = w.drawings();
        from->setDate(QDate(2006, 3, 1));
        to->setDate(QDate(2006, 2, 28));
        Child<QAbstractButton>(&w, "suiButton4")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"日期不正确,请重新选择!"_s});
        QCOMPARE(w.drawings(), drawings);
        QCOMPARE(w.model().series.first().points.size(), points);
    }

    // The chart's title names the goods chosen as the books spell it.
    void titleShowsGoodsAsWritten_data()
    {
        QTest::addColumn<QString>("value");
        testsupport::AddHostileRows();
    }

    void titleShowsGoodsAsWritten()
    {
        QFETCH(QString, value);
        const testsupport::HostileFifo fifo;
        QVERIFY(fifo.isValid());
        FixedClock clock(QDateTime(QDate(2006, 3, 17), QTime(10, 0)));
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"INSERT INTO 商品分类目录 (类别) VALUES ('茶具')"_s);
        // Numbers the goods A1, A2 and so on, so that each name the lambda is called with gets its
        // own goods number.
        int goods = 0;
        const QString wrong = testsupport::HarmlessFirst(fifo.resolve(value), [&](const QString& name) {
            dir.db().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别) VALUES (?, ?, '茶具')"_s,
                          {u"A%1"_s.arg(++goods), name});
            // 5 March lies inside the preset period under the fixed clock, so the button draws
            // this line without any date being set.
            StockIn(dir.db(), name, u"2006-03-05"_s, "30");
            TForm_stastockin w;
            Child<QComboBox>(&w, "suiComboBox1")->setCurrentText(u"茶具"_s);
            Child<QComboBox>(&w, "suiComboBox2")->setCurrentText(name);
            Child<QAbstractButton>(&w, "suiButton4")->click();
            // The single point is checked first, so that goods that were not found are reported as
            // such and not as a wrong title. An empty text means that nothing is wrong.
            return w.model().series.first().points.size() != 1
                       ? u"the goods' one stock-in is not drawn"_s
                       : testsupport::ChartShowsAsWritten(&w, Child<QChartView>(&w, "Chart1"), {name + u"进价统计"_s});
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QUORVEL_TEST(purchaseprices, TestPurchasePrices)
#include "tst_purchaseprices.moc"
