#include "trade/OrderTextAnalysis.h"

#include "common/NumberText.h"
#include "data/Gbk.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

constexpr QStringView CR = u"\r";
constexpr QStringView Blank = u" ";
constexpr char16_t FullWidthBlank = u'\u3000';

// Where a phone number after the buyer's name is looked for: from this byte of the text on (the 1000th).
constexpr qsizetype NameLineFromByte = 999;

bool known(const QString& value) { return value != UnknownText; }

// A value from another field used as a marker: only a value that was really found.
bool usableMarker(const QString& value) { return !value.isEmpty() && known(value); }

// Code units of the character at pos (two for a surrogate pair).
qsizetype unitsAt(const QString& text, qsizetype pos)
{
    return pos + 1 < text.size() && text[pos].isHighSurrogate() && text[pos + 1].isLowSurrogate() ? 2 : 1;
}

qsizetype gbkWidth(QStringView character)
{
    if (character.size() == 1 && character[0].unicode() < 0x80)
        return 1;
    return qMax<qsizetype>(1, GbkByteLength(character));
}

// The position `bytes` GBK bytes after pos. When that falls inside a character, the position of that
// character: a skip never leaves half a character behind.
qsizetype skipBytes(const QString& text, qsizetype pos, qsizetype bytes)
{
    while (bytes > 0 && pos < text.size()) {
        const qsizetype units = unitsAt(text, pos);
        const qsizetype width = gbkWidth(QStringView(text).mid(pos, units));
        if (width > bytes)
            break;
        bytes -= width;
        pos += units;
    }
    return pos;
}

// The text from its byte `from` on, starting with the first whole character there.
QString fromByte(const QString& text, qsizetype from)
{
    qsizetype pos = 0;
    qsizetype byte = 0;
    while (byte < from && pos < text.size()) {
        const qsizetype units = unitsAt(text, pos);
        byte += gbkWidth(QStringView(text).mid(pos, units));
        pos += units;
    }
    return text.mid(pos);
}

// Every leading and trailing character up to the blank (controls included), as the old platform trimmed.
QString platformTrim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QString clean(const QString& value) { return TrimBlanks(platformTrim(value)); }

// Pasted text may come with LF or CR line ends (or Unicode separators); the markers expect CR LF.
QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u"\r\n"_s;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            out += u"\r\n"_s;
        } else {
            out += c;
        }
    }
    return out;
}

LinkScheme schemeOf(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.host().isEmpty())
        return LinkScheme::None;
    if (url.scheme() == u"http")
        return LinkScheme::Http;
    if (url.scheme() == u"https")
        return LinkScheme::Https;
    return LinkScheme::None;
}

} // namespace

QString OrderTextHint()
{
    return u"点击这里，删除该段提示文字。然后将淘宝或者易趣或者一拍“商品成交”通知邮件或者他们网站上的订单信息内容"
           u"全部拷入，点击“分析>>”。自动填写交易信息。"_s;
}

QString TextBetween(const QString& text, QStringView start, int skip, QStringView end)
{
    // An empty marker occurs nowhere (the old string search answered "not found" for it).
    if (start.isEmpty() || end.isEmpty())
        return UnknownText.toString();
    const qsizetype p = text.indexOf(start);
    if (p < 0 || !text.contains(end))
        return UnknownText.toString();
    const qsizetype v = skipBytes(text, p + start.size(), qMax(skip, 0));
    qsizetype stop = text.indexOf(end, v);
    if (stop < 0)
        stop = text.size();
    return text.mid(v, stop - v);
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == FullWidthBlank))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == FullWidthBlank))
        --last;
    return text.mid(first, last - first);
}

OrderText AnalyzeOrderText(const QString& pasted)
{
    OrderText r;
    if (pasted.isEmpty()) {
        r.message = u"内容不能为空！"_s;
        return r;
    }
    const QString text = withCrLf(pasted);
    const auto found = [&](QStringView start, int skip, QStringView end) {
        return clean(TextBetween(text, start, skip, end));
    };
    const auto foundTrimmed = [&](QStringView start, int skip, QStringView end) {
        return platformTrim(TextBetween(text, start, skip, end));
    };
    QString marketplace;

    // Marketplace: both tests are made, the second wins.
    if (known(found(u"我的", 0, u"易趣")))
        marketplace = u"易趣"_s;
    if (known(found(u"淘宝", 0, u"网")))
        marketplace = u"淘宝"_s;

    QString netName = foundTrimmed(u"会员名：", 0, u"）");
    if (!known(netName))
        netName = foundTrimmed(u"买家用户名：", 0, CR);
    if (!known(netName))
        netName = foundTrimmed(u"用户名：", 0, CR);
    if (!known(netName)) {
        // One blank after the colon is skipped; with two, the first try ends at the second.
        netName = foundTrimmed(u"买家昵称：", 1, Blank);
        if (netName.isEmpty())
            netName = foundTrimmed(u"买家昵称：", 2, Blank);
    }
    if (!known(netName))
        netName = foundTrimmed(u"买家：", 0, u"您可以联系");
    if (!known(netName))
        netName = foundTrimmed(u"用户名:", 0, CR);

    QString name = found(u"姓　　名：", 0, u"（");
    if (!known(name))
        name = found(u"姓名：", 0, CR);
    if (!known(name)) {
        name = found(u"买家： ", 1, CR);
        if (name.isEmpty())
            name = found(u"买家：", 2, CR);
    }
    // Some mails give the buyer as "netname(real name-...)".
    if (usableMarker(netName) && name == netName)
        name = found(QString(netName + u'('), 0, u"-");

    QString email = found(u"买家电子邮件：", 0, CR);
    if (!known(email))
        email = found(u"电子邮件：\r\n\r\n\r\n\r\n", 0, Blank);
    if (!known(email))
        email = found(u"电子邮件：", 0, CR);
    if (!known(email))
        email = found(u"买家邮件地址：", 0, CR);
    if (!known(email))
        email = found(u"联系买家：", 0, CR);
    if (!known(email))
        email = found(u"电邮:", 0, CR);

    QString city = found(u"城　　市：\r\n\r\n\r\n\r\n", 0, CR);
    if (!known(city))
        city = found(u"城市：", 0, CR);
    if (!known(city))
        city = found(u"城　　市：", 0, CR);
    if (!known(city))
        city = found(u"省份：", 0, CR);
    // A line starting with the e-mail address carries the city after it; with no address found, the
    // marker would be a bare line break and pick any line.
    if (!known(city) && usableMarker(email))
        city = found(QString(u"\r\n"_s + email), 0, u"\r\n");

    QString phone = found(u"电　　话：\r\n\r\n\r\n\r\n", 0, u"手");
    if (!known(phone))
        phone = found(u"电　　话：", 0, CR);
    if (!known(phone))
        phone = found(u"电话：", 0, CR);
    // Further down, a line can start with the buyer's name followed by the phone.
    if (!known(phone) && usableMarker(name))
        phone = platformTrim(TextBetween(fromByte(text, NameLineFromByte), name, 0, CR));

    QString link = found(u"您可以在这里查看此物品：\r", 0, CR);
    if (!known(link)) {
        link = found(u"宝贝地址：\r\n\r\n\r\n\r\n", 0, CR);
        if (!known(link))
            link = found(u"宝贝地址：", 0, CR);
        if (known(link))
            marketplace = u"淘宝"_s;
    }
    if (!known(link))
        link = found(u"查看您的物品：\r", 0, CR);
    if (!known(link))
        link.clear();

    QString goodsName = found(u"物品名称：", 0, CR);
    if (!known(goodsName)) {
        goodsName = found(u"宝贝名字：", 0, CR);
        if (!known(goodsName))
            goodsName = found(u"宝贝标题：\r\n\r\n\r\n\r\n", 0, CR);
        if (!known(goodsName))
            goodsName = found(u"宝贝标题：", 0, CR);
        if (!known(goodsName))
            goodsName = found(u"宝贝名称：", 0, CR);
        if (known(goodsName))
            marketplace = u"淘宝"_s;
    }
    if (!known(goodsName))
        goodsName = found(u"成交！", 0, u"（物品号");
    if (!known(goodsName))
        goodsName = found(u"商品名称:", 0, CR);
    if (!known(goodsName))
        goodsName = found(u"成功售出！", 0, u"物品号");
    if (!known(goodsName))
        goodsName.clear();

    QString quantity = found(u"数量：\r\n\r\n\r\n\r\n", 0, CR);
    if (!known(quantity))
        quantity = found(u"数量：", 0, CR);
    if (!known(quantity))
        quantity = found(u"数量：", 1, Blank);
    if (!known(quantity))
        quantity = u"1"_s;

    QString price = found(u"价格：", 0, u"元");
    if (!known(price))
        price = found(u"价格：\r\n\r\n\r\n\r\n", 0, CR);
    if (!known(price))
        price = found(u"价格：", 0, CR);
    if (!known(price))
        price = found(u"金额：", 0, u"元");
    if (!known(price))
        price = found(u"成交价：", 0, u"元");
    if (!known(price))
        price = u"0"_s;

    QString mobile = found(u"手　　机：\r\n\r\n\r\n\r\n", 0, CR);
    if (!known(mobile))
        mobile = found(u"手　　机：", 0, CR);
    if (!known(mobile))
        mobile.clear();

    // The first "地址：" can be the tail of "宝贝地址：", the link's own line.
    QString address = found(u"地址：", 0, CR);
    if (!known(address) || address == link)
        address.clear();

    QString postcode = found(u"邮政编码：", 0, CR);
    if (!known(postcode))
        postcode.clear();

    // A mail about several pieces sold gives the subtotal: the quantity is subtotal / unit price.
    if (known(found(u"已售出物品数量：", 0, CR))) {
        const auto subtotal = Money::parse(found(u"小计：", 0, u"元"));
        const auto unitPrice = Money::parse(price);
        if (subtotal && unitPrice && !unitPrice->isZero())
            quantity = FormatGeneral(double(subtotal->raw()) / double(unitPrice->raw()));
    }

    QString phones;
    if (mobile.isEmpty())
        phones = phone;
    else if (phone.isEmpty())
        phones = mobile;
    else
        phones = phone + u';' + mobile;

    r.marketplace = platformTrim(marketplace);
    r.netName = platformTrim(netName);
    r.name = platformTrim(name);
    r.email = platformTrim(email);
    r.city = platformTrim(city);
    r.phone = platformTrim(phone);
    r.mobile = platformTrim(mobile);
    r.phones = platformTrim(phones);
    r.link = platformTrim(link);
    r.linkScheme = schemeOf(r.link);
    r.goodsName = platformTrim(goodsName);
    r.quantity = platformTrim(quantity);
    r.price = platformTrim(price);
    r.address = platformTrim(address);
    r.postcode = platformTrim(postcode);

    bool whole = false;
    const int count = r.quantity.toInt(&whole);
    if (whole)
        r.quantityCount = count;
    r.priceAmount = Money::parse(r.price);
    return r;
}

} // namespace trade
