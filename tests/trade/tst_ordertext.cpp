// The order-text analysis: small invented deal mails, each showing one rule of the field cascades, and
// the marker search underneath with its byte-counted skips.

#include "Mutate.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "trade/OrderTextAnalysis.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Fields = QMap<QString, QString>;

namespace {

// Flattens a result into a map from field name to text, so a data row can list only the fields it
// is about and a failure can name the field. The two optional numbers become "-" when they hold no
// value, which keeps "no number" apart from a real 0. A new result field must be added here before
// a row can name it.
Fields fieldsOf(const trade::OrderText& r)
{
    const auto scheme = [](trade::LinkScheme s) {
        switch (s) {
        case trade::LinkScheme::Http: return u"http"_s;
        case trade::LinkScheme::Https: return u"https"_s;
        case trade::LinkScheme::None: break;
        }
        // None leaves the switch by its break and lands here. The switch has no default, so a
        // compiler can warn about an enumerator it does not handle.
        return u"none"_s;
    };
    return {
        {u"message"_s, r.message},
        {u"marketplace"_s, r.marketplace},
        {u"netName"_s, r.netName},
        {u"name"_s, r.name},
        {u"email"_s, r.email},
        {u"city"_s, r.city},
        {u"phone"_s, r.phone},
        {u"mobile"_s, r.mobile},
        {u"phones"_s, r.phones},
        {u"link"_s, r.link},
        {u"linkScheme"_s, scheme(r.linkScheme)},
        {u"goodsName"_s, r.goodsName},
        {u"quantity"_s, r.quantity},
        {u"quantityCount"_s, r.quantityCount ? QString::number(*r.quantityCount) : u"-"_s},
        {u"price"_s, r.price},
        {u"priceAmount"_s, r.priceAmount ? r.priceAmount->toString() : u"-"_s},
        {u"address"_s, r.address},
        {u"postcode"_s, r.postcode},
    };
}

const QString taobaoMail = u"淘宝网 交易提醒\r\n"
                           u"亲爱的卖家，您的宝贝已被拍下。\r\n"
                           u"买家昵称： lucky_cat \r\n"
                           u"宝贝名称：手工羊毛围巾\r\n"
                           u"收货地址：浙江省杭州市西湖区文三路100号\r\n"
                           u"宝贝地址：http://item.example.com/item.htm?id=1001\r\n"
                           u"价格：88.00元\r\n"
                           u"数量：2\r\n"
                           u"姓名：　赵小燕　\r\n"
                           u"电话：0571-88886666\r\n"
                           u"手　　机：13900001111\r\n"
                           u"邮政编码：310012\r\n"
                           u"城市：杭州\r\n"
                           u"电子邮件：lucky@example.com\r\n"_s;

// phone and mobile are not listed, so analyse() checks them here only through phones, where a
// semicolon joins them. price keeps the text as written, "88.00", while priceAmount is the number
// printed again, "88".
const Fields taobaoFields = {
    {u"message"_s, QString()},
    {u"marketplace"_s, u"淘宝"_s},
    {u"netName"_s, u"lucky_cat"_s},
    {u"name"_s, u"赵小燕"_s},
    {u"email"_s, u"lucky@example.com"_s},
    {u"city"_s, u"杭州"_s},
    {u"phones"_s, u"0571-88886666;13900001111"_s},
    {u"link"_s, u"http://item.example.com/item.htm?id=1001"_s},
    {u"linkScheme"_s, u"http"_s},
    {u"goodsName"_s, u"手工羊毛围巾"_s},
    {u"quantity"_s, u"2"_s},
    {u"quantityCount"_s, u"2"_s},
    {u"price"_s, u"88.00"_s},
    {u"priceAmount"_s, u"88"_s},
    {u"address"_s, u"浙江省杭州市西湖区文三路100号"_s},
    {u"postcode"_s, u"310012"_s},
};

// A mail whose buyer line repeats the net name; the real name follows it in brackets.
const QString yiquMail = u"我的易趣 - 物品成交通知\r\n"
                         u"恭喜您！您的物品已成功售出！蓝色陶瓷茶杯 物品号：5550001\r\n"
                         u"买家：  coolbuyer\r\n"
                         u"coolbuyer(李四-上海)\r\n"
                         u"用户名：coolbuyer\r\n"
                         u"联系买家：coolbuyer@example.com\r\n"
                         u"成交价：45元\r\n"
                         u"您可以在这里查看此物品：\r\n"
                         u"https://www.example.com/item/5550001\r\n"_s;

// A text whose buyer line "王小明 <phone>" begins at the given byte; no other phone marker.
QString nameLineAt(int byte)
{
    // Counted as in GBK: six characters of two bytes each, the colon included, plus CR and LF.
    const QString head = u"姓名：王小明\r\n"_s; // 14 bytes
    // The filler makes up the difference: for byte 100 it is 100 - 14 - 2 = 84 letters, and with
    // its line end exactly 100 bytes come before 王. The argument therefore counts from 0 and must
    // be at least 16; below that the filler is empty and the line begins at byte 16.
    return head + QString(byte - 14 - 2, u'x') + u"\r\n王小明 13812345678\r\n"_s;
}

} // namespace

// analyse() compares fields with expected values, damagedText() asks only that an answer comes in
// time, and textBetween() pins down the search itself. Qt Test runs the slot ending in _data first
// and then the test once per row.
class TestOrderText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void analyse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Fields>("expected");

        // The one row here that expects a message, so analyse() also requires analysed() to be
        // false for it.
        QTest::newRow("empty text: message only") << QString() << Fields{{u"message"_s, u"内容不能为空！"_s}};
        QTest::newRow("taobao mail") << taobaoMail << taobaoFields;
        // replace() changes the string in place, so it works on a copy; taobaoMail is const and
        // other tests read it. The expected fields are the same, so no value may depend on the CR.
        QString lf = taobaoMail;
        QTest::newRow("taobao mail with LF line ends") << lf.replace(u"\r\n"_s, u"\n"_s) << taobaoFields;

        // Shows the defaults too, as this mail has no line for city, phone, address, postcode or
        // quantity: city and phone read 未知, mobile, address and postcode stay empty, and the
        // quantity is 1. The 上海 behind the name in the brackets is not taken as the city.
        QTest::newRow("yiqu mail") << yiquMail
            << Fields{{u"marketplace"_s, u"易趣"_s}, {u"netName"_s, u"coolbuyer"_s}, {u"name"_s, u"李四"_s},
                      {u"email"_s, u"coolbuyer@example.com"_s}, {u"city"_s, u"未知"_s}, {u"phone"_s, u"未知"_s},
                      {u"phones"_s, u"未知"_s}, {u"mobile"_s, QString()},
                      {u"link"_s, u"https://www.example.com/item/5550001"_s}, {u"linkScheme"_s, u"https"_s},
                      {u"goodsName"_s, u"蓝色陶瓷茶杯"_s}, {u"quantity"_s, u"1"_s}, {u"price"_s, u"45"_s},
                      {u"address"_s, QString()}, {u"postcode"_s, QString()}};

        // Marketplaces: both pairs are tried, 淘宝 last; a marker pair counts in any order.
        QTest::newRow("淘宝 over 易趣") << u"我的易趣\r\n来自淘宝网\r\n"_s << Fields{{u"marketplace"_s, u"淘宝"_s}};
        QTest::newRow("淘宝 with 网 only before it") << u"网上成交：我的易趣，转自淘宝\r\n"_s
                                                     << Fields{{u"marketplace"_s, u"淘宝"_s}};
        // The 网 in 我的网店 is not enough for a marketplace. Missing fields differ: name and e-mail
        // read 未知, link and goods name stay empty.
        QTest::newRow("neither marketplace") << u"我的网店\r\n买家昵称： amy \r\n"_s
            << Fields{{u"marketplace"_s, QString()}, {u"netName"_s, u"amy"_s}, {u"name"_s, u"未知"_s},
                      {u"email"_s, u"未知"_s}, {u"link"_s, QString()}, {u"goodsName"_s, QString()}};

        QTest::newRow("nick name after one blank") << u"买家昵称： lucky_cat \r\n"_s
                                                    << Fields{{u"netName"_s, u"lucky_cat"_s}};
        QTest::newRow("nick name after two blanks") << u"买家昵称：  lucky_cat \r\n"_s
                                                     << Fields{{u"netName"_s, u"lucky_cat"_s}};
        // The skipped byte is normally the blank after the label. Here it is the first half of 张,
        // and the whole character must still come out.
        QTest::newRow("nick name without a blank starts inside its first character")
            << u"买家昵称：张三丰 \r\n"_s << Fields{{u"netName"_s, u"张三丰"_s}};

        // The label 宝贝地址 contains 地址, yet its value must not become the postal address. This line
        // alone also decides the marketplace.
        QTest::newRow("link line: 淘宝, no address")
            << u"宝贝地址：http://item.example.com/item.htm?id=77\r\n"_s
            << Fields{{u"link"_s, u"http://item.example.com/item.htm?id=77"_s}, {u"linkScheme"_s, u"http"_s},
                      {u"marketplace"_s, u"淘宝"_s}, {u"address"_s, QString()}};
        // The link text is handed on unchanged; only the scheme "none" tells a caller that it is
        // not a web address.
        QTest::newRow("link that is no web address") << u"查看您的物品：\r\njavascript:alert(1)\r\n"_s
            << Fields{{u"link"_s, u"javascript:alert(1)"_s}, {u"linkScheme"_s, u"none"_s}};

        // 30 / 12 = 2.5 replaces the stated 4. As 2.5 is no whole number, quantityCount holds no
        // value.
        QTest::newRow("sold quantity: subtotal / price")
            << u"已售出物品数量：4\r\n小计：30元\r\n价格：12元\r\n"_s
            << Fields{{u"quantity"_s, u"2.5"_s}, {u"quantityCount"_s, u"-"_s}, {u"price"_s, u"12"_s},
                      {u"priceAmount"_s, u"12"_s}};
        // 30 / 0 has no result, so the stated 4 stands.
        QTest::newRow("sold quantity with a zero price keeps the quantity")
            << u"已售出物品数量：4\r\n小计：30元\r\n价格：0元\r\n"_s
            << Fields{{u"quantity"_s, u"4"_s}, {u"quantityCount"_s, u"4"_s}, {u"price"_s, u"0"_s}};
        // A missing price reads as 0, not 未知, and priceAmount holds a real 0, not "-".
        QTest::newRow("no price") << u"宝贝名称：木梳\r\n数量：3\r\n"_s
            << Fields{{u"price"_s, u"0"_s}, {u"priceAmount"_s, u"0"_s}, {u"quantity"_s, u"3"_s},
                      {u"quantityCount"_s, u"3"_s}, {u"goodsName"_s, u"木梳"_s}, {u"marketplace"_s, u"淘宝"_s}};

        // The phone after the buyer's name is looked for from the 1000th byte on.
        QTest::newRow("name line in a text shorter than 1000 bytes") << nameLineAt(100)
            << Fields{{u"name"_s, u"王小明"_s}, {u"phone"_s, u"未知"_s}, {u"phones"_s, u"未知"_s}};
        // 999 bytes come before 王, so it starts exactly where the search begins.
        QTest::newRow("name line beginning at the 1000th byte") << nameLineAt(999)
            << Fields{{u"name"_s, u"王小明"_s}, {u"phone"_s, u"13812345678"_s}};
        // 998 bytes come before 王, which fills the 999th and 1000th bytes. The search begins on
        // its second half and misses the name, so the phone stays unknown; the name itself still
        // comes from the first line.
        QTest::newRow("name line straddling the 1000th byte") << nameLineAt(998)
            << Fields{{u"name"_s, u"王小明"_s}, {u"phone"_s, u"未知"_s}};
        // The placeholder for the missing phone is joined in like a number.
        QTest::newRow("mobile only") << u"手　　机：13900001111\r\n"_s
            << Fields{{u"phone"_s, u"未知"_s}, {u"mobile"_s, u"13900001111"_s}, {u"phones"_s, u"未知;13900001111"_s}};
        QTest::newRow("empty e-mail does not make any line the city")
            << u"电子邮件：\r\n上海市 南京路\r\n"_s << Fields{{u"email"_s, QString()}, {u"city"_s, u"未知"_s}};
    }

    void analyse()
    {
        QFETCH(QString, text);
        QFETCH(Fields, expected);
        const trade::OrderText result = trade::AnalyzeOrderText(text);
        const Fields actual = fieldsOf(result);
        // value() gives an empty string for a row without a message entry, so such a row requires
        // a successful analysis.
        QCOMPARE(result.analysed(), expected.value(u"message"_s).isEmpty());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            // Catches a misspelt key in a row: value() returns an empty string for an unknown key,
            // which would pass wherever an empty field is expected.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QVERIFY2(actual.value(it.key()) == it.value(),
                     qPrintable(u"%1: got \"%2\", expected \"%3\""_s.arg(it.key(), actual.value(it.key()), it.value())));
        }
    }

    // A pasted text damaged at random (bytes changed, stretches doubled or cut, markers of every field
    // put in at random places, so that starts come after ends, skips run past the text's end and a
    // value begins inside a character): it is analysed, whatever it holds, without reading outside the
    // text (the test build runs under the sanitizers) and at once. QUORVEL_FUZZ_SEEDS=n adds n random
    // seeds.
    void damagedText_data()
    {
        QTest::addColumn<quint32>("seed");
        // The row name carries the seed, so one failing seed can be run alone by that name.
        for (quint32 seed : testsupport::FuzzSeeds(200))
            QTest::addRow("seed %u", seed) << seed;
    }

    void damagedText()
    {
        QFETCH(quint32, seed);
        static const QStringList markers{u"买家昵称："_s, u"买家用户名："_s, u"买家电子邮件："_s, u"买家："_s, u"价格："_s, u"城　　市："_s, u"姓　　名："_s, u"宝贝名称："_s, u"宝贝地址："_s, u"小计："_s, u"已售出物品数量："_s, u"您可以在这里查看此物品：\r"_s, u"成交价："_s, u"手　　机："_s, u"数量："_s, u"查看您的物品：\r"_s, u"电　　话："_s, u"电子邮件："_s, u"元"_s, u"\r\n"_s, u"\r"_s, u"\n"_s, u"　"_s};
        QRandomGenerator random(seed);
        // The damage is done to UTF-8 bytes and may break a character; fromUtf8() puts a
        // replacement character for invalid bytes, so the analysis still gets a proper QString.
        QString text = QString::fromUtf8(testsupport::Mutate((random.bounded(2) ? taobaoMail : yiquMail).toUtf8(), random));
        // Puts in 1 to 12 markers. The + 1 on the size allows a place after the last character and
        // keeps the bound above zero when the damage left no text.
        for (int i = 0, n = 1 + int(random.bounded(12)); i < n; ++i)
            text.insert(random.bounded(text.size() + 1), markers[random.bounded(int(markers.size()))]);
        // Created after the text is built, so damaging it does not count towards the limit.
        testsupport::WorkTime clock;
        const trade::OrderText read = trade::AnalyzeOrderText(text);
        // Only a blank text may be refused; damage alone is no reason.
        QVERIFY(read.analysed() || text.trimmed().isEmpty());
        QVERIFY_WITHIN(clock, 2000, u"reading the text"_s);
    }

    // The rows keep two results apart: 未知 when the start or the end marker occurs nowhere in the
    // text, and an empty value when the markers are there with nothing between them.
    void textBetween_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("value");

        QTest::newRow("plain") << u"a：12元"_s << u"a："_s << 0 << u"元"_s << u"12"_s;
        QTest::newRow("no start") << u"a：12元"_s << u"b："_s << 0 << u"元"_s << u"未知"_s;
        QTest::newRow("no end") << u"a：12元"_s << u"a："_s << 0 << u"角"_s << u"未知"_s;
        // Unlike the row before, the end marker does occur, but only ahead of the start; the value
        // then runs to the end of the text.
        QTest::newRow("end only before start: to the end") << u"元a：12"_s << u"a："_s << 0 << u"元"_s << u"12"_s;
        QTest::newRow("end right after start") << u"a：元"_s << u"a："_s << 0 << u"元"_s << QString();
        QTest::newRow("skip an ASCII blank") << u"a： 12 "_s << u"a："_s << 1 << u" "_s << u"12"_s;
        // The full-width blank takes two bytes, so the skip is 2 where an ASCII blank needs 1.
        QTest::newRow("skip a full-width blank") << u"a：　12 "_s << u"a："_s << 2 << u" "_s << u"12"_s;
        QTest::newRow("skip ending inside a character keeps it") << u"a：三件 "_s << u"a："_s << 1 << u" "_s
                                                                 << u"三件"_s;
        // The emoji takes four bytes: a skip of 3 stops inside it and keeps it whole, and the skip
        // of 4 in the next row passes it.
        QTest::newRow("skip ending inside a four-byte character keeps it") << u"a：😀b "_s << u"a："_s << 3
                                                                           << u" "_s << u"😀b"_s;
        QTest::newRow("skip over a four-byte character") << u"a：😀b "_s << u"a："_s << 4 << u" "_s << u"b"_s;
        // Only two bytes follow the start marker, so a skip of 5 overshoots. The result is empty,
        // not 未知, because the start was found.
        QTest::newRow("skip past the end") << u"a：1 "_s << u"a："_s << 5 << u" "_s << QString();
        // 彩中 is B2CA D6D0 in GBK: its middle bytes CA D6 spell 手, which must not end the value.
        QTest::newRow("end marker never matched across two characters") << u"a：彩中手"_s << u"a："_s << 0
                                                                          << u"手"_s << u"彩中"_s;
        QTest::newRow("empty start marker occurs nowhere") << u"a：1"_s << QString() << 0 << u"1"_s << u"未知"_s;
    }

    void textBetween()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(int, skip);
        QFETCH(QString, end);
        QFETCH(QString, value);
        QCOMPARE(trade::TextBetween(text, start, skip, end), value);
    }
};

// A Q_OBJECT class defined in a source file needs its moc output included after the class, as the
// next line does.
QUORVEL_TEST(ordertext, TestOrderText)
#include "tst_ordertext.moc"
