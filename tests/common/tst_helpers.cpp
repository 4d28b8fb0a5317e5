// Mnemonic codes, document numbers, mobile numbers, the general number form and the settings row.

#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Helpers.h"
#include "common/NumberText.h"
#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks the shop's small helpers, mostly through tables of inputs and expected texts. The number
// and settings tests work on a fresh database, and the number tests also fix the clock at 17 March
// 2005, since the date is part of each number. The other helpers are called with plain values and
// need no set-up.
class TestHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pinyinInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two characters") << u"张三"_s << u"ZS"_s;
        QTest::newRow("three characters") << u"王小明"_s << u"WXM"_s;
        QTest::newRow("O") << u"欧阳"_s << u"OY"_s;
        QTest::newRow("ascii dropped") << u"ABC手机"_s << u"SJ"_s;
        QTest::newRow("ascii only") << u"Nokia 8210"_s << QString();
        QTest::newRow("second level gives nothing") << u"亍"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("first and last of the first level") << u"啊座"_s << u"AZ"_s;
        // GB2312 sorts its first-level characters by pinyin, so each initial covers one run of
        // codes. 澳 ends the run of A, 芭 begins and 怖 ends that of B, and 擦 begins that of C.
        QTest::newRow("range edges") << u"澳芭怖擦"_s << u"ABBC"_s;
        // Only 三 is a first-level character here; the traditional 張, the comma and the emoji add
        // nothing.
        QTest::newRow("outside GB2312 and symbols") << u"張，三😀"_s << u"S"_s;
    }

    void pinyinInitials()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(PinyinInitials(text), initials);
    }

    void documentNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        const int order = int(DocumentKind::PurchaseOrder);
        QTest::newRow("next after two") << order << QStringList{u"CG050317-1"_s, u"CG050317-2"_s} << u"CG050317-3"_s;
        // The lowest free number is drawn, not the highest plus one: with 2 and 3 taken, 1 comes
        // next.
        QTest::newRow("gap used again") << order << QStringList{u"CG050317-2"_s, u"CG050317-3"_s} << u"CG050317-1"_s;
        QTest::newRow("yesterday's do not count") << order << QStringList{u"CG050316-1"_s} << u"CG050317-1"_s;
        // Guards against comparing the endings as text, where "9" sorts after "10" and the next
        // number would be 10 again.
        QTest::newRow("past ten") << order
            << QStringList{u"CG050317-1"_s, u"CG050317-2"_s, u"CG050317-3"_s, u"CG050317-4"_s, u"CG050317-5"_s,
                           u"CG050317-6"_s, u"CG050317-7"_s, u"CG050317-8"_s, u"CG050317-9"_s, u"CG050317-10"_s}
            << u"CG050317-11"_s;
        const int trade = int(DocumentKind::Trade);
        QTest::newRow("trade") << trade << QStringList{u"JY-050317-1"_s} << u"JY-050317-2"_s;
        QTest::newRow("case does not matter") << trade << QStringList{u"jy-050317-1"_s} << u"JY-050317-2"_s;
        // "01" does not occupy 1, because the whole text is compared and not the value of its
        // ending.
        QTest::newRow("leading zero is another number") << trade << QStringList{u"JY-050317-01"_s} << u"JY-050317-1"_s;
        QTest::newRow("direct sale beside trades") << int(DocumentKind::DirectSale)
            << QStringList{u"JY-050317-1"_s} << u"sc-050317-1"_s;
        QTest::newRow("stock-in beside purchase receipts") << int(DocumentKind::StockIn)
            << QStringList{u"RK050317-1"_s} << u"rk-050317-1"_s;
        // The two prefixes differ by a dash as well as by case, so the stock-in number beside it
        // does not count; RK050317-1 alone pushes the result to 2.
        QTest::newRow("purchase receipt") << int(DocumentKind::PurchaseReceipt)
            << QStringList{u"rk-050317-1"_s, u"RK050317-1"_s} << u"RK050317-2"_s;
        QTest::newRow("stock-out") << int(DocumentKind::StockOut) << QStringList{} << u"ck-050317-1"_s;
        QTest::newRow("stocktaking") << int(DocumentKind::Stocktaking) << QStringList{u"pd-050317-1"_s} << u"pd-050317-2"_s;
        QTest::newRow("customer") << int(DocumentKind::Customer) << QStringList{u"KH050317-1"_s} << u"KH050317-2"_s;
        // In an SQL LIKE pattern an underscore matches any single character, so matching stored
        // numbers must not confuse it with the dash.
        QTest::newRow("underscore is not a wildcard") << order << QStringList{u"CG050317_1"_s} << u"CG050317-1"_s;
    }

    void documentNumbers()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        Transaction tx(dir.db()); // numbers are drawn inside the writing transaction
        // Table and column differ by kind and are written into the statement, while the number
        // itself is bound as a parameter.
        const DocumentNumbering n = NumberingOf(DocumentKind(kind));
        for (const QString& number : existing)
            dir.db().exec(u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(n.table, n.column), {number});
        QCOMPARE(NewDocumentNumber(dir.db(), DocumentKind(kind)), expected);
    }

    void billNumberKinds()
    {
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        Transaction tx(dir.db());
        QCOMPARE(NewBillNumber(dir.db(), BillKind::Customer), u"KH050317-1"_s);
        QCOMPARE(NewBillNumber(dir.db(), BillKind::PurchaseReceipt), u"RK050317-1"_s);
        QCOMPARE(NewBillNumber(dir.db(), BillKind::PurchaseOrder), u"CG050317-1"_s);
        // A value outside the enumeration has to end in an AppError, not in a number of some other
        // kind.
        QVERIFY_THROWS_EXCEPTION(AppError, NewBillNumber(dir.db(), static_cast<BillKind>(-1)));
        // A deleted number is drawn again.
        dir.db().exec(u"INSERT INTO 采购单 (单据编号) VALUES ('CG050317-1')"_s);
        QCOMPARE(NewBillNumber(dir.db(), BillKind::PurchaseOrder), u"CG050317-2"_s);
        dir.db().exec(u"DELETE FROM 采购单"_s);
        QCOMPARE(NewBillNumber(dir.db(), BillKind::PurchaseOrder), u"CG050317-1"_s);
    }

    // 基本信息 holds one row at most (the schema refuses a second); without one every switch is off and every value empty.
    void settingsRow()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const QStringList columns{u"允许负库存"_s, u"购物金额"_s, u"姓名"_s};
        // An UPDATE is enough because a fresh database already holds the settings row; the
        // comparison below would fail without it.
        db.exec(u"UPDATE 基本信息 SET 允许负库存 = 1, 购物金额 = 20000, 姓名 = '茶叶小铺'"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(u"INSERT INTO 基本信息 (标志, 允许负库存, 购物金额, 姓名) VALUES ('OK', 0, 0, '别家')"_s));
        // The values come back in the order in which the columns were asked for.
        QCOMPARE(ReadSettings(db, columns), (QVariantList{1, 20000, u"茶叶小铺"_s}));
        QVERIFY(SettingOn(db, u"允许负库存"_s));
        QVERIFY(!SettingOn(db, u"入库记帐"_s));

        db.exec(u"DELETE FROM 基本信息"_s);
        const QVariantList none = ReadSettings(db, columns);
        // Without a row the list keeps one null value per column asked for, so a caller can still
        // read it by position.
        QCOMPARE(none.size(), 3);
        for (const QVariant& v : none)
            QVERIFY(v.isNull());
        QVERIFY(!SettingOn(db, u"允许负库存"_s));

        // A name is written into the statement, so only the schema's columns pass.
        QVERIFY_THROWS_EXCEPTION(DbError, ReadSettings(db, {u"姓名 FROM 用户管理 --"_s}));
    }

    void mobileNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("mobile");
        QTest::newRow("fixed line only") << u"0571-88886666"_s << QString();
        QTest::newRow("after a label") << u"电话13912345678"_s << u"13912345678"_s;
        QTest::newRow("just the number") << u"13912345678"_s << u"13912345678"_s;
        QTest::newRow("newer prefixes") << u"手机：18612345678"_s << u"18612345678"_s;
        QTest::newRow("nineteen") << u"tel 19912345678"_s << u"19912345678"_s;
        QTest::newRow("ten characters") << u"1391234567"_s << QString();
        QTest::newRow("fewer than eleven remain") << u"电话：139123456"_s << QString();
        QTest::newRow("fixed line before mobile") << u"010-12345678 13812345678"_s << u"13812345678"_s;
        // The result is eleven characters from the first "13", whatever they are: the eight digits
        // 13572468, the space and the next "13". The real mobile number after them is not reached.
        QTest::newRow("first match counts") << u"0571-13572468 13912345678"_s << u"13572468 13"_s;
        // Long enough, but a 1 followed by 2 does not begin a mobile number.
        QTest::newRow("one-two is no mobile") << u"12345678901x"_s << QString();
    }

    void mobileNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, mobile);
        QCOMPARE(ExtractMobileNumber(text), mobile);
    }

    void generalNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 3.0 << u"3"_s;
        QTest::newRow("decimal") << 10.5 << u"10.5"_s;
        QTest::newRow("negative") << -2.25 << u"-2.25"_s;
        // The sum is stored as 0.30000000000000004; with fifteen significant digits it reads 0.3.
        QTest::newRow("binary noise hidden") << 0.1 + 0.2 << u"0.3"_s;
        QTest::newRow("fifteen digits") << 123456789012345.0 << u"123456789012345"_s;
        // One digit more than the row above, and the form changes to an exponent, written without
        // a plus sign or padding zeros.
        QTest::newRow("large") << 1e15 << u"1E15"_s;
        // Small values change form between this row and the next: 0.00001 takes an exponent,
        // 0.0001 is still written out.
        QTest::newRow("tiny") << 0.00001 << u"1E-5"_s;
        QTest::newRow("small") << 0.0001 << u"0.0001"_s;
        QTest::newRow("negative zero") << -0.0 << u"0"_s;
        QTest::newRow("no thousands separator") << 1234567.0 << u"1234567"_s;
    }

    void generalNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatGeneral(value), text);
    }
};

QUORVEL_TEST(helpers, TestHelpers)
#include "tst_helpers.moc"
