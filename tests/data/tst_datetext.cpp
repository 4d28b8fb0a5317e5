// Dates and times as zero-padded text, so that text order is time order.

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/DateText.h"

#include <QTest>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Checks the conversions between Qt date/time values and fixed-width text, in both directions.
// Writing is compared with literal strings, and reading with literal validity flags and with Qt's
// own parser. The last test sends written values through a database table and reads them back, so
// it relies on both directions and on the database ordering text as time.
class TestDateText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesZeroPadded()
    {
        QCOMPARE(DateText(QDate(2005, 3, 7)), u"2005-03-07"_s);
        QCOMPARE(TimeText(QTime(9, 5, 3)), u"09:05:03"_s);
        QCOMPARE(DateTimeText(QDateTime(QDate(2005, 3, 17), QTime(8, 0, 9))), u"2005-03-17 08:00:09"_s);
        // An invalid date is written as empty text; QString equality treats null and empty alike,
        // so either passes.
        QCOMPARE(DateText(QDate()), QString());
    }

    void readsOnlyTheExactForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("padded") << u"2005-03-07"_s << true;
        QTest::newRow("unpadded") << u"2005-3-7"_s << false;
        QTest::newRow("slashes") << u"2005/03/07"_s << false;
        QTest::newRow("no such day") << u"2005-02-30"_s << false;
        QTest::newRow("with time") << u"2005-03-07 10:00:00"_s << false;
    }

    void readsOnlyTheExactForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(ParseDateText(text).isValid(), valid);
        // Only accepted text can make the round trip, which must give back the same characters.
        if (valid)
            QCOMPARE(DateText(ParseDateText(text)), text);
        QCOMPARE(ParseDateTimeText(u"2005-03-07 10:00:00"_s), QDateTime(QDate(2005, 3, 7), QTime(10, 0)));
        // A one-digit hour would break the ordering: "9:00:00" sorts after "10:00:00" as text.
        QVERIFY(!ParseDateTimeText(u"2005-03-07 9:00:00"_s).isValid());
    }

    // Read by hand for speed, a date text still means what Qt's parser of the form makes of it.
    void readsAsTheFormsParser()
    {
        // Most entries are ten characters long with a single flaw, so a length check alone can't
        // reject them. Two invalid QDates compare equal, so rejection by both parsers counts as
        // agreement.
        for (const QString& text : {u"2004-02-29"_s, u"1900-02-29"_s, u"2005-13-01"_s, u"2005-00-10"_s, u"2005-12-00"_s,
                                    u"0000-01-01"_s, u"9999-12-31"_s, u"2005-03- 7"_s, u"+005-03-07"_s, u"-005-03-07"_s,
                                    u"２００５-03-07"_s, u"2005-03-0７"_s, u"2005_03_07"_s})
            QVERIFY2(ParseDateText(text) == QDate::fromString(text, u"yyyy-MM-dd"_s), qPrintable(text));
    }

    void textOrderIsTimeOrder()
    {
        // All six values differ, so the sorted order is unique and the SQL result can be compared
        // row by row.
        const QList<QDateTime> times{
            {QDate(2005, 3, 17), QTime(9, 0)},  {QDate(2005, 3, 7), QTime(23, 59, 59)},
            {QDate(2005, 12, 1), QTime(0, 0)}, {QDate(2004, 12, 31), QTime(10, 0)},
            {QDate(2005, 3, 17), QTime(10, 0)}, {QDate(2005, 3, 17), QTime(9, 0, 5)},
        };
        QList<QDateTime> byTime = times;
        std::sort(byTime.begin(), byTime.end());

        TestAppDir dir;
        for (const QDateTime& t : times)
            dir.db().exec(u"INSERT INTO 交易 (交易编号, 登记时间, 网上成交时间) VALUES (?, ?, ?)"_s,
                          {DateTimeText(t), DateTimeText(t), DateText(t.date())});
        QSqlQuery q = dir.db().exec(u"SELECT 登记时间 FROM 交易 ORDER BY 登记时间"_s);
        QList<QDateTime> bySql;
        while (q.next())
            bySql << ParseDateTimeText(q.value(0).toString());
        // Four dates fall in the range: 7 March once and 17 March three times. The column holds
        // dates without a time; "2005-03-17 09:00:00" would sort after the upper bound and drop
        // out.
        QCOMPARE(bySql, byTime);
        // A range of days selects by text as well.
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 交易 WHERE 网上成交时间 BETWEEN ? AND ?"_s,
                                 {u"2005-03-07"_s, u"2005-03-17"_s}).toInt(), 4);
    }
};

QUORVEL_TEST(datetext, TestDateText)
#include "tst_datetext.moc"
