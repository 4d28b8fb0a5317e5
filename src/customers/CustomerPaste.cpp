#include "customers/CustomerPaste.h"

#include "data/DbError.h"

using namespace Qt::Literals::StringLiterals;

namespace customers {

namespace {

const QString Unknown = u"未知"_s;

// The labels as the marketplaces write them: full-width blanks inside the word, a full-width colon,
// then (for seven of them) an ASCII blank and a full-width blank.
const QString NameLabel = u"姓　　名： 　"_s;
const QString NetNameLabel = u"会员名："_s;
const QString PhoneLabel = u"电　　话： 　"_s;
const QString MobileLabel = u"手　　机： 　"_s;
const QString EmailLabel = u"电子邮件： 　"_s;
const QString AddressLabel = u"收货地址： 　"_s;
const QString PostCodeLabel = u"邮政编码： 　"_s;
const QString CityLabel = u"城　　市： 　"_s;

// A tab or another control character copied along with a web page never belongs to a value.
QString field(const QString& text, const QString& label, const QString& terminator = {})
{
    QString value = TrimControls(ValueAfterLabel(text, label, terminator));
    value.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return value;
}

} // namespace

QString CustomerPasteHint()
{
    return u"点击此处，删除提示性文字。将易趣或者淘宝的客户资料粘贴进来，点击分析。自动填写客户资料"_s;
}

QString ValueAfterLabel(const QString& text, const QString& label, const QString& terminator)
{
    const qsizetype at = text.indexOf(label);
    if (label.isEmpty() || at < 0)
        return Unknown;
    const qsizetype start = at + label.size();
    qsizetype end = text.size();
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || (!terminator.isEmpty() && QStringView(text).mid(i).startsWith(terminator))) {
            end = i;
            break;
        }
    }
    return text.mid(start, end - start);
}

QString TrimControls(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

PastedCustomer AnalyzeCustomerText(const QString& text)
{
    if (text.isEmpty())
        throw AppError(u"内容不能为空！"_s);
    PastedCustomer c;
    c.name = field(text, NameLabel, u"　"_s);
    c.netName = field(text, NetNameLabel, u"）"_s);
    const QString phone = field(text, PhoneLabel);
    const QString mobile = field(text, MobileLabel);
    c.email = field(text, EmailLabel);
    c.address = field(text, AddressLabel);
    c.postCode = field(text, PostCodeLabel);
    c.city = field(text, CityLabel);
    c.phone = TrimControls(phone + u' ' + mobile);
    return c;
}

} // namespace customers
