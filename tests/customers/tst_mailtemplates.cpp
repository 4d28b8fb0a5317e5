// Mail and text-message templates: the values one trade gives the placeholders, the goods table, the
// translation rules, and the messages for missing sources.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "customers/MailTemplates.h"
#include "data/Gbk.h"
#include "data/Money.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// For literals only: the result of parse is dereferenced unchecked, so the text must be a valid
// amount.
Money money(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// A trade T1 of customer "小王" with two goods lines, the customer row and the owner's details.
void addTrade(ShopFixture& shop, int goodsLines = 2)
{
    // Clears the table first, so that the row inserted next is the only owner row a query can
    // find.
    shop.db().exec(u"DELETE FROM 基本信息"_s);
    shop.insertRow(u"基本信息"_s, {{u"网名"_s, u"店主网名"_s}, {u"姓名"_s, u"店主"_s}, {u"地址"_s, u"店址"_s},
                                  {u"邮编"_s, u"100000"_s}, {u"固定电话"_s, u"010-1"_s}, {u"移动电话"_s, u"139"_s},
                                  {u"电子邮件"_s, u"me@shop.cn"_s},
                                  {u"主页"_s, u"http://shop.cn"_s}, {u"接受汇款方式"_s, u"邮局汇款"_s},
                                  {u"交易须知"_s, u"须知{.交易须知.}{.客户姓名.}"_s}});
    shop.db().exec(u"UPDATE 基本信息 SET \"QQ/MSN\"='888'"_s); // a name the row helper does not quote
    // The amounts differ so that mixed-up columns show: goods 100 plus postage 12.5 make the price
    // of 112.5, while 110 was actually received.
    shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"T1"_s}, {u"客户编码"_s, u"小王"_s}, {u"客户姓名"_s, u"王五"_s},
                             {u"网上成交时间"_s, u"2026-03-01"_s}, {u"发货时间"_s, u"2026-03-03"_s},
                             {u"收到货款时间"_s, u"2026-03-02"_s}, {u"所在店铺"_s, u"小店"_s},
                             {u"应收邮资"_s, money("12.5").toDb()}, {u"最后成交价"_s, money("112.5").toDb()},
                             {u"发货方式"_s, u"EMS"_s}, {u"邮寄包裹编号"_s, u"EA1"_s},
                             {u"货款合计"_s, money("100").toDb()}, {u"实际收费"_s, money("110").toDb()},
                             {u"交易链接"_s, u"http://t/1"_s}});
    // The first goodsLines entries are inserted, so the argument must not exceed the three listed
    // here. The first two share the price 20 but differ in quantity.
    const QList<std::tuple<QString, int, const char*>> lines{{u"茶杯"_s, 2, "20"}, {u"茶壶"_s, 3, "20"},
                                                             {u"茶盘"_s, 1, "0"}};
    for (int i = 0; i < goodsLines; ++i) {
        const auto& [name, qty, price] = lines[i];
        // 合计 is price times quantity with a discount factor of 1: 20 × 2 = 40 and 20 × 3 = 60,
        // which add up to the trade's 货款合计 of 100.
        shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T1"_s}, {u"名称"_s, name}, {u"规格"_s, u"大"_s},
                                     {u"单位"_s, u"个"_s}, {u"数量"_s, qty}, {u"单价"_s, money(price).toDb()},
                                     {u"折扣"_s, money("1").toDb()}, {u"合计"_s, money(price).times(qty).toDb()}});
    }
    // Shares 网名 and 姓名 with the trade's 客户编码 and 客户姓名. Phone, address, postcode, mail and QQ stand
    // only here, so their values prove that this row was read.
    shop.insertRow(u"客户"_s, {{u"网名"_s, u"小王"_s}, {u"姓名"_s, u"王五"_s}, {u"电话号码"_s, u"021-2"_s},
                             {u"地址"_s, u"客址"_s}, {u"邮编"_s, u"200000"_s}, {u"电子邮件地址"_s, u"w@x.cn"_s},
                             {u"QQ"_s, u"777"_s}});
}

} // namespace

// The tests follow a template's path: the two placeholder lists, the values CollectTemplateValues
// gathers for a trade, their replacement in a text, and the byte layout of the goods table that
// becomes the value of 商品列表.
class TestMailTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placeholderSets()
    {
        QCOMPARE(MailPlaceholders().size(), 36);
        // A set of the same size as the list rules out a name listed twice.
        QCOMPARE(QSet<QString>(MailPlaceholders().begin(), MailPlaceholders().end()).size(), 36);
        QCOMPARE(SmsPlaceholders().size(), 12);
        QCOMPARE(SmsPlaceholders().last(), u"实际收款"_s);
        // Whatever a text message can use, a mail can use too; a name added to the short list
        // alone fails here.
        for (const QString& name : SmsPlaceholders())
            QVERIFY2(MailPlaceholders().contains(name), qPrintable(name));
    }

    void valuesOfATrade()
    {
        ShopFixture shop;
        // One-digit hour, minute and second, so the expected 08:05:07 also proves the zero
        // padding.
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)));
        addTrade(shop);
        const CollectedValues c = CollectTemplateValues(shop.db(), shop.session, u"T1"_s);
        QCOMPARE(c.messages, QStringList());
        // Built with the same formatter as the code under test, so this checks which values reach
        // which column and in what order. The widths themselves are pinned in goodsLines and
        // goodsTableHead.
        const QString goodsTable = GoodsTableHead() +
                                   FormatGoodsLine(u"茶杯"_s, u"大"_s, u"个"_s, u"2"_s, u"20"_s, u"1"_s, u"40"_s) +
                                   FormatGoodsLine(u"茶壶"_s, u"大"_s, u"个"_s, u"3"_s, u"20"_s, u"1"_s, u"60"_s) +
                                   GoodsRuleLine();
        // Derived entries: 商品名称 is the first goods name plus 等 because there are two lines, 商品数量
        // is 2 + 3 = 5, and 实际收款 comes from the column 实际收费. The 交易须知 value holds placeholders on
        // purpose.
        const QHash<QString, QString> expected{
            {u"商品名称"_s, u"茶杯等"_s}, {u"我的主页"_s, u"http://shop.cn"_s}, {u"交易编码"_s, u"T1"_s},
            {u"客户姓名"_s, u"王五"_s}, {u"客户网名"_s, u"小王"_s}, {u"客户电话"_s, u"021-2"_s},
            {u"客户地址"_s, u"客址"_s}, {u"客户邮编"_s, u"200000"_s}, {u"客户电邮"_s, u"w@x.cn"_s},
            {u"成交时间"_s, u"2026-03-01"_s}, {u"发货时间"_s, u"2026-03-03"_s}, {u"收款时间"_s, u"2026-03-02"_s},
            {u"当前时间"_s, u"2026-03-09 08:05:07"_s}, {u"店铺名称"_s, u"小店"_s},
            {u"可接受汇款方式"_s, u"邮局汇款"_s}, {u"我的地址"_s, u"店址"_s}, {u"我的邮编"_s, u"100000"_s},
            {u"我的电话"_s, u"010-1"_s}, {u"我的手机"_s, u"139"_s}, {u"我的姓名"_s, u"店主"_s},
            {u"我的网名"_s, u"店主网名"_s}, {u"我的Email"_s, u"me@shop.cn"_s}, {u"商品数量"_s, u"5"_s},
            {u"商品单价"_s, u"20"_s}, {u"应收邮资"_s, u"12.5"_s}, {u"款项合计"_s, u"112.5"_s},
            {u"客户QQ"_s, u"777"_s}, {u"我的QQ"_s, u"888"_s}, {u"发货方式"_s, u"EMS"_s}, {u"包裹编号"_s, u"EA1"_s},
            {u"货款合计"_s, u"100"_s}, {u"商品列表"_s, goodsTable}, {u"实际收款"_s, u"110"_s},
            {u"交易链接"_s, u"http://t/1"_s}, {u"当前日期"_s, u"2026-03-09"_s},
            {u"交易须知"_s, u"须知{.交易须知.}{.客户姓名.}"_s}};
        // No expected value is empty, so a missing name fails in the loop below; together with the
        // count of 36 this leaves no room for an extra key.
        QCOMPARE(c.values.size(), 36);
        for (const QString& name : MailPlaceholders())
            QVERIFY2(c.values.value(name) == expected.value(name), qPrintable(name + u": "_s + c.values.value(name)));

        // Every placeholder translated; a value's own or earlier placeholder stays as written.
        QString all;
        for (const QString& name : MailPlaceholders())
            all += PlaceholderText(name) + u'|';
        QString want;
        for (const QString& name : MailPlaceholders())
            want += expected.value(name) + u'|';
        QCOMPARE(TranslateTemplate(all, c.values), want);
    }

    void oneGoodsLineHasNoSuffix()
    {
        ShopFixture shop;
        addTrade(shop, 1);
        const CollectedValues c = CollectTemplateValues(shop.db(), shop.session, u"T1"_s);
        // With a single goods line the name stands alone; 等 is added only when more lines follow.
        QCOMPARE(c.values.value(u"商品名称"_s), u"茶杯"_s);
        QCOMPARE(c.values.value(u"商品数量"_s), u"2"_s);
    }

    void missingSources_data()
    {
        QTest::addColumn<QString>("tradeNo");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QStringList>("messages");
        // An empty number ends in one message; the goods and the customer are not reported missing
        // as well.
        QTest::newRow("empty number") << QString() << true << QStringList{NoTradeNoText};
        // With a number that finds nothing, each missing source is reported, in this order.
        QTest::newRow("unknown trade") << u"T9"_s << true << QStringList{NoTradeText, NoGoodsText, NoCustomerText};
        // The trade, its goods and its customer are still found, so the owner is the only
        // complaint.
        QTest::newRow("no owner row") << u"T1"_s << false << QStringList{NoOwnerText};
    }

    void missingSources()
    {
        QFETCH(QString, tradeNo);
        QFETCH(bool, owner);
        QFETCH(QStringList, messages);
        ShopFixture shop;
        FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)));
        addTrade(shop);
        if (!owner)
            shop.db().exec(u"DELETE FROM 基本信息"_s);
        const CollectedValues c = CollectTemplateValues(shop.db(), shop.session, tradeNo);
        QCOMPARE(c.messages, messages);
        if (tradeNo != u"T1"_s) {
            for (const QString& name : MailPlaceholders()) {
                // Two kinds of value may remain without a trade: date and time, which come from
                // the clock, and for T9 those from the owner row. With an empty number the owner's
                // values must be empty too, although that row exists.
                if (name == u"当前日期"_s || name == u"当前时间"_s || (tradeNo == u"T9"_s && name.startsWith(u"我的"_s)) ||
                    (tradeNo == u"T9"_s && (name == u"可接受汇款方式"_s || name == u"交易须知"_s)))
                    continue;
                QVERIFY2(c.values.value(name).isEmpty(), qPrintable(name));
            }
            // A known placeholder without a value is replaced by nothing instead of staying
            // visible, hence the two bare slashes.
            QCOMPARE(TranslateTemplate(u"{.当前日期.}/{.客户姓名.}/{.交易编码.}"_s, c.values), u"2026-03-09//"_s);
        }
    }

    void translation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("repeated") << u"{.客户姓名.}与{.客户姓名.}"_s << u"王五与王五"_s;
        // This row and the next two hold text that matches no placeholder exactly; it has to come
        // through unchanged, braces and dots included.
        QTest::newRow("unknown name") << u"{.客户名.}"_s << u"{.客户名.}"_s;
        QTest::newRow("unclosed") << u"{.客户姓名.且"_s << u"{.客户姓名.且"_s;
        QTest::newRow("blank inside") << u"{. 客户姓名.}"_s << u"{. 客户姓名.}"_s;
        QTest::newRow("empty") << QString() << QString();
        // This row and the next pin the replacement order. Names are replaced one after another
        // over the whole text, so a value's placeholder is translated only if its turn is still to
        // come: 客户姓名 comes after 商品名称 but before 交易须知. A single pass over the text would break the
        // next row.
        QTest::newRow("own placeholder in value") << u"{.交易须知.}"_s << u"须知{.交易须知.}{.客户姓名.}"_s;
        QTest::newRow("later placeholder in value") << u"{.商品名称.}"_s << u"王五杯"_s;
    }

    void translation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const TemplateValues values{{u"客户姓名"_s, u"王五"_s},
                                    {u"交易须知"_s, u"须知{.交易须知.}{.客户姓名.}"_s},
                                    {u"商品名称"_s, u"{.客户姓名.}杯"_s}};
        QCOMPARE(TranslateTemplate(text, values), expected);
    }

    void smsTranslationWithoutValuesClosesUp()
    {
        // 客户姓名 and 实际收款 belong to the text-message set and vanish without a value. 我的姓名 does not
        // belong to it, so it stays as written.
        QCOMPARE(TranslateSmsTemplate(u"您好{.客户姓名.}，{.实际收款.}元已收到{.我的姓名.}"_s, {}),
                 u"您好，元已收到{.我的姓名.}"_s);
        QCOMPARE(TranslateSmsTemplate(u"{.包裹编号.}"_s, {{u"包裹编号"_s, u"EA1"_s}}), u"EA1"_s);
    }

    void goodsLines_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QByteArray>("expected"); // GBK bytes
        // A GBK Chinese character takes two bytes, so this name is one character too long for the
        // 44-byte name column.
        const QString name23 = QString(23, QChar(0x8336)); // 茶 × 23: 46 bytes
        // The columns are 44, 10, 4, 4, 6, 5 and 7 bytes wide. The name loses its 23rd character,
        // "abc" gets 7 blanks, 个 gets 2 and the total gets 1; with the line feed that makes 81
        // bytes.
        QTest::newRow("46-byte name, 3-byte spec, 6-byte total")
            << QStringList{name23, u"abc"_s, u"个"_s, u"2"_s, u"20"_s, u"1"_s, u"123456"_s}
            << ToGbk(QString(22, QChar(0x8336)) + u"abc       个  2   20    1    123456 \n"_s);
        QTest::newRow("8-byte total cut to 7")
            << QStringList{u"a"_s, QString(), QString(), QString(), QString(), QString(), u"12345678"_s}
            << QByteArray("a" + QByteArray(43 + 10 + 4 + 4 + 6 + 5, ' ') + "1234567\n");
        // "abcdefghi" fills 9 of 10 bytes, so the two-byte 茶 is dropped whole and a blank takes
        // the last byte. 一二三 needs 6 bytes and keeps the two characters that fit into 4.
        QTest::newRow("character never split")
            << QStringList{u"a"_s, u"abcdefghi茶"_s, u"一二三"_s, QString(), QString(), QString(), QString()}
            << QByteArray("a" + QByteArray(43, ' ') + "abcdefghi " + ToGbk(u"一二"_s) + QByteArray(22, ' ') + "\n");
    }

    void goodsLines()
    {
        QFETCH(QStringList, columns);
        QFETCH(QByteArray, expected);
        const QString line = FormatGoodsLine(columns[0], columns[1], columns[2], columns[3], columns[4], columns[5],
                                             columns[6]);
        // Compared as GBK bytes, since the columns are measured in bytes and not in characters.
        QCOMPARE(ToGbk(line), expected);
        QCOMPARE(GbkByteLength(line), 81);
    }

    void goodsTableHead()
    {
        const QStringList lines = GoodsTableHead().split(u'\n');
        QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last line feed
        QCOMPARE(lines[0], QString(76, u'-'));
        QCOMPARE(GbkByteLength(lines[1]), 76);
        // This tail is 32 GBK bytes long, so in a 76-byte line 规格 starts at byte 44, exactly where
        // the name column of a goods line ends.
        QVERIFY(lines[1].endsWith(u"规格    单位 数量 单价 折扣 金额"_s));
        QCOMPARE(lines[2], lines[0]);
    }
};

QUORVEL_TEST(mailtemplates, TestMailTemplates)
#include "tst_mailtemplates.moc"
