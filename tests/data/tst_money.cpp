// Money: exact four-place values, halves to even, the general text form.

#include "TestRegistry.h"

#include "data/Money.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("decimal") << u"10.5"_s << true << qint64(105000);
        QTest::newRow("negative whole") << u"-3"_s << true << qint64(-30000);
        QTest::newRow("blanks around") << u" 7 "_s << true << qint64(70000);
        QTest::newRow("leading point") << u".25"_s << true << qint64(2500);
        QTest::newRow("half to even, down") << u"0.00005"_s << true << qint64(0);
        QTest::newRow("half to even, up") << u"0.00015"_s << true << qint64(2);
        QTest::newRow("half to even, stays") << u"0.00025"_s << true << qint64(2);
        QTest::newRow("over half rounds up") << u"0.000251"_s << true << qint64(3);
        QTest::newRow("negative half to even") << u"-0.00015"_s << true << qint64(-2);
        QTest::newRow("five places") << u"1.23456"_s << true << qint64(12346);
        QTest::newRow("exponent") << u"1e3"_s << true << qint64(10000000);
        QTest::newRow("negative exponent") << u"25E-2"_s << true << qint64(2500);
        QTest::newRow("letters") << u"abc"_s << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("two points") << u"1.2.3"_s << false << qint64(0);
        QTest::newRow("trailing letters") << u"12元"_s << false << qint64(0);
        QTest::newRow("too large") << u"12345678901234567890"_s << false << qint64(0);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, raw);
        const std::optional<Money> m = Money::parse(text);
        QCOMPARE(m.has_value(), valid);
        if (valid)
            QCOMPARE(m->raw(), raw);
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
        QTest::newRow("small negative") << qint64(-5) << u"-0.0005"_s << u"0.00"_s;
        QTest::newRow("half cent to even, down") << qint64(1250) << u"0.125"_s << u"0.12"_s;
        QTest::newRow("half cent to even, up") << qint64(1350) << u"0.135"_s << u"0.14"_s;
        QTest::newRow("negative half cent") << qint64(-1250) << u"-0.125"_s << u"-0.12"_s;
        QTest::newRow("large") << qint64(123456789012340000) << u"12345678901234"_s << u"12345678901234.00"_s;
    }

    void text()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, general);
        QFETCH(QString, fixed2);
        const Money m = Money::fromRaw(raw);
        QCOMPARE(m.toString(), general);
        QCOMPARE(m.toFixed(2), fixed2);
        QCOMPARE(Money::parse(general)->raw(), raw); // the general form reads back exactly
    }

    void arithmetic()
    {
        // price × quantity × discount, as a goods line computes it
        QCOMPARE(Money::parse(u"10.5")->times(3).times(*Money::parse(u"0.85")).toString(), u"26.775"_s);
        QCOMPARE(Money::parse(u"3.3333")->times(*Money::parse(u"0.5")).raw(), qint64(16666)); // 1.66665
        QCOMPARE(Money::parse(u"3.3335")->times(*Money::parse(u"0.5")).raw(), qint64(16668)); // 1.66675
        QCOMPARE(Money::parse(u"-3.3335")->times(*Money::parse(u"0.5")).raw(), qint64(-16668));
        // sums stay exact where doubles drift
        Money sum;
        for (int i = 0; i < 10; ++i)
            sum += *Money::parse(u"0.1");
        QCOMPARE(sum, Money::fromUnits(1));
        QCOMPARE(Money::fromDouble(0.1 + 0.2).toString(), u"0.3"_s);
        QCOMPARE(Money::fromDouble(2.00005).raw(), qint64(20000));
        QCOMPARE(Money::fromDouble(2.00015).raw(), qint64(20002));
        QCOMPARE(Money::parse(u"2.5")->rounded(0).toString(), u"2"_s);
        QCOMPARE(Money::parse(u"3.5")->rounded(0).toString(), u"4"_s);
        QVERIFY(Money::fromRaw(1) > Money());
    }

    void databaseValues()
    {
        QCOMPARE(Money::fromDb(QVariant()), Money());
        QCOMPARE(Money::fromDb(QVariant::fromValue<qint64>(105000)).toString(), u"10.5"_s);
        QCOMPARE(Money::fromDb(Money::fromRaw(-7).toDb()).raw(), qint64(-7));
    }
};

QUORVEL_TEST(money, TestMoney)
#include "tst_money.moc"
