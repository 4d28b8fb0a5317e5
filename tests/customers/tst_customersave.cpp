// Saving a customer from the record editor or the new-customer entry: the checks in order with their
// messages and fields, what a save writes, and the directory's writes to one row.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "customers/CustomerEditing.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerField;
using customers::CustomerRecord;

// Runs the customer save and the smaller row writes against a ShopFixture and judges them by the
// difference between two snapshots. A refusal must carry the right message and field and leave no
// difference; a success must show exactly the expected changes. prepare gives the tests that call
// it two customers, whose serials 1 and 2 follow from the order of insertion, and one entry in
// each directory. Snapshots are taken after the setup, since rows inserted later would count as
// changes.
Q_DECLARE_METATYPE(customers::CustomerField)

namespace {

// The serial is left at its default, which SaveCustomer takes as a new customer; the other texts
// are empty.
CustomerRecord record(const QString& netName)
{
    CustomerRecord r;
    r.details.netName = netName;
    return r;
}

} // namespace

// prepare stands outside the private slots on purpose: Qt Test would otherwise try to run it as a
// test.
class TestCustomerSave : public QObject {
    Q_OBJECT

    void prepare(ShopFixture& shop)
    {
        // Serial 1. 积分 7 and flag 1 differ from the defaults 0, so a save that reset them would be
        // visible.
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"Alice"_s}, {u"姓名"_s, u"旧名"_s}, {u"积分"_s, 7}, {u"flag"_s, 1}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"bob"_s}});
        // The only level and the only class that exist, so 银卡 and 零售 are refused below.
        shop.insertRow(u"会员等级目录"_s, {{u"会员等级"_s, u"金卡"_s}});
        shop.insertRow(u"客户类别目录"_s, {{u"类别"_s, u"批发"_s}});
    }

private Q_SLOTS:
    // Each row spoils one column of a valid record and names the field the refusal must point to,
    // which is where the form puts the cursor.
    void refusals_data()
    {
        QTest::addColumn<qint64>("serial"); // 0: a new customer; 1: Alice changed
        QTest::addColumn<QString>("field");  // the column set on a valid record
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<CustomerField>("focus");
        // A Chinese character is 2 bytes in GBK, so ten of them fill a limit of 20 and one more
        // letter breaks it.
        const QString ten = QString(10, u'汉'); // 20 bytes
        QTest::newRow("empty name") << qint64(0) << u"网名"_s << u"  "_s << u"网名不能为空！"_s << CustomerField::NetName;
        QTest::newRow("name 21 bytes") << qint64(0) << u"网名"_s << ten + u"x"_s << u"网名太长，请简写！"_s
                                       << CustomerField::NetName;
        QTest::newRow("another's name") << qint64(0) << u"网名"_s << u"bob"_s << u"网名重复，请重新输入！"_s
                                        << CustomerField::NetName;
        // Alice, serial 1, may keep her own name but not take bob's, whatever the case or the
        // blanks around it.
        QTest::newRow("another's name, other case, blanks") << qint64(1) << u"网名"_s << u" BOB "_s
                                                            << u"网名重复，请重新输入！"_s << CustomerField::NetName;
        // Letters beyond ASCII compare without regard to case too, in a data file as on a server.
        QTest::newRow("another's name, full-width other case") << qint64(0) << u"网名"_s << u"ａｂ"_s
                                                               << u"网名重复，请重新输入！"_s << CustomerField::NetName;
        // Collides with the stored Äx, where both letters have the opposite case.
        QTest::newRow("another's name, accented other case") << qint64(1) << u"网名"_s << u"äX"_s
                                                             << u"网名重复，请重新输入！"_s << CustomerField::NetName;
        QTest::newRow("姓名") << qint64(0) << u"姓名"_s << ten + u"x"_s << u"姓名太长，请简写！"_s << CustomerField::Name;
        QTest::newRow("城市") << qint64(0) << u"城市"_s << ten + u"x"_s << u"城市名称太长，请简写！"_s
                              << CustomerField::City;
        QTest::newRow("地址") << qint64(0) << u"地址"_s << QString(101, u'a') << u"地址太长，请简写！"_s
                              << CustomerField::Address;
        QTest::newRow("邮编") << qint64(0) << u"邮编"_s << u"12345678901"_s << u"邮编太长，请简写！"_s
                              << CustomerField::PostCode;
        QTest::newRow("电子邮件地址") << qint64(0) << u"电子邮件地址"_s << QString(51, u'm')
                                      << u"Email地址太长，请简写！"_s << CustomerField::Email;
        QTest::newRow("信誉等级") << qint64(0) << u"信誉等级"_s << ten + u"x"_s << u"信誉信息太长，请简写！"_s
                                  << CustomerField::Credit;
        QTest::newRow("电话号码") << qint64(0) << u"电话号码"_s << QString(51, u'1') << u"电话信息太长，请简写！"_s
                                  << CustomerField::Phone;
        QTest::newRow("QQ") << qint64(0) << u"QQ"_s << QString(51, u'1') << u"QQ/MSN号码太长，请简写！"_s
                            << CustomerField::QQ;
        QTest::newRow("member level") << qint64(1) << u"会员等级"_s << u"银卡"_s << u"不存在此会员等级"_s
                                      << CustomerField::MemberLevel;
        QTest::newRow("class") << qint64(0) << u"类别"_s << u"零售"_s << u"不存在此客户类别"_s << CustomerField::Class;
        QTest::newRow("manner, new-customer entry") << qint64(0) << u"风格"_s << QString(26, u'汉')
                                                    << u"太长，请简写！"_s << CustomerField::Style;
    }

    void refusals()
    {
        QFETCH(qint64, serial);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(CustomerField, focus);
        ShopFixture shop;
        prepare(shop);
        // Added here and not in prepare, because further customers there would shift the serial 3
        // that saves expects.
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"ＡＢ"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"Äx"_s}});
        // Starts from a name that passes, Alice's own for a change and the free carol for a new
        // customer, so only the spoiled column can cause the refusal.
        CustomerRecord r = record(serial ? u"Alice"_s : u"carol"_s);
        r.serial = serial;
        r.details.memberLevel = u"金卡"_s;
        r.details.customerClass = u"批发"_s;
        if (field == u"网名") r.details.netName = value;
        if (field == u"姓名") r.details.name = value;
        if (field == u"城市") r.details.city = value;
        if (field == u"地址") r.details.address = value;
        if (field == u"邮编") r.details.postCode = value;
        if (field == u"电子邮件地址") r.details.email = value;
        if (field == u"信誉等级") r.details.credit = value;
        if (field == u"电话号码") r.details.phone = value;
        if (field == u"QQ") r.details.qq = value;
        if (field == u"会员等级") r.details.memberLevel = value;
        if (field == u"类别") r.details.customerClass = value;
        if (field == u"风格") r.style = value;
        // A later field over its limit too: the first refusal in order wins.
        if (focus < CustomerField::QQ)
            r.details.qq += QString(60, u'9');
        // Taken when the setup is complete, so the empty difference at the end means the refused
        // save wrote nothing.
        const auto before = shop.snapshot();
        try {
            customers::SaveCustomer(shop.db(), shop.session, r, {.checkStyle = true});
            QFAIL("saved");
        } catch (const customers::CustomerRefused& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.field(), focus);
        }
        QCOMPARE(shop.diff(before), QStringList{});
    }

    void saves()
    {
        ShopFixture shop;
        // Must exist before the save, which takes 登记时间 from it.
        FixedClock clock(QDateTime(QDate(2006, 5, 4), QTime(10, 0)));
        prepare(shop);
        Db& db = shop.db();

        // New: 20 bytes are enough, texts trimmed, 助记码 and 登记时间 written, flag untouched.
        CustomerRecord r = record(u" "_s + QString(10, u'汉') + u" "_s);
        r.details.name = u" 张三 "_s;
        r.details.memberLevel = u"金卡"_s;
        r.details.customerClass = u"批发"_s;
        r.style = u"未知"_s;
        r.notes = u"备注一行"_s;
        // Set without writeBlacklist in the options, so the new row still gets 黑名单=0.
        r.blacklisted = true;
        auto before = shop.snapshot({u"客户"_s});
        const qint64 serial = customers::SaveCustomer(db, shop.session, r, {});
        // Alice and bob hold 1 and 2, and the save returns the serial the new row received.
        QCOMPARE(serial, qint64(3));
        QCOMPARE(shop.diff(before),
                 QStringList{u"客户#3 added: 网名=汉汉汉汉汉汉汉汉汉汉, 姓名=张三, 助记码=ZS, 城市=, 地址=, 邮编=, 电话号码=, "
                             "电子邮件地址=, QQ=, 信誉等级=, 联系时间=, 登记时间=2006-05-04, 附注=备注一行, 类别=批发, "
                             "会员等级=金卡, 风格=未知, 购买力=, 价格敏感度=, 客户印象=, 黑名单=0, flag=0, 积分=0, "
                             "交易额=0, 已换算金额=0, 交易次数=0, 毛利=0, 排行=0"_s});

        // Changed: the own name kept in another case passes; 登记时间, 积分 and flag stay; 黑名单 from the box.
        CustomerRecord alice = *customers::ReadCustomerRecord(db, u"alice"_s);
        // The duplicate check must leave out the customer's own row, because ALICE equals the
        // stored Alice when case is ignored.
        alice.details.netName = u"ALICE"_s;
        // Clearing the name must clear what is derived from it: 助记码 is written again, as an empty
        // text.
        alice.details.name = QString();
        alice.blacklisted = true;
        before = shop.snapshot({u"客户"_s});
        // With writeBlacklist the box on the record reaches the row, unlike in the first save.
        customers::SaveCustomer(db, shop.session, alice, {.writeBlacklist = true});
        QStringList changed = shop.diff(before);
        // The form's empty texts are stored as empty texts where the row held none.
        changed.removeIf([](const QString& line) { return line.endsWith(u": NULL -> "_s) && !line.contains(u"助记码"_s); });
        // A 登记时间 written again would appear here as NULL -> 2006-05-04, which the filter above
        // does not remove. Both lists are sorted, so the order of the columns does not matter.
        QCOMPARE(changed, ShopFixture::Sorted({u"客户#1 网名: Alice -> ALICE"_s, u"客户#1 姓名: 旧名 -> "_s,
                                               u"客户#1 助记码: NULL -> "_s, u"客户#1 黑名单: 0 -> 1"_s}));
    }

    // A customer an earlier build stored with a pasted space or a character that shows nothing, beside
    // the twin the books now keep: the editor opens him by serial and any change to him is saved, his
    // 网名 as he holds it (typed as the books keep names, it is still his own); renamed, he takes the new
    // name cleaned; his twin's name in other letter case stays the twin's.
    // Alone, the name he holds is written cleaned at his next save.
    void earlierNameBesideItsTwinStaysEditable_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("twin"); // empty: none
        QTest::addColumn<QString>("kept");
        QTest::newRow("no-break space") << u"Li\u00A0Wei"_s << u"Li Wei"_s << u"Li\u00A0Wei"_s;
        QTest::newRow("ideographic space") << u"Zhang\u3000San"_s << u"zhang san"_s << u"Zhang\u3000San"_s;
        // The zero width space disappears altogether in cleaning and does not become a blank, so
        // the twin is liwei, without a gap.
        QTest::newRow("zero width space") << u"LiWei\u200B"_s << u"liwei"_s << u"LiWei\u200B"_s;
        QTest::newRow("tab") << u"Li\tWei"_s << u"Li Wei"_s << u"Li\tWei"_s;
        QTest::newRow("blanks around") << u" Li Wei "_s << u"Li Wei"_s << u" Li Wei "_s;
        // With nobody else holding the cleaned name, the save is free to write it: the kept name
        // differs from the stored one only in this row.
        QTest::newRow("no-break space, no twin") << u"Li\u00A0Wei"_s << QString() << u"Li Wei"_s;
    }

    void earlierNameBesideItsTwinStaysEditable()
    {
        QFETCH(QString, stored);
        QFETCH(QString, twin);
        QFETCH(QString, kept);
        ShopFixture shop;
        Db& db = shop.db();
        // Inserted directly, because SaveCustomer would clean the name and the old state could not
        // be built.
        shop.insertRow(u"客户"_s, {{u"网名"_s, stored}, {u"姓名"_s, u"李伟"_s}, {u"电话号码"_s, u"111"_s}});
        if (!twin.isEmpty())
            shop.insertRow(u"客户"_s, {{u"网名"_s, twin}, {u"姓名"_s, u"另一个"_s}});
        // Read by serial, since the name could mean either of the two customers.
        CustomerRecord r = customers::ReadCustomerRecord(db, qint64(1)).value();
        QCOMPARE(r.details.netName, stored);
        // Turns a refusal into its message and success into an empty text, so both can be compared
        // in one line. Other exceptions pass through and fail the test.
        const auto refusalOf = [&](const std::function<void()>& work) {
            try {
                work();
            } catch (const customers::CustomerRefused& e) {
                return e.message();
            }
            return QString();
        };
        // The editor's check on Enter, then the save of a new phone number.
        QCOMPARE(refusalOf([&] { customers::CheckCustomerNetName(db, r.details.netName, 1); }), QString());
        r.details.phone = u"13800000000"_s;
        QCOMPARE(refusalOf([&] { customers::SaveCustomer(db, shop.session, r, {}); }), QString());
        // Both columns together show that the phone number was saved and what happened to the name
        // in the same save.
        QCOMPARE(Joined(db, u"SELECT 网名 || '|' || 电话号码 FROM 客户 WHERE 流水号 = 1"_s, u" "_s), kept + u"|13800000000"_s);
        // Without a twin the name in capitals would still be his own, and there would be nothing
        // to refuse.
        if (!twin.isEmpty()) {
            r.details.netName = twin.toUpper();
            QCOMPARE(refusalOf([&] { customers::SaveCustomer(db, shop.session, r, {}); }), u"网名重复，请重新输入！"_s);
        }
        // Free for him to take; the no-break space in it must arrive in the row as an ordinary
        // one.
        r.details.netName = u"Li\u00A0Wei2"_s;
        QCOMPARE(refusalOf([&] { customers::SaveCustomer(db, shop.session, r, {}); }), QString());
        // The twin's row must come through all these saves unchanged.
        QCOMPARE(Joined(db, u"SELECT 网名 FROM 客户 ORDER BY 流水号"_s, u"/"_s),
                 twin.isEmpty() ? u"Li Wei2"_s : u"Li Wei2/"_s + twin);
    }

    // The right to query customers does not include the right to change them, so the same writes
    // are tried under both.
    void rowWrites_data()
    {
        QTest::addColumn<quint32>("rights");
        QTest::newRow("with 编辑客户信息") << quint32(rights::EditCustomer);
        QTest::newRow("with 查询客户资料 only") << quint32(rights::CustomerQuery);
    }

    void rowWrites()
    {
        QFETCH(quint32, rights);
        ShopFixture shop({u"op"_s, rights});
        prepare(shop);
        Db& db = shop.db();
        const auto before = shop.snapshot();
        // Only RightDenied counts as a refusal here; a write failing for another reason ends the
        // test.
        const auto attempt = [&](const std::function<void()>& write) {
            try {
                write();
                return true;
            } catch (const RightDenied&) {
                return false;
            }
        };
        const bool granted = rights & rights::EditCustomer;
        // The order matters: the mark is taken from Alice, serial 1, while she still exists, and
        // the deletion comes last.
        QCOMPARE(attempt([&] { customers::SetCustomerMarked(db, shop.session, 1, false); }), granted);
        QCOMPARE(attempt([&] { customers::SetCustomerBlacklisted(db, shop.session, 2, true); }), granted);
        QCOMPARE(attempt([&] { customers::WriteCustomerNotes(db, shop.session, 2, u"常客"_s); }), granted);
        QCOMPARE(attempt([&] { customers::SaveCustomer(db, shop.session, record(u"dan"_s), {}); }), granted);
        QCOMPARE(attempt([&] { customers::DeleteCustomer(db, shop.session, 1); }), granted);
        if (!granted) {
            QCOMPARE(shop.diff(before), QStringList{});
            return;
        }
        // Alice is gone, bob has flag 0 and 黑名单 1 with his note, and dan has two zeros. COALESCE
        // is needed because joining a NULL 附注 would turn the whole line into NULL.
        QCOMPARE(Joined(db, u"SELECT 网名 || ':' || flag || 黑名单 || ':' || COALESCE(附注, '') FROM 客户 ORDER BY 流水号"_s, u" "_s),
                 u"bob:01:常客 dan:00:"_s);
    }

    void enterChecks_data()
    {
        QTest::addColumn<CustomerField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The level is optional, so an empty text is accepted without a directory entry.
        QTest::newRow("level empty") << CustomerField::MemberLevel << u""_s << QString();
        // What varies here is a trailing blank, which does not keep 金卡 from being found.
        QTest::newRow("level other case") << CustomerField::MemberLevel << u"金卡 "_s << QString();
        QTest::newRow("level missing") << CustomerField::MemberLevel << u"铜卡"_s << u"不存在此会员等级"_s;
        QTest::newRow("class missing") << CustomerField::Class << u"x"_s << u"不存在此客户类别"_s;
        QTest::newRow("city 20 bytes") << CustomerField::City << QString(10, u'城') << QString();
        // 25 characters are exactly 50 bytes, the longest manner accepted.
        QTest::newRow("manner 50 bytes") << CustomerField::Style << QString(25, u'汉') << QString();
    }

    void enterChecks()
    {
        QFETCH(CustomerField, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ShopFixture shop;
        prepare(shop);
        // Stays null when the check passes, which matches the empty message expected for accepted
        // texts.
        QString shown;
        try {
            customers::CheckCustomerFormField(shop.db(), field, text);
        } catch (const customers::CustomerRefused& e) {
            shown = e.message();
            // The refusal must name the field that was asked about, so the form can return to it.
            QCOMPARE(e.field(), field);
        }
        QCOMPARE(shown, message);
    }
};

QUORVEL_TEST(customersave, TestCustomerSave)
#include "tst_customersave.moc"
