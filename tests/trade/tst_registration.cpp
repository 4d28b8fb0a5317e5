// Registering a trade: every row the operation adds or changes, its number, and nothing half written.

#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerRecords.h"
#include "stock/GoodsCatalogue.h"
#include "trade/OrderTextAnalysis.h"
#include "trade/Registration.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// The price is set to the line's total whatever the quantity, so the two do not multiply up; tests
// that check sums rely on the totals. The text must be a valid amount, as the parse result is
// dereferenced unchecked.
GoodsLine line(const QString& code, int quantity, const QString& total)
{
    GoodsLine l;
    l.code = code;
    l.name = u"货品"_s + code;
    l.quantity = quantity;
    l.price = *Money::parse(total);
    l.total = *Money::parse(total);
    return l;
}

// Builds an input that passes every check, so a test can spoil one field and know what caused the
// refusal. No receiver is set, and the deal date is the day of the fixed clock.
RegistrationInput order(QList<GoodsLine> lines)
{
    RegistrationInput in;
    in.buyer.netName = u"buyer1"_s;
    in.buyer.name = u"张三"_s;
    in.buyer.city = u"杭州"_s;
    in.shop = u"小店"_s;
    in.tradeMethod = u"款到发货"_s;
    in.dealDate = u"2005-03-17"_s;
    in.postage = Money::fromUnits(8);
    in.lines = std::move(lines);
    return in;
}

} // namespace

// Every test row gets a new database, a clock fixed at one moment and a session with just the
// right to enter orders. Numbers and times can therefore be compared as exact texts.
class TestRegistration : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<FixedClock> clock;
    Session session;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 17), QTime(10, 11, 12)));
        // Assigned anew for each test because needsTheRight replaces the rights in this shared
        // member.
        session = {.rights = rights::OrderEntry};
    }

    void cleanup()
    {
        // Released in the reverse order of init(), after every row, whether it passed or not.
        clock.reset();
        dir.reset();
    }

    void newCustomerTwoLinesOfOneGoods()
    {
        Db& db = dir->db();
        // B starts with 5 on hand and 1 reserved. The order adds 1, so the check further down
        // expects 2/5: reserving leaves the quantity on hand alone.
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES ('B', '乙', 5, 1)"_s);
        const QString no = RegisterTrade(db, session, order({line(u"A"_s, 2, u"10.5"_s), line(u"A"_s, 3, u"4.25"_s),
                                                    line(u"B"_s, 1, u"0"_s)}));
        QCOMPARE(no, u"JY-050317-1"_s);

        QSqlQuery t = db.exec(u"SELECT 客户编码, 客户姓名, 收货人, 网上成交时间, 货款合计, 应收邮资, 最后成交价, 交易费用, "
                              "交易状态, 所在店铺, 交易方式, 登记时间, 处理天, 收到货款, 已经发货 FROM 交易"_s);
        QVERIFY(t.next());
        QCOMPARE(t.value(0).toString(), u"buyer1"_s);
        QCOMPARE(t.value(1).toString(), u"张三"_s);
        QCOMPARE(t.value(2).toString(), u"张三"_s);
        QCOMPARE(t.value(3).toString(), u"2005-03-17"_s);
        // The goods total adds up the line totals: 10.5 + 4.25 + 0 = 14.75. Quantity times price
        // would give 21 + 12.75 = 33.75. With the postage of 8 the final price is 22.75.
        QCOMPARE(Money::fromDb(t.value(4)).toString(), u"14.75"_s);
        QCOMPARE(Money::fromDb(t.value(5)).toString(), u"8"_s);
        QCOMPARE(Money::fromDb(t.value(6)).toString(), u"22.75"_s);
        QCOMPARE(Money::fromDb(t.value(7)).toString(), u"0"_s);
        QCOMPARE(t.value(8).toString(), u"联系客户"_s);
        QCOMPARE(t.value(9).toString(), u"小店"_s);
        QCOMPARE(t.value(10).toString(), u"款到发货"_s);
        QCOMPARE(t.value(11).toString(), u"2005-03-17 10:11:12"_s);
        QCOMPARE(t.value(12).toString(), u"0天"_s); // the form the start's refresh writes
        QCOMPARE(t.value(13).toInt() + t.value(14).toInt(), 0);
        QVERIFY(!t.next());

        // The two lines for A stay separate rows here, though the stock table reserves them
        // together as 2 + 3 = 5.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 货品列表 WHERE 交易编号='JY-050317-1'"_s).toInt(), 3);
        // One reservation of both lines; the stock row created with nothing on hand.
        QCOMPARE(db.scalar(u"SELECT 订货量 || '/' || 库存 FROM 库存 WHERE 商品编号='A'"_s).toString(), u"5/0"_s);
        QCOMPARE(db.scalar(u"SELECT 订货量 || '/' || 库存 FROM 库存 WHERE 商品编号='B'"_s).toString(), u"2/5"_s);

        QSqlQuery c = db.exec(u"SELECT 网名, 姓名, 助记码, 城市, 登记时间 FROM 客户"_s);
        QVERIFY(c.next());
        // The input has no initials; they are derived from the name 张三. The customer's
        // registration holds the date alone, while the trade's holds the time as well.
        QCOMPARE(c.value(2).toString(), u"ZS"_s);
        QCOMPARE(c.value(4).toString(), u"2005-03-17"_s);
        QVERIFY(!c.next());

        // The same buyer again: no second customer row, the next number.
        QCOMPARE(RegisterTrade(db, session, order({line(u"A"_s, 1, u"1"_s)})), u"JY-050317-2"_s);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户"_s).toInt(), 1);
    }

    // NewTradeNumber only previews a number and reserves nothing. Once other trades have taken 1
    // and 2, registering must draw 3 instead of the number shown earlier.
    void numberDrawnWhenWriting()
    {
        Db& db = dir->db();
        const QString shown = NewTradeNumber(db);
        QCOMPARE(shown, u"JY-050317-1"_s);
        db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('JY-050317-1'), ('JY-050317-2')"_s);
        QCOMPARE(RegisterTrade(db, session, order({line(u"A"_s, 1, u"1"_s)})), u"JY-050317-3"_s);
    }

    void checksBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lines") << 0 << u"商品信息列表不能为空，操作失败！"_s;
        QTest::newRow("no net name") << 1 << u"客户网名/编号不能为空，请重新输入！"_s;
        QTest::newRow("no real date") << 2 << u"成交日期应该为“年-月-日”形式的日期，例如2005-03-17！"_s;
        QTest::newRow("name over 20 bytes") << 3 << u"姓名太长，请简写！"_s;
    }

    void checksBeforeAnythingIsWritten()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        RegistrationInput in = order({line(u"A"_s, 1, u"1"_s)});
        if (which == 0)
            in.lines.clear();
        if (which == 1)
            in.buyer.netName.clear();
        // The form is right but February has no 30th, so a check of the pattern alone would let it
        // pass.
        if (which == 2)
            in.dealDate = u"2005-2-30"_s;
        // Eleven Chinese characters take 22 bytes even at two bytes each, over the limit of 20; a
        // limit counted in characters would accept them.
        if (which == 3)
            in.buyer.name = u"一二三四五六七八九十一"_s;
        // The check reports the failure as a value, while RegisterTrade throws for the same input;
        // both are tried on an otherwise valid order.
        const auto failure = CheckRegistration(dir->db(), in);
        QVERIFY(failure);
        QCOMPARE(failure->message, message);
        QVERIFY_THROWS_EXCEPTION(AppError, RegisterTrade(dir->db(), session, in));
        QCOMPARE(dir->db().scalar(u"SELECT (SELECT count(*) FROM 交易) + (SELECT count(*) FROM 客户) "
                                  "+ (SELECT count(*) FROM 货品列表) + (SELECT count(*) FROM 库存)"_s).toInt(), 0);
    }

    void failureOnTheTradeRowLeavesNothing()
    {
        Db& db = dir->db();
        // Makes the insert into the trade table fail. Customer, lines and stock must then be
        // empty, whether they would be written before or after that row.
        FailWrites(db, u"fail"_s, u"BEFORE INSERT ON 交易"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, RegisterTrade(db, session, order({line(u"A"_s, 2, u"1"_s)})));
        QCOMPARE(db.scalar(u"SELECT (SELECT count(*) FROM 客户) + (SELECT count(*) FROM 货品列表) "
                           "+ (SELECT count(*) FROM 库存)"_s).toInt(), 0);
    }

    // Ten lines whose sum does not fit are refused as too large; nothing is written.
    void overflowingSumLeavesNothing()
    {
        QList<GoodsLine> lines;
        for (int i = 0; i < 10; ++i) {
            GoodsLine l = line(u"A"_s, 1, u"1"_s);
            // Nine such totals stay just below 9×10^18 and fit a signed 64-bit integer, whose
            // limit is about 9.22×10^18; the tenth goes past it.
            l.total = Money::fromRaw(999'999'999'999'999'999);
            lines.append(l);
        }
        Db& db = dir->db();
        try {
            RegisterTrade(db, session, order(lines));
            QFAIL("the goods total wrapped around");
        } catch (const MoneyOverflow& e) {
            QCOMPARE(e.message(), u"金额太大，无法计算！"_s);
        }
        QCOMPARE(db.scalar(u"SELECT (SELECT count(*) FROM 交易) + (SELECT count(*) FROM 客户) "
                           "+ (SELECT count(*) FROM 货品列表) + (SELECT count(*) FROM 库存)"_s).toInt(), 0);
    }

    // A name pasted with a character that shows nothing is the name without it, on the trade as on the
    // customer: one customer, whose kept count holds both trades, and the plain name registers again.
    void invisibleCharactersMakeNoSecondBuyer_data()
    {
        QTest::addColumn<QString>("mark");
        QTest::newRow("right-to-left override") << u"\u202E"_s;
        QTest::newRow("zero width space") << u"\u200B"_s;
        QTest::newRow("zero width joiner") << u"\u200D"_s;
        QTest::newRow("word joiner") << u"\u2060"_s;
        QTest::newRow("byte order mark") << u"\uFEFF"_s;
        QTest::newRow("soft hyphen") << u"\u00AD"_s;
        QTest::newRow("hangul filler") << u"\u3164"_s;
        QTest::newRow("NUL") << QString(QChar(0));
        QTest::newRow("ESC") << u"\u001B"_s;
        // Both characters lie beyond U+FFFF and take two UTF-16 units each, so looking at single
        // QChars would not recognise them.
        QTest::newRow("tag characters") << u"\U000E0041\U000E007F"_s;
    }

    void invisibleCharactersMakeNoSecondBuyer()
    {
        QFETCH(QString, mark);
        Db& db = dir->db();
        RegistrationInput first = order({line(mark + u"A"_s, 1, u"1"_s)});
        // The marked name is registered first, so it is the one that creates the customer: it must
        // be cleaned when stored, not just when compared. The plain name then has to find that
        // row.
        first.buyer.netName = u"buy"_s + mark + u"er1"_s;
        RegisterTrade(db, session, first);
        RegisterTrade(db, session, order({line(u"A"_s, 1, u"1"_s)}));

        QCOMPARE(db.scalar(u"SELECT count(*) FROM 客户"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SELECT 网名 FROM 客户"_s).toString(), u"buyer1"_s);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 交易 WHERE 客户编码 = 'buyer1'"_s).toInt(), 2);
        QCOMPARE(db.scalar(u"SELECT k.次数 FROM 客户交易数 k JOIN 客户 c ON c.流水号 = k.客户"_s).toInt(), 2);
        // The goods code as well: one stock row reserved twice.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 库存"_s).toInt(), 1);
        QCOMPARE(db.scalar(u"SELECT 订货量 FROM 库存 WHERE 商品编号 = 'A'"_s).toInt(), 2);
    }

    // An order text copied from a marketplace's page, whose blanks are the page's spaces (or a tab of
    // a table cell): the goods name finds its goods code, as the buyer's net name finds the customer,
    // the analysed text then cleaned and compared as the books keep names.
    void pastedOrderTextFindsItsGoods_data()
    {
        QTest::addColumn<QString>("blank");
        QTest::newRow("plain blank") << u" "_s;
        QTest::newRow("no-break space") << u"\u00A0"_s;
        QTest::newRow("ideographic space") << u"\u3000"_s;
        QTest::newRow("en space") << u"\u2002"_s;
        QTest::newRow("tab") << u"\t"_s;
    }

    void pastedOrderTextFindsItsGoods()
    {
        QFETCH(QString, blank);
        Db& db = dir->db();
        // Saving goods and adding customers is not what the fixture's session is for, so the setup
        // uses a session of its own with all rights.
        const Session clerk{.rights = AllRights};
        stock::GoodsItem item;
        item.code = u"G1"_s;
        item.name = u"Wool Scarf 围巾"_s;
        stock::SaveGoodsItem(db, clerk, item, false);
        customers::CustomerDetails buyer;
        buyer.netName = u"lucky cat"_s;
        customers::AddRegisteredCustomer(db, clerk, buyer);

        // A single arg() call replaces every %1, so the same blank lands in the net name and twice
        // in the goods name. The stored names above have plain blanks.
        const QString mail = u"恭喜您在淘宝网成功出售了宝贝！\r\n买家用户名：lucky%1cat\r\n姓名：李小雨\r\n"
                             "宝贝名称：Wool%1Scarf%1围巾\r\n价格：100.00元\r\n数量：2\r\n"_s.arg(blank);
        const OrderText t = AnalyzeOrderText(mail);
        QVERIFY(t.analysed());
        QCOMPARE(stock::GoodsCodeOfName(db, t.goodsName), u"G1"_s);
        // If no customer is found, the default one has an empty net name and the comparison fails,
        // rather than an empty optional being read.
        QCOMPARE(customers::FindCustomer(db, t.netName).value_or(customers::Customer()).details.netName, u"lucky cat"_s);
    }

    void needsTheRight()
    {
        // Replaces the right instead of adding one. The order itself is valid, so the missing
        // right is what must stop it.
        session.rights = rights::ContactCustomer;
        QVERIFY_THROWS_EXCEPTION(RightDenied, RegisterTrade(dir->db(), session, order({line(u"A"_s, 1, u"1"_s)})));
    }
};

QUORVEL_TEST(registration, TestRegistration)
#include "tst_registration.moc"
