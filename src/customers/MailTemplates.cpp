/*
 * Fills the marks in mail and text-message templates with the data of one trade.
 * CollectTemplateValues enters every mail name as empty, then reads owner, trade, goods and
 * customer in that order; the customer comes last because the trade names it. The map then goes to
 * TranslateTemplate or TranslateSmsTemplate, which differ in the list of names they replace. The
 * goods table is plain text in fixed columns and is itself one of the values.
 */
#include "customers/MailTemplates.h"

#include "common/Session.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Money.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace customers {

// The list also gives CollectTemplateValues its starting entries, so a new name belongs here as
// well as where its value is read. Its order shows in the result: 交易须知 stands last, so a mark
// inside its text stays as written, while a {.交易须知.} inside an earlier value is still filled.
const QStringList& MailPlaceholders()
{
    static const QStringList names{
        u"商品名称"_s, u"我的主页"_s, u"交易编码"_s, u"客户姓名"_s, u"客户网名"_s, u"客户电话"_s,
        u"客户地址"_s, u"客户邮编"_s, u"客户电邮"_s, u"成交时间"_s, u"发货时间"_s, u"收款时间"_s,
        u"当前时间"_s, u"店铺名称"_s, u"可接受汇款方式"_s, u"我的地址"_s, u"我的邮编"_s, u"我的电话"_s,
        u"我的手机"_s, u"我的姓名"_s, u"我的网名"_s, u"我的Email"_s, u"商品数量"_s, u"商品单价"_s,
        u"应收邮资"_s, u"款项合计"_s, u"客户QQ"_s, u"我的QQ"_s, u"发货方式"_s, u"包裹编号"_s,
        u"货款合计"_s, u"商品列表"_s, u"实际收款"_s, u"交易链接"_s, u"当前日期"_s, u"交易须知"_s,
    };
    return names;
}

// Each of these is a mail name too, so values collected for a mail serve here as well. A mail name
// not listed, such as 客户电话, stays in the message as {.客户电话.}.
const QStringList& SmsPlaceholders()
{
    static const QStringList names{
        u"商品名称"_s, u"客户姓名"_s, u"客户网名"_s, u"成交时间"_s, u"发货时间"_s, u"收款时间"_s,
        u"店铺名称"_s, u"应收邮资"_s, u"款项合计"_s, u"发货方式"_s, u"包裹编号"_s, u"实际收款"_s,
    };
    return names;
}

QString PlaceholderText(const QString& name)
{
    return u"{."_s + name + u".}"_s;
}

QString ReplacePlaceholders(const QString& text, const QStringList& names, const TemplateValues& values)
{
    QString result = text;
    // With 店铺名称 set to 小店, 欢迎光临{.店铺名称.} becomes 欢迎光临小店; without an entry it becomes 欢迎光临, as
    // value() then gives an empty text.
    for (const QString& name : names)
        result.replace(PlaceholderText(name), values.value(name)); // left to right, inserted text skipped
    return result;
}

QString TranslateTemplate(const QString& text, const TemplateValues& values)
{
    if (text.isEmpty())
        return text;
    return ReplacePlaceholders(text, MailPlaceholders(), values);
}

QString TranslateSmsTemplate(const QString& text, const TemplateValues& values)
{
    if (text.isEmpty())
        return text;
    return ReplacePlaceholders(text, SmsPlaceholders(), values);
}

namespace {

// The text cut or padded to width GBK bytes, never splitting a character.
QString Fixed(const QString& text, qsizetype width)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane is two units in a QString and must be measured and
        // copied as one. A high surrogate at the very end is taken alone, so the step does not run
        // past the text.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QStringView piece = QStringView(text).mid(i, len);
        const qsizetype bytes = GbkByteLength(piece);
        // The first character that does not fit ends the text, even if a narrower one follows. At
        // width 5, 中文字 keeps 中文 with 4 bytes, since 字 would make 6, and one blank fills up.
        if (used + bytes > width)
            break;
        out += piece;
        used += bytes;
        i += len;
    }
    // The loop stops before used passes width, so the count of blanks is never negative.
    out += QString(width - used, u' ');
    return out;
}

// The line feed is part of the rule, as it is of the header and of each goods line, so the table's
// parts are joined without separators.
const QString Rule = QString(76, u'-') + u'\n';

QString Text(const QSqlQuery& q, const char16_t* column)
{
    // Qt gives an invalid value for a column the result does not have, and that counts as null
    // too: the text is then empty. The query must stand on a row.
    const QVariant v = q.value(QString::fromUtf16(column));
    return v.isNull() ? QString() : v.toString();
}

QString MoneyText(const QSqlQuery& q, const char16_t* column)
{
    return Money::fromDb(q.value(QString::fromUtf16(column))).toString();
}

} // namespace

QString GoodsRuleLine()
{
    return Rule;
}

QString GoodsTableHead()
{
    // 名称 is four GBK bytes; with twenty blanks on either side it fills the 44 bytes of the name
    // column.
    const QString header = QString(20, u' ') + u"名称"_s + QString(20, u' ') + u"规格"_s + QString(4, u' ') +
                           u"单位 数量 单价 折扣 金额\n"_s;
    return Rule + header + Rule;
}

QString FormatGoodsLine(const QString& name, const QString& spec, const QString& unit, const QString& quantity,
                        const QString& price, const QString& discount, const QString& total)
{
    // The widths add up to 80 bytes and nothing stands between the columns: a name that fills its
    // 44 runs straight into the spec.
    return Fixed(name, 44) + Fixed(spec, 10) + Fixed(unit, 4) + Fixed(quantity, 4) + Fixed(price, 6) +
           Fixed(discount, 5) + Fixed(total, 7) + u'\n';
}

CollectedValues CollectTemplateValues(Db& db, const Session& session, const QString& tradeNo)
{
    CollectedValues out;
    TemplateValues& v = out.values;
    for (const QString& name : MailPlaceholders())
        v.insert(name, QString());
    // The clock is asked once, so date and time agree even around midnight. Both are set before
    // the trade number is checked and are there without one.
    const QDateTime now = session.now();
    v[u"当前日期"_s] = now.date().toString(u"yyyy-MM-dd"_s);
    v[u"当前时间"_s] = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);

    if (tradeNo.isEmpty()) {
        out.messages << NoTradeNoText;
        return out;
    }

    // Only the row with the lowest id counts as the owner.
    QSqlQuery q = db.exec(u"SELECT * FROM 基本信息 ORDER BY id LIMIT 1"_s);
    if (!q.next()) {
        out.messages << NoOwnerText;
    } else {
        v[u"我的主页"_s] = Text(q, u"主页");
        v[u"可接受汇款方式"_s] = Text(q, u"接受汇款方式");
        v[u"我的地址"_s] = Text(q, u"地址");
        v[u"我的邮编"_s] = Text(q, u"邮编");
        v[u"我的电话"_s] = Text(q, u"固定电话");
        v[u"我的手机"_s] = Text(q, u"移动电话");
        v[u"我的姓名"_s] = Text(q, u"姓名");
        v[u"我的网名"_s] = Text(q, u"网名");
        v[u"我的Email"_s] = Text(q, u"电子邮件");
        v[u"我的QQ"_s] = Text(q, u"QQ/MSN");
        v[u"交易须知"_s] = Text(q, u"交易须知");
    }

    q = db.exec(u"SELECT * FROM 交易 WHERE 交易编号=?"_s, {tradeNo});
    if (!q.next()) {
        out.messages << NoTradeText;
    } else {
        v[u"交易编码"_s] = tradeNo;
        v[u"客户姓名"_s] = Text(q, u"客户姓名");
        // The nickname comes from the trade's 客户编码 column, and the customer is looked up by it
        // further down.
        v[u"客户网名"_s] = Text(q, u"客户编码");
        v[u"成交时间"_s] = Text(q, u"网上成交时间");
        v[u"发货时间"_s] = Text(q, u"发货时间");
        v[u"收款时间"_s] = Text(q, u"收到货款时间");
        v[u"店铺名称"_s] = Text(q, u"所在店铺");
        v[u"应收邮资"_s] = MoneyText(q, u"应收邮资");
        // The mark and the column have different names here, as with 实际收款 and 实际收费 below.
        v[u"款项合计"_s] = MoneyText(q, u"最后成交价");
        v[u"发货方式"_s] = Text(q, u"发货方式");
        v[u"包裹编号"_s] = Text(q, u"邮寄包裹编号");
        v[u"货款合计"_s] = MoneyText(q, u"货款合计");
        v[u"实际收款"_s] = MoneyText(q, u"实际收费");
        v[u"交易链接"_s] = Text(q, u"交易链接");
    }

    // The goods hang on the trade number alone, so they are read even when the trade itself was
    // not found. The order by id settles which line is the first.
    q = db.exec(u"SELECT * FROM 货品列表 WHERE 交易编号=? ORDER BY id"_s, {tradeNo});
    int rows = 0;
    qint64 quantity = 0;
    QString table = GoodsTableHead();
    while (q.next()) {
        // Name and unit price are those of the first line only; the other lines show in the table
        // and the quantity.
        if (rows == 0) {
            v[u"商品名称"_s] = Text(q, u"名称");
            v[u"商品单价"_s] = MoneyText(q, u"单价");
        }
        ++rows;
        quantity += q.value(u"数量"_s).toLongLong();
        table += FormatGoodsLine(Text(q, u"名称"), Text(q, u"规格"), Text(q, u"单位"), Text(q, u"数量"),
                                 MoneyText(q, u"单价"), MoneyText(q, u"折扣"), MoneyText(q, u"合计"));
    }
    if (rows == 0) {
        out.messages << NoGoodsText;
    } else {
        // Two lines, 杯子 with 2 and 碟子 with 3, give 杯子等 as the name and 5 as the quantity. Without
        // goods the table's head is dropped and 商品列表 stays empty.
        if (rows > 1)
            v[u"商品名称"_s] += u"等"_s;
        v[u"商品列表"_s] = table + Rule;
        v[u"商品数量"_s] = QString::number(quantity);
    }

    // This needs the trade read before it: when that was not found the nickname is still empty,
    // and the search runs with the empty text.
    q = db.exec(u"SELECT * FROM 客户 WHERE 网名=?"_s, {v.value(u"客户网名"_s)});
    if (!q.next()) {
        out.messages << NoCustomerText;
    } else {
        v[u"客户电话"_s] = Text(q, u"电话号码");
        v[u"客户地址"_s] = Text(q, u"地址");
        v[u"客户邮编"_s] = Text(q, u"邮编");
        v[u"客户电邮"_s] = Text(q, u"电子邮件地址");
        v[u"客户QQ"_s] = Text(q, u"QQ");
    }
    return out;
}

} // namespace customers
