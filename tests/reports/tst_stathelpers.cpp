// The shared rules of the statistics: month windows, figure texts, the month choice and the pie
// colour cycle.

#include "TestRegistry.h"

#include "reports/StatHelpers.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace stats;

// Checks the statistics helpers as plain functions, with no database: values go in and the
// returned range, text, flag or chart series is compared. The first three checks are table driven:
// Qt Test runs the slot once per row of the slot of the same name ending in _data, and QFETCH
// reads the columns by name, so names and types must agree in both. The two pie checks build their
// own rows and look at the points that come back.
class TestStatHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void monthWindow_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("expected"); // start, end, from, to
        // The first pair is unpadded, the second zero-padded so that it sorts as text in date
        // order. Both end on the first day of the following month, not on the last of this one.
        QTest::newRow("March") << 2005 << 3 << QStringList{u"2005-3-1"_s, u"2005-4-1"_s, u"2005-03-01"_s, u"2005-04-01"_s};
        QTest::newRow("December ends on 1 January")
            << 2005 << 12 << QStringList{u"2005-12-1"_s, u"2006-1-1"_s, u"2005-12-01"_s, u"2006-01-01"_s};
    }

    void monthWindow()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, expected);
        const MonthRange r = MonthWindow(year, month);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{r.start, r.end, r.from, r.to}), expected);
    }

    void figureText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << u"0"_s << u"0"_s;
        QTest::newRow("a fraction") << u"1234.5"_s << u"1234.5"_s;
        QTest::newRow("whole: no decimal point") << u"100"_s << u"100"_s;
        QTest::newRow("four places, negative") << u"-0.0125"_s << u"-0.0125"_s;
    }

    void figureText()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        // The parse result is dereferenced unchecked, so every value in the table must be text
        // that Money::parse accepts.
        QCOMPARE(FigureText(*Money::parse(value)), text);
    }

    void monthChoice_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("January in January") << 1 << 1 << true;
        QTest::newRow("the current month") << 7 << 7 << true;
        QTest::newRow("an earlier month") << 2 << 7 << true;
        QTest::newRow("after the current month") << 8 << 7 << false;
        QTest::newRow("13") << 13 << 12 << false;
        // Needs a lower bound of its own: 0 is not after month 12, so comparing with the current
        // month alone would allow it.
        QTest::newRow("below 1") << 0 << 12 << false;
    }

    void monthChoice()
    {
        QFETCH(int, chosen);
        QFETCH(int, current);
        QFETCH(bool, allowed);
        QCOMPARE(MonthAllowed(chosen, current), allowed);
    }

    // The cycle has 18 entries: the 19th directory row is red again.
    void paletteWraps()
    {
        QCOMPARE(PiePalette(0), Rgb(0xFF0000));
        // Colours repeat inside the cycle too, so equal colours do not mean that the index has
        // wrapped.
        QCOMPARE(PiePalette(3), PiePalette(17));
        QCOMPARE(PiePalette(8), PiePalette(14));
        QList<DirectoryValue> rows;
        // One row more than the cycle, each with a positive value so that none is skipped: row 18
        // takes colour 18 % 18 = 0.
        for (int i = 0; i < 19; ++i)
            rows.append({u"类%1"_s.arg(i), QVariant::fromValue<qint64>(1)});
        const ChartSeries pie = FillDirectoryPie(rows, SliceTest::Positive);
        QCOMPARE(pie.points.size(), 19);
        QCOMPARE(pie.points[18].colour, Rgb(0xFF0000));
        QCOMPARE(pie.points[18].label, u"类18"_s);
    }

    // A row that draws no slice still uses up its colour; a negative figure is drawn by its size and
    // labelled with its sign where the test lets it through.
    void sliceTests()
    {
        const QList<DirectoryValue> rows{{u"A"_s, QVariant::fromValue(*Money::parse(u"10"_s))},
                                         {u"B"_s, QVariant::fromValue(Money())},
                                         {u"C"_s, QVariant::fromValue(*Money::parse(u"-2.5"_s))},
                                         {u"D"_s, QVariant()}};
        // Zero B and null D draw nothing, leaving A and C.
        const ChartSeries notZero = FillDirectoryPie(rows, SliceTest::NotZero);
        QCOMPARE(notZero.points.size(), 2);
        QCOMPARE(notZero.points[0].colour, PiePalette(0));
        QCOMPARE(notZero.points[1].label, u"C"_s);
        // C is the second slice but the third row, so its colour index is 2, not 1.
        QCOMPARE(notZero.points[1].colour, PiePalette(2));
        QCOMPARE(notZero.points[1].value, 2.5);
        QCOMPARE(notZero.points[1].valueText, u"-2.5"_s);

        const ChartSeries positive = FillDirectoryPie(rows, SliceTest::Positive);
        QCOMPARE(positive.points.size(), 1);
        QCOMPARE(positive.points[0].valueText, u"10"_s);
    }
};

// The .moc include below must stay: a Q_OBJECT class declared in a source file gets its
// meta-object code from it.
QUORVEL_TEST(stathelpers, TestStatHelpers)
#include "tst_stathelpers.moc"
