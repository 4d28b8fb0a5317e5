#include "trade/OrderTextAnalysis.h"

#include "common/NumberText.h"
#include "data/Gbk.h"

#include <QUrl>
#include <span>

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

// ---- The markers of each field ----------------------------------------------------------------
//
// A field's markers are tried in their order until one finds a value (an empty value counts as found,
// but for the marker that follows it); a field none of them finds keeps "未知" or takes its own value
// for a missing field. A marker is the start text, the bytes skipped after it and the end text (see
// TextBetween). Markers built from another field's value follow the table in AnalyzeOrderText.

enum class MarkerRule {
    Plain,
    Taobao,     // a value found by this marker tells that the mail comes from 淘宝
    AfterEmpty, // tried only when the marker just before it found an empty value
};

struct Marker {
    QStringView start;
    int skip;
    QStringView end;
    MarkerRule rule = MarkerRule::Plain;
};

enum class Trim {
    Blanks, // the platform's trim, then ASCII and full-width blanks
    Edges,  // the platform's trim only
};

struct FieldMarkers {
    std::span<const Marker> markers;
    QStringView whenMissing = UnknownText;
    Trim trim = Trim::Blanks;
};

constexpr Marker NetNameMarkers[] = {
    {u"会员名：", 0, u"）"},
    {u"买家用户名：", 0, CR},
    {u"用户名：", 0, CR},
    // One blank after the colon is skipped; with two, the first try ends at the second.
    {u"买家昵称：", 1, Blank},
    {u"买家昵称：", 2, Blank, MarkerRule::AfterEmpty},
    {u"买家：", 0, u"您可以联系"},
    {u"用户名:", 0, CR},
};
constexpr FieldMarkers NetNameField{NetNameMarkers, UnknownText, Trim::Edges};

constexpr Marker NameMarkers[] = {
    {u"姓　　名：", 0, u"（"},
    {u"姓名：", 0, CR},
    {u"买家： ", 1, CR},
    {u"买家：", 2, CR, MarkerRule::AfterEmpty},
};
constexpr FieldMarkers NameField{NameMarkers};

constexpr Marker EmailMarkers[] = {
    {u"买家电子邮件：", 0, CR},
    {u"电子邮件：\r\n\r\n\r\n\r\n", 0, Blank},
    {u"电子邮件：", 0, CR},
    {u"买家邮件地址：", 0, CR},
    {u"联系买家：", 0, CR},
    {u"电邮:", 0, CR},
};
constexpr FieldMarkers EmailField{EmailMarkers};

constexpr Marker CityMarkers[] = {
    {u"城　　市：\r\n\r\n\r\n\r\n", 0, CR},
    {u"城市：", 0, CR},
    {u"城　　市：", 0, CR},
    {u"省份：", 0, CR},
};
constexpr FieldMarkers CityField{CityMarkers};

constexpr Marker PhoneMarkers[] = {
    {u"电　　话：\r\n\r\n\r\n\r\n", 0, u"手"},
    {u"电　　话：", 0, CR},
    {u"电话：", 0, CR},
};
constexpr FieldMarkers PhoneField{PhoneMarkers};

constexpr Marker LinkMarkers[] = {
    {u"您可以在这里查看此物品：\r", 0, CR},
    {u"宝贝地址：\r\n\r\n\r\n\r\n", 0, CR, MarkerRule::Taobao},
    {u"宝贝地址：", 0, CR, MarkerRule::Taobao},
    {u"查看您的物品：\r", 0, CR},
};
constexpr FieldMarkers LinkField{LinkMarkers, u""};

constexpr Marker GoodsNameMarkers[] = {
    {u"物品名称：", 0, CR},
    {u"宝贝名字：", 0, CR, MarkerRule::Taobao},
    {u"宝贝标题：\r\n\r\n\r\n\r\n", 0, CR, MarkerRule::Taobao},
    {u"宝贝标题：", 0, CR, MarkerRule::Taobao},
    {u"宝贝名称：", 0, CR, MarkerRule::Taobao},
    {u"成交！", 0, u"（物品号"},
    {u"商品名称:", 0, CR},
    {u"成功售出！", 0, u"物品号"},
};
constexpr FieldMarkers GoodsNameField{GoodsNameMarkers, u""};

constexpr Marker QuantityMarkers[] = {
    {u"数量：\r\n\r\n\r\n\r\n", 0, CR},
    {u"数量：", 0, CR},
    {u"数量：", 1, Blank},
};
constexpr FieldMarkers QuantityField{QuantityMarkers, u"1"};

constexpr Marker PriceMarkers[] = {
    {u"价格：", 0, u"元"},
    {u"价格：\r\n\r\n\r\n\r\n", 0, CR},
    {u"价格：", 0, CR},
    {u"金额：", 0, u"元"},
    {u"成交价：", 0, u"元"},
};
constexpr FieldMarkers PriceField{PriceMarkers, u"0"};

constexpr Marker MobileMarkers[] = {
    {u"手　　机：\r\n\r\n\r\n\r\n", 0, CR},
    {u"手　　机：", 0, CR},
};
constexpr FieldMarkers MobileField{MobileMarkers, u""};

constexpr Marker AddressMarkers[] = {
    {u"地址：", 0, CR},
};
constexpr FieldMarkers AddressField{AddressMarkers, u""};

constexpr Marker PostcodeMarkers[] = {
    {u"邮政编码：", 0, CR},
};
constexpr FieldMarkers PostcodeField{PostcodeMarkers, u""};

// A marketplace is told by a pair of words in the text.
struct MarketplaceMarker {
    QStringView start;
    QStringView end;
    QStringView name;
};

constexpr MarketplaceMarker MarketplaceMarkers[] = {
    {u"我的", u"易趣", u"易趣"},
    {u"淘宝", u"网", u"淘宝"},
};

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
    bool fromTaobao = false;
    const auto first = [&](const FieldMarkers& field) {
        QString value = UnknownText.toString();
        bool triedLast = false;
        for (const Marker& m : field.markers) {
            const bool tryIt = m.rule == MarkerRule::AfterEmpty ? triedLast && value.isEmpty() : !known(value);
            triedLast = tryIt;
            if (!tryIt)
                continue;
            const QString between = TextBetween(text, m.start, m.skip, m.end);
            value = field.trim == Trim::Edges ? platformTrim(between) : clean(between);
            if (m.rule == MarkerRule::Taobao && known(value))
                fromTaobao = true;
        }
        return known(value) ? value : field.whenMissing.toString();
    };

    // Marketplace: every test is made, the last one found wins.
    QString marketplace;
    for (const MarketplaceMarker& m : MarketplaceMarkers)
        if (known(found(m.start, 0, m.end)))
            marketplace = m.name.toString();

    const QString netName = first(NetNameField);
    QString name = first(NameField);
    // Some mails give the buyer as "netname(real name-...)".
    if (usableMarker(netName) && name == netName)
        name = found(QString(netName + u'('), 0, u"-");

    const QString email = first(EmailField);
    QString city = first(CityField);
    // A line starting with the e-mail address carries the city after it; with no address found, the
    // marker would be a bare line break and pick any line.
    if (!known(city) && usableMarker(email))
        city = found(QString(u"\r\n"_s + email), 0, u"\r\n");

    QString phone = first(PhoneField);
    // Further down, a line can start with the buyer's name followed by the phone.
    if (!known(phone) && usableMarker(name))
        phone = platformTrim(TextBetween(fromByte(text, NameLineFromByte), name, 0, CR));

    // A link or a goods name found by a marker only 淘宝 writes makes the mail a 淘宝 one.
    const QString link = first(LinkField);
    const QString goodsName = first(GoodsNameField);
    if (fromTaobao)
        marketplace = u"淘宝"_s;
    QString quantity = first(QuantityField);
    const QString price = first(PriceField);
    const QString mobile = first(MobileField);

    // The first "地址：" can be the tail of "宝贝地址：", the link's own line.
    QString address = first(AddressField);
    if (address == link)
        address.clear();
    const QString postcode = first(PostcodeField);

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
