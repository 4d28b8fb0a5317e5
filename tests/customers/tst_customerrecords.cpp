// Customer rows: the points conversion, the column limits, the rows registration and the direct sale
// create, the look-up by net name and the blacklist.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerRecords.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerDetails;
using customers::PointsResult;

// Checks the customer functions mostly by what they leave in the database. A test opens a database
// through TestAppDir, puts rows in with plain SQL so that the code under test has no hand in the
// setup, calls the function, and reads the columns back as one text or list. Table-driven tests
// take their cases from the _data slot of the same name. The setup order matters: the points rate
// must be set before a conversion, and the fixed clock must exist before a customer is created,
// because the registration date is taken from it.
Q_DECLARE_METATYPE(customers::PointsResult)

namespace {

// Takes only literals that Money::parse accepts, because the result is dereferenced without a
// test.
Money money(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Has no WHERE and inserts nothing, so it relies on the settings row a new test database already
// holds. After that row is deleted this call would leave the rate missing.
void setRate(Db& db, Money rate) { db.exec(u"UPDATE 基本信息 SET 购物金额 = ?"_s, {rate.toDb()}); }

// Writes the row directly, so the name is stored exactly as given, with no trimming, duplicate
// check or right needed. Columns not listed here keep the defaults of the table.
void addCustomer(Db& db, const QString& netName, Money purchases = {}, Money converted = {}, qint64 points = 0,
                 bool blacklisted = false)
{
    db.exec(u"INSERT INTO 客户 (网名, 积分, 交易额, 已换算金额, 黑名单) VALUES (?, ?, ?, ?, ?)"_s,
            {netName, points, purchases.toDb(), converted.toDb(), blacklisted ? 1 : 0});
}

// The points columns of a customer as "积分/交易额/已换算金额".
QString pointsOf(Db& db, const QString& netName)
{
    // Reads by SQL instead of FindCustomer, so a mistake in the look-up cannot hide one in the
    // conversion.
    QSqlQuery q = db.exec(u"SELECT 积分, 交易额, 已换算金额 FROM 客户 WHERE 网名 = ?"_s, {netName});
    // A missing row gives a text no expected value contains, so the comparison fails with a
    // readable message.
    if (!q.next())
        return u"(none)"_s;
    return u"%1/%2/%3"_s.arg(q.value(0).toLongLong())
        .arg(Money::fromDb(q.value(1)).toString(), Money::fromDb(q.value(2)).toString());
}

// Every column of a customer row, "column=value", NULL for columns nothing wrote.
QStringList wholeRow(Db& db, const QString& netName)
{
    // The column list comes from the schema, so a column added to the table turns up in the
    // comparison and the expected rows must be extended. 流水号 is left out because the database
    // assigns it; createdRows compares it separately.
    QStringList names;
    for (const schema::Column& c : schema::FindTable(u"客户")->columns)
        if (c.name != u"流水号")
            names << c.name;
    // Column names cannot be bound as parameters, so they are joined into the statement; the net
    // name is bound.
    QSqlQuery q = db.exec(u"SELECT %1 FROM 客户 WHERE 网名 = ?"_s.arg(names.join(u", "_s)), {netName});
    QStringList row;
    // No row gives an empty list, which differs from the expected 28 entries.
    if (!q.next())
        return row;
    // NULL and empty text must stay apart here: registration stores 信誉等级 as an empty text while
    // the direct sale leaves it NULL, and toString() alone would show both as empty.
    for (int i = 0; i < names.size(); ++i)
        row << names[i] + u'=' + (q.value(i).isNull() ? u"NULL"_s : q.value(i).toString());
    return row;
}

// A record within all limits that the tests then spoil in one place. The blanks around 网名 and 姓名
// show that creation trims them, and QQ, credit and contact time are filled so that createdRows
// can show they are not stored.
CustomerDetails fullDetails()
{
    CustomerDetails c;
    c.netName = u" buyer01 "_s;
    c.name = u" 张三 "_s;
    c.city = u"杭州"_s;
    c.address = u"文三路1号"_s;
    c.postCode = u"310000"_s;
    c.phone = u"13912345678"_s;
    c.email = u"a@b.cn"_s;
    c.qq = u"12345"_s;
    c.credit = u"三钻"_s;
    c.contactTime = u"晚上"_s;
    c.customerClass = u"批发"_s;
    c.memberLevel = u"金卡"_s;
    return c;
}

// Gives a writable reference into the caller's record, so one test body can set whichever column
// its data row names. The column must be one of the ten listed: for another name value() returns a
// null member pointer, which must not be applied.
QString& field(CustomerDetails& c, const QString& column)
{
    static const QHash<QString, QString CustomerDetails::*> fields{
        {u"网名"_s, &CustomerDetails::netName},       {u"姓名"_s, &CustomerDetails::name},
        {u"城市"_s, &CustomerDetails::city},          {u"地址"_s, &CustomerDetails::address},
        {u"邮编"_s, &CustomerDetails::postCode},      {u"电话号码"_s, &CustomerDetails::phone},
        {u"电子邮件地址"_s, &CustomerDetails::email}, {u"QQ"_s, &CustomerDetails::qq},
        {u"信誉等级"_s, &CustomerDetails::credit},    {u"联系时间"_s, &CustomerDetails::contactTime},
    };
    return c.*fields.value(column);
}

} // namespace

// Qt Test calls each private slot as a test, once per row where a slot with the suffix _data
// exists. Because the class carries Q_OBJECT inside a .cpp, the .moc include at the end of the
// file is needed.
class TestCustomerRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows follow one rule: base = 交易额 + amount - 已换算金额, points = base / rate rounded down,
    // and 已换算金额 grows by points times rate. What is left of the base stays unconverted and counts
    // towards the next sale.
    void convertShoppingPoints_data()
    {
        QTest::addColumn<QString>("rate"); // empty: no settings row
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<PointsResult>("result");
        QTest::addColumn<QString>("after"); // 积分/交易额/已换算金额 of "buyer"
        const auto converted = PointsResult::Converted;
        // The customer starts with 积分 5, 交易额 95, 已换算金额 90.
        QTest::newRow("remainder carried: 95+27-90 = 32 gives 3") << u"10"_s << u"buyer"_s << u"27"_s << converted
                                                                  << u"8/122/120"_s;
        QTest::newRow("direct-sale figures: 31 gives 3") << u"10"_s << u"buyer"_s << u"26"_s << converted
                                                         << u"8/121/120"_s;
        // 95 + 4.99 - 90 = 9.99 stays below the rate of 10, so only 交易额 moves.
        QTest::newRow("below one unit: no points, amount kept") << u"10"_s << u"buyer"_s << u"4.99"_s << converted
                                                                << u"5/99.99/90"_s;
        // 95 + 15 - 90 = 20 gives 2 points and leaves no remainder, so 交易额 and 已换算金额 meet at 110.
        QTest::newRow("exact multiple") << u"10"_s << u"buyer"_s << u"15"_s << converted << u"7/110/110"_s;
        // 95 + 0.01 - 90 = 5.01 holds two steps of 2.5: 积分 goes from 5 to 7 and 已换算金额 from 90 to
        // 95.
        QTest::newRow("fractional rate") << u"2.5"_s << u"buyer"_s << u"0.01"_s << converted << u"7/95.01/95"_s;
        QTest::newRow("net name trimmed, any case") << u"10"_s << u" BUYER "_s << u"27"_s << converted
                                                    << u"8/122/120"_s;
        QTest::newRow("no such customer") << u"10"_s << u"gone"_s << u"27"_s << PointsResult::NoCustomer
                                          << u"5/95/90"_s;
        // Without a usable rate the amount is not added to 交易额 either; the row stays as it was.
        QTest::newRow("rate 0") << u"0"_s << u"buyer"_s << u"27"_s << PointsResult::NoRate << u"5/95/90"_s;
        QTest::newRow("negative rate") << u"-10"_s << u"buyer"_s << u"27"_s << PointsResult::NoRate << u"5/95/90"_s;
        QTest::newRow("no settings row") << QString() << u"buyer"_s << u"27"_s << PointsResult::NoRate
                                         << u"5/95/90"_s;
    }

    void convertShoppingPoints()
    {
        QFETCH(QString, rate);
        QFETCH(QString, customer);
        QFETCH(QString, amount);
        QFETCH(PointsResult, result);
        QFETCH(QString, after);
        TestAppDir dir;
        ScriptedMsg msg;
        Db& db = dir.db();
        // Tests for null, not for empty: the QString() of the last data row is what removes the
        // settings row, while the other rows carry a rate to parse.
        if (rate.isNull())
            db.exec(u"DELETE FROM 基本信息"_s);
        else
            setRate(db, *Money::parse(rate));
        // Two customers with the same figures, so an update that misses its WHERE would show up in
        // the second one.
        addCustomer(db, u"buyer"_s, money("95"), money("90"), 5);
        addCustomer(db, u"other"_s, money("95"), money("90"), 5);

        QCOMPARE(customers::ConvertShoppingPoints(db, customer, *Money::parse(amount)), result);
        QCOMPARE(pointsOf(db, u"buyer"_s), after);
        QCOMPARE(pointsOf(db, u"other"_s), u"5/95/90"_s);
        // Nothing is shown from inside the conversion: NoRate is the caller's to tell, after its commit.
        QCOMPARE(msg.infoTexts(), QStringList{});
    }

    // Repeated conversions on one customer, where each step starts from the figures the step
    // before left, so the order of the calls is part of the test.
    void conversionsAccumulate()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        Db& db = dir.db();
        setRate(db, money("10"));
        addCustomer(db, u"buyer"_s);
        customers::ConvertShoppingPoints(db, u"buyer"_s, money("9"));
        QCOMPARE(pointsOf(db, u"buyer"_s), u"0/9/0"_s);
        // 9 + 6 = 15 gives one point; the 9 that earned nothing in the first call is not lost, and
        // 5 remain unconverted.
        customers::ConvertShoppingPoints(db, u"buyer"_s, money("6"));
        QCOMPARE(pointsOf(db, u"buyer"_s), u"1/15/10"_s);
        // A base below zero (交易额 overwritten with a smaller figure, or a refund) takes points back in
        // whole steps, -105 / 10 down to -11, but never more than the customer holds: one.
        db.exec(u"UPDATE 客户 SET 交易额 = ?, 已换算金额 = ?"_s, {money("5").toDb(), money("120").toDb()});
        customers::ConvertShoppingPoints(db, u"buyer"_s, money("10"));
        // 已换算金额 falls only by what was really taken back, one point of 10, from 120 to 110.
        // Lowering it by the full 11 steps would forgive the customer the rest.
        QCOMPARE(pointsOf(db, u"buyer"_s), u"0/15/110"_s);
        // A refund within what is held: -25 below the base of 0 goes down to -3 points.
        db.exec(u"UPDATE 客户 SET 积分 = 5, 交易额 = ?, 已换算金额 = ?"_s, {money("50").toDb(), money("50").toDb()});
        customers::ConvertShoppingPoints(db, u"buyer"_s, money("-25"));
        // 50 - 25 - 50 = -25 rounds down to -3, so 积分 goes from 5 to 2 and 已换算金额 from 50 to 20,
        // which leaves 5 unconverted.
        QCOMPARE(pointsOf(db, u"buyer"_s), u"2/25/20"_s);
    }

    void conversionJoinsTheCallersTransaction()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        Db& db = dir.db();
        setRate(db, money("10"));
        addCustomer(db, u"buyer"_s);
        {
            // Opened before the conversion and never committed, so leaving the block rolls
            // everything back.
            Transaction sale(db);
            QCOMPARE(customers::ConvertShoppingPoints(db, u"buyer"_s, money("30")), PointsResult::Converted);
            QCOMPARE(pointsOf(db, u"buyer"_s), u"3/30/30"_s);
            // A conversion that committed or rolled back on its own would have ended the sale's
            // transaction by now.
            QVERIFY(db.inTransaction());
            // The sale fails later: the points go with it.
        }
        QCOMPARE(pointsOf(db, u"buyer"_s), u"0/0/0"_s);
    }

    // Limits count GBK bytes, not characters: a Chinese character takes 2 and an ASCII letter 1.
    // Most columns are tried at the last accepted length, one byte beyond it, or both.
    void limits_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("netNameLimit");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString ten = u"网名网名网名网名网名"_s; // 20 GBK bytes
        // The net name alone has two limits, 20 bytes in the customer window and 50 in the direct
        // sale, so each row says which one applies.
        const int window = customers::WindowNetNameLimit;
        const int sale = customers::DirectSaleNetNameLimit;
        QTest::newRow("网名 20 bytes") << u"网名"_s << ten << window << QString();
        QTest::newRow("网名 21 bytes") << u"网名"_s << ten + u"a"_s << window << u"网名太长，请简写！"_s;
        QTest::newRow("网名 21 bytes in the direct sale") << u"网名"_s << ten + u"a"_s << sale << QString();
        // 20 + 20 + 10 = 50 bytes, exactly the limit of the direct sale; the next row adds one
        // letter.
        QTest::newRow("网名 50 bytes in the direct sale") << u"网名"_s << ten + ten + ten.left(5) << sale << QString();
        QTest::newRow("网名 51 bytes in the direct sale") << u"网名"_s << ten + ten + ten.left(5) + u"x"_s << sale
                                                        << u"网名太长，请简写！"_s;
        QTest::newRow("姓名 20") << u"姓名"_s << ten << window << QString();
        // The check measures the text as given: the trailing blank counts as byte 21 although
        // saving would trim it.
        QTest::newRow("姓名 21") << u"姓名"_s << ten + u" "_s << window << u"姓名太长，请简写！"_s;
        // Characters GBK cannot hold count 4 bytes each, so five of them just fit into 20.
        QTest::newRow("姓名 outside GBK: 5 x 4 bytes") << u"姓名"_s << u"😀😀😀😀😀"_s << window << QString();
        QTest::newRow("姓名 outside GBK: 21") << u"姓名"_s << u"😀😀😀😀😀a"_s << window << u"姓名太长，请简写！"_s;
        QTest::newRow("城市 21") << u"城市"_s << ten + u"a"_s << window << u"城市名称太长，请简写！"_s;
        QTest::newRow("地址 100") << u"地址"_s << QString(100, u'x') << window << QString();
        QTest::newRow("地址 101") << u"地址"_s << QString(101, u'x') << window << u"地址太长，请简写！"_s;
        QTest::newRow("邮编 10") << u"邮编"_s << u"3100001234"_s << window << QString();
        QTest::newRow("邮编 11") << u"邮编"_s << u"31000012345"_s << window << u"邮编太长，请简写！"_s;
        QTest::newRow("电子邮件地址 51") << u"电子邮件地址"_s << QString(51, u'm') << window
                                   << u"Email地址太长，请简写！"_s;
        QTest::newRow("信誉等级 21") << u"信誉等级"_s << ten + u"a"_s << window << u"信誉信息太长，请简写！"_s;
        QTest::newRow("电话号码 50") << u"电话号码"_s << QString(50, u'1') << window << QString();
        QTest::newRow("电话号码 51") << u"电话号码"_s << QString(51, u'1') << window << u"电话信息太长，请简写！"_s;
        QTest::newRow("QQ 51") << u"QQ"_s << QString(51, u'1') << window << u"QQ/MSN号码太长，请简写！"_s;
        QTest::newRow("联系时间 has no limit") << u"联系时间"_s << QString(300, u'x') << window << QString();
    }

    // Asks both checks the same question, the one over the whole record and the one for a single
    // column, so that the two cannot drift apart.
    void limits()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(int, netNameLimit);
        QFETCH(QString, message);
        CustomerDetails c = fullDetails();
        // The rest of the record is valid, so a violation can only come from this column.
        field(c, column) = text;
        const auto violation = customers::CheckCustomerLimits(c, netNameLimit);
        const auto single = customers::CheckCustomerField(column, text, netNameLimit);
        QCOMPARE(violation.has_value(), !message.isEmpty());
        QCOMPARE(single.has_value(), !message.isEmpty());
        // Testing one result is enough: the two comparisons above have already ended the test if
        // only one of them held a violation.
        if (violation) {
            QCOMPARE(violation->column, column);
            QCOMPARE(violation->message, message);
            QCOMPARE(single->message, message);
        }
    }

    void firstViolationInTheWindowsOrder()
    {
        // Three columns are too long and 城市 is set neither first nor last, so the result depends
        // on the order of the checks and not on that of the assignments.
        CustomerDetails c = fullDetails();
        c.qq = QString(60, u'1');
        c.city = QString(30, u'c');
        c.phone = QString(60, u'1');
        const auto v = customers::CheckCustomerLimits(c);
        QVERIFY(v);
        QCOMPARE(v->column, u"城市"_s);
        // Reports the limit that was broken, 20, not the 30 bytes that were given.
        QCOMPARE(v->limit, 20);
    }

    // The entries stand in the order of the schema's columns, because wholeRow builds its list in
    // that order and the lists are compared position by position.
    void createdRows_data()
    {
        QTest::addColumn<bool>("directSale");
        QTest::addColumn<QStringList>("row");
        // Registration writes credit and contact time empty whatever is given; neither writes QQ.
        QTest::newRow("registration") << false << QStringList{
            u"网名=buyer01"_s, u"姓名=张三"_s, u"助记码=ZS"_s, u"城市=杭州"_s, u"地址=文三路1号"_s,
            u"邮编=310000"_s, u"电话号码=13912345678"_s, u"电子邮件地址=a@b.cn"_s, u"QQ=NULL"_s,
            u"信誉等级="_s, u"联系时间="_s, u"登记时间=2005-03-17"_s, u"附注=NULL"_s, u"类别=批发"_s,
            u"会员等级=金卡"_s, u"会员编号="_s, u"风格=NULL"_s, u"购买力=NULL"_s, u"价格敏感度=NULL"_s,
            u"客户印象=NULL"_s, u"黑名单=0"_s, u"flag=0"_s, u"积分=0"_s, u"交易额=0"_s, u"已换算金额=0"_s,
            u"交易次数=0"_s, u"毛利=0"_s, u"排行=0"_s};
        // The direct sale also leaves 城市, 会员等级 and 会员编号 NULL, although the record passed in has a
        // city and a level.
        QTest::newRow("direct sale") << true << QStringList{
            u"网名=buyer01"_s, u"姓名=张三"_s, u"助记码=ZS"_s, u"城市=NULL"_s, u"地址=文三路1号"_s,
            u"邮编=310000"_s, u"电话号码=13912345678"_s, u"电子邮件地址=a@b.cn"_s, u"QQ=NULL"_s,
            u"信誉等级=NULL"_s, u"联系时间=NULL"_s, u"登记时间=2005-03-17"_s, u"附注=NULL"_s, u"类别=批发"_s,
            u"会员等级=NULL"_s, u"会员编号=NULL"_s, u"风格=NULL"_s, u"购买力=NULL"_s, u"价格敏感度=NULL"_s,
            u"客户印象=NULL"_s, u"黑名单=0"_s, u"flag=0"_s, u"积分=0"_s, u"交易额=0"_s, u"已换算金额=0"_s,
            u"交易次数=0"_s, u"毛利=0"_s, u"排行=0"_s};
    }

    void createdRows()
    {
        QFETCH(bool, directSale);
        QFETCH(QStringList, row);
        TestAppDir dir;
        // One second before midnight: 登记时间 must hold the date alone, 2005-03-17, without a time.
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(23, 59, 59)));
        // Grants just the one right its path asks for, which shows that no second right is needed.
        const Session session{.rights = directSale ? rights::DirectSale : rights::OrderEntry};
        Db& db = dir.db();
        const qint64 serial = directSale ? customers::AddDirectSaleCustomer(db, session, fullDetails())
                                         : customers::AddRegisteredCustomer(db, session, fullDetails());
        QCOMPARE(wholeRow(db, u"buyer01"_s), row);
        // The returned serial must be that of the new row; the query needs no WHERE because the
        // table holds this one customer, as the next line confirms.
        QCOMPARE(db.scalar(u"SELECT 流水号 FROM 客户"_s).toLongLong(), serial);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户"_s).toInt(), 1);
    }

    // Cases in which neither way of creating a customer may add a row. Names are compared after
    // cleaning, so many spellings of a blank lead to the same stored name.
    void creationRefusals_data()
    {
        QTest::addColumn<bool>("directSale");
        QTest::addColumn<QString>("netName");
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<QString>("message");
        const quint32 all = AllRights;
        QTest::newRow("registration: name taken in another case") << false << u"OLD"_s << all
                                                                  << u"网名重复，请重新输入！"_s;
        QTest::newRow("direct sale: name taken, blanks around") << true << u" old "_s << all
                                                               << u"网名重复，请重新输入！"_s;
        // A space pasted from a web page or typed in full-width mode is the blank of the name already there.
        QTest::newRow("registration: no-break space") << false << u"Li\u00A0Wei"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("registration: narrow no-break space") << false << u"张\u202F三"_s << all
                                                             << u"网名重复，请重新输入！"_s;
        QTest::newRow("direct sale: ideographic space") << true << u"张\u3000三"_s << all << u"网名重复，请重新输入！"_s;
        // Tabs and line breaks of cells copied from a sheet or lines of a page are one blank each.
        QTest::newRow("registration: tab") << false << u"Li\tWei"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("direct sale: line feed") << true << u"Li\nWei"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("registration: CR LF") << false << u"张\r\n三"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("direct sale: CR") << true << u"张\r三"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("registration: vertical tab")
            << false << u"Li\vWei"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("direct sale: next line") << true << u"张\u0085三"_s << all << u"网名重复，请重新输入！"_s;
        QTest::newRow("registration: empty name") << false << u"  "_s << all << u"网名不能为空！"_s;
        // After cleaning nothing is left of the name, so it is refused as empty and not looked up
        // as a duplicate.
        QTest::newRow("direct sale: only tabs and breaks") << true << u"\t\r\n\f\u2028"_s << all << u"网名不能为空！"_s;
        // The session holds the right of the other path, so one right does not stand in for the
        // other; the name itself is free.
        QTest::newRow("registration: no right") << false << u"new"_s << quint32(rights::DirectSale)
                                                << u"您没有此项操作权限！"_s;
        QTest::newRow("direct sale: no right") << true << u"new"_s << quint32(rights::OrderEntry)
                                               << u"您没有此项操作权限！"_s;
    }

    void creationRefusals()
    {
        QFETCH(bool, directSale);
        QFETCH(QString, netName);
        QFETCH(quint32, rights);
        QFETCH(QString, message);
        TestAppDir dir;
        Db& db = dir.db();
        // The names the data rows collide with; their number is the 3 expected after the refusal.
        for (const QString& name : {u"old"_s, u"Li Wei"_s, u"张 三"_s})
            addCustomer(db, name);
        const Session session{.rights = rights};
        CustomerDetails c = fullDetails();
        c.netName = netName;
        try {
            directSale ? customers::AddDirectSaleCustomer(db, session, c)
                       : customers::AddRegisteredCustomer(db, session, c);
            QFAIL("the customer was created");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户"_s).toInt(), 3);
        // The exception must not leave a transaction open, or later writes on this connection
        // would join it.
        QVERIFY(!db.inTransaction());
    }

    void lookUpAndBlacklist()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // The apostrophe checks that a name reaches the query as data and does not end a quoted
        // text.
        addCustomer(db, u"O'Brien"_s, money("12.5"), {}, 3, true);
        addCustomer(db, u"plain"_s);
        db.exec(u"UPDATE 客户 SET 姓名 = '王五', 会员等级 = '金卡', 电话号码 = '0571-1' WHERE 网名 = 'plain'"_s);

        const auto found = customers::FindCustomer(db, u" o'brien "_s);
        QVERIFY(found);
        // The look-up ignores case and outer blanks, but hands back the name as it is stored, not
        // as it was typed.
        QCOMPARE(found->details.netName, u"O'Brien"_s);
        QVERIFY(found->blacklisted);
        QCOMPARE(found->points, 3);
        QCOMPARE(found->purchases, money("12.5"));
        const auto plain = customers::FindCustomer(db, u"PLAIN"_s);
        QVERIFY(plain);
        QCOMPARE(plain->details.name, u"王五"_s);
        QCOMPARE(plain->details.memberLevel, u"金卡"_s);
        QCOMPARE(plain->details.phone, u"0571-1"_s);
        // Quotes and OR are part of the name searched for, so no row matches.
        QVERIFY(!customers::FindCustomer(db, u"O'Brien' OR '1'='1"_s));

        QVERIFY(customers::IsBlacklisted(db, u"o'brien"_s));
        QVERIFY(!customers::IsBlacklisted(db, u"plain"_s));
        // An unknown buyer counts as not blacklisted, so a sale to a new name raises no question.
        QVERIFY(!customers::IsBlacklisted(db, u"nobody"_s));
        QCOMPARE(customers::BlacklistQuestion, u"该用户是黑名单用户，是否继续交易？"_s);
    }
};

QUORVEL_TEST(customerrecords, TestCustomerRecords)
#include "tst_customerrecords.moc"
