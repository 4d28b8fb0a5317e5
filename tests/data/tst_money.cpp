// Money: exact four-place values, halves to even, the general text form.

#include "TestRegistry.h"

#include "data/Money.h"

#include <QTest>

#include <functional>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// Pins down how Money turns text, doubles and database values into a count of ten-thousandths, and
// how it calculates and prints from that count. The parse and text tests are driven by rows and
// also read the printed form back, so parsing and printing must stay inverse to each other. Typed
// text has a limit far below what the 64-bit count can hold. The later tests therefore build
// extreme values with fromRaw and expect MoneyOverflow where a result leaves the type.
class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<bool>("tooLarge");
        // The raw column counts ten-thousandths, so 10.5 becomes 10.5 × 10000 = 105000.
        QTest::newRow("decimal") << u"10.5"_s << true << qint64(105000) << false;
        QTest::newRow("negative whole") << u"-3"_s << true << qint64(-30000) << false;
        QTest::newRow("blanks around") << u" 7 "_s << true << qint64(70000) << false;
        QTest::newRow("leading point") << u".25"_s << true << qint64(2500) << false;
        // This is exactly half a raw unit, between 0 and 1, and goes to the even 0. The next two
        // rows are 1.5 and 2.5 units, and both end at 2.
        QTest::newRow("half to even, down") << u"0.00005"_s << true << qint64(0) << false;
        QTest::newRow("half to even, up") << u"0.00015"_s << true << qint64(2) << false;
        QTest::newRow("half to even, stays") << u"0.00025"_s << true << qint64(2) << false;
        // At 2.51 units this is past the tie, so digits after the fifth place must still count: a
        // parser that stopped there would see 2.5 and give 2.
        QTest::newRow("over half rounds up") << u"0.000251"_s << true << qint64(3) << false;
        QTest::newRow("negative half to even") << u"-0.00015"_s << true << qint64(-2) << false;
        QTest::newRow("five places") << u"1.23456"_s << true << qint64(12346) << false;
        QTest::newRow("exponent") << u"1e3"_s << true << qint64(10000000) << false;
        QTest::newRow("negative exponent") << u"25E-2"_s << true << qint64(2500) << false;
        QTest::newRow("letters") << u"abc"_s << false << qint64(0) << false;
        // Empty text is no number; it must not pass as zero.
        QTest::newRow("empty") << QString() << false << qint64(0) << false;
        QTest::newRow("two points") << u"1.2.3"_s << false << qint64(0) << false;
        QTest::newRow("trailing letters") << u"12元"_s << false << qint64(0) << false;
        QTest::newRow("too large") << u"12345678901234567890"_s << false << qint64(0) << true;
        QTest::newRow("the limit") << u"99999999.9999"_s << true << Money::MaxTypedRaw << false;
        QTest::newRow("negative limit") << u"-99999999.9999"_s << true << -Money::MaxTypedRaw << false;
        QTest::newRow("above the limit") << u"100000000"_s << false << qint64(0) << true;
        // The limit holds for the rounded value: rounding up may not carry a number past it.
        QTest::newRow("rounds up past the limit") << u"99999999.99995"_s << false << qint64(0) << true;
        // The first 18 digits are all nines, so the rounding carries into a nineteenth. The result
        // must be reported as too large, not as malformed text.
        QTest::newRow("rounds up past 18 digits") << u"99999999999999.99995"_s << false << qint64(0) << true;
        QTest::newRow("huge exponent") << u"1e500"_s << false << qint64(0) << true;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, raw);
        QFETCH(bool, tooLarge);
        // Starts as true so that a parse which leaves the flag untouched fails on the rows
        // expecting false.
        bool refusedAsTooLarge = true;
        const std::optional<Money> m = Money::parse(text, &refusedAsTooLarge);
        QCOMPARE(m.has_value(), valid);
        // Invalid rows hold only a filler 0 in raw, and there is no value to dereference for them.
        if (valid) {
            QCOMPARE(m->raw(), raw);
            QCOMPARE(Money::parse(m->toString())->raw(), raw); // its own text reads back
        }
        QCOMPARE(refusedAsTooLarge, tooLarge); // told apart from "no number"
    }

    void text_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("fixed2");
        QTest::newRow("zero") << qint64(0) << u"0"_s << u"0.00"_s;
        QTest::newRow("one place") << qint64(105000) << u"10.5"_s << u"10.50"_s;
        QTest::newRow("whole negative") << qint64(-30000) << u"-3"_s << u"-3.00"_s;
        QTest::newRow("smallest") << qint64(1) << u"0.0001"_s << u"0.00"_s;
        // A negative amount that rounds to zero loses its minus sign: "0.00", not "-0.00".
        QTest::newRow("small negative") << qint64(-5) << u"-0.0005"_s << u"0.00"_s;
        // 1250 raw is 12.5 cents and goes to the even 12; 1350 is 13.5 cents and goes to 14.
        QTest::newRow("half cent to even, down") << qint64(1250) << u"0.125"_s << u"0.12"_s;
        QTest::newRow("half cent to even, up") << qint64(1350) << u"0.135"_s << u"0.14"_s;
        QTest::newRow("negative half cent") << qint64(-1250) << u"-0.125"_s << u"-0.12"_s;
        QTest::newRow("the limit") << Money::MaxTypedRaw << u"99999999.9999"_s << u"100000000.00"_s;
    }

    void text()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, general);
        QFETCH(QString, fixed2);
        const Money m = Money::fromRaw(raw);
        QCOMPARE(m.toString(), general);
        QCOMPARE(m.toFixed(2), fixed2);
        // Rows must stay within MaxTypedRaw, because parse refuses larger text and the result is
        // dereferenced unchecked.
        QCOMPARE(Money::parse(general)->raw(), raw); // the general form reads back exactly
    }

    void arithmetic()
    {
        // price × quantity × discount, as a goods line computes it
        QCOMPARE(Money::parse(u"10.5")->times(3).times(*Money::parse(u"0.85")).toString(), u"26.775"_s);
        // The product is rounded to a whole raw unit at once: 16666.5 goes to the even 16666, and
        // 16667.5 in the next line to 16668.
        QCOMPARE(Money::parse(u"3.3333")->times(*Money::parse(u"0.5")).raw(), qint64(16666)); // 1.66665
        QCOMPARE(Money::parse(u"3.3335")->times(*Money::parse(u"0.5")).raw(), qint64(16668)); // 1.66675
        QCOMPARE(Money::parse(u"-3.3335")->times(*Money::parse(u"0.5")).raw(), qint64(-16668));
        // sums stay exact where doubles drift
        Money sum;
        for (int i = 0; i < 10; ++i)
            sum += *Money::parse(u"0.1");
        QCOMPARE(sum, Money::fromUnits(1));
        QCOMPARE(Money::fromDouble(0.1 + 0.2).toString(), u"0.3"_s);
        // A double cannot hold 2.00005 exactly, yet the tie is settled as for the decimal: 20000.5
        // gives 20000, and 20001.5 gives 20002.
        QCOMPARE(Money::fromDouble(2.00005).raw(), qint64(20000));
        QCOMPARE(Money::fromDouble(2.00015).raw(), qint64(20002));
        QCOMPARE(Money::parse(u"2.5")->rounded(0).toString(), u"2"_s);
        QCOMPARE(Money::parse(u"3.5")->rounded(0).toString(), u"4"_s);
        QVERIFY(Money::fromRaw(1) > Money());
    }

    // A stored value of any size is shown; only typed numbers are limited.
    void extremeValuesAsText()
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QCOMPARE(Money::fromRaw(max).toString(), u"922337203685477.5807"_s);
        QCOMPARE(Money::fromRaw(max).toFixed(2), u"922337203685477.58"_s);
        // Only the text can hold this result. The same rounding through rounded(0) has to return a
        // Money, so overflowIsAnError expects it to throw.
        QCOMPARE(Money::fromRaw(max).toFixed(0), u"922337203685478"_s); // rounds up beyond the type
        // The lowest qint64 has no positive counterpart, so printing it cannot rely on simply
        // negating the raw value.
        QCOMPARE(Money::fromRaw(min).toString(), u"-922337203685477.5808"_s);
        QCOMPARE(Money::fromRaw(min).toFixed(0), u"-922337203685478"_s);
    }

    // An overflow is an error with the operator's message, never a wrapped value.
    void overflowIsAnError_data()
    {
        // The number is an index into the ops array in overflowIsAnError, so rows and lambdas must
        // keep the same order.
        QTest::addColumn<int>("operation");
        QTest::newRow("sum") << 0;
        QTest::newRow("difference") << 1;
        QTest::newRow("negation") << 2;
        QTest::newRow("times a count") << 3;
        QTest::newRow("times a factor") << 4;
        QTest::newRow("rounded") << 5;
        QTest::newRow("whole units") << 6;
        QTest::newRow("running sum") << 7;
    }

    void overflowIsAnError()
    {
        QFETCH(int, operation);
        const Money max = Money::fromRaw(std::numeric_limits<qint64>::max());
        const Money min = Money::fromRaw(std::numeric_limits<qint64>::min());
        // The operations are wrapped in lambdas so that each one runs, and throws, inside the try
        // block below.
        const std::function<void()> ops[] = {
            [&] { (void)(max + Money::fromRaw(1)); },
            [&] { (void)(min - Money::fromRaw(1)); },
            [&] { (void)(-min); },
            [&] { (void)max.times(2); },
            [&] { (void)max.times(Money::fromUnits(2)); },
            [&] { (void)max.rounded(0); },
            [&] { (void)Money::fromUnits(std::numeric_limits<qint64>::max() / 1000); },
            [&] {
                Money sum;
                // Nine lines total 8999999999999999991, which still fits below
                // 9223372036854775807; the tenth addition passes it and must throw.
                for (int i = 0; i < 10; ++i)
                    sum += Money::fromRaw(999999999999999999); // ten lines of 99 999 999 999 999.9999
            },
        };
        try {
            ops[operation]();
            QFAIL("no overflow reported");
        } catch (const MoneyOverflow& e) {
            QCOMPARE(e.message(), u"金额太大，无法计算！"_s);
        }
        // Just inside the type it still computes.
        QCOMPARE((max - Money::fromRaw(1) + Money::fromRaw(1)), max);
        // One above the minimum is exactly the negative of the maximum, so this negation fits
        // while that of min itself does not.
        QCOMPARE(-(min + Money::fromRaw(1)), max);
    }

    void databaseValues()
    {
        // An invalid QVariant, holding no value, reads as zero.
        QCOMPARE(Money::fromDb(QVariant()), Money());
        // The stored integer is the raw count, not whole units: 105000 means 10.5.
        QCOMPARE(Money::fromDb(QVariant::fromValue<qint64>(105000)).toString(), u"10.5"_s);
        QCOMPARE(Money::fromDb(Money::fromRaw(-7).toDb()).raw(), qint64(-7));
    }
};

QUORVEL_TEST(money, TestMoney)
#include "tst_money.moc"
