/*
 * Looks goods up in the catalogue, works out what a member's level allows, and keeps the bill's
 * lines with their amounts. The cells stay texts throughout: NumberOf turns them into numbers for
 * the arithmetic and NumberText turns results back. Terms from TermsOfMemberLevel reach the bill
 * through applyTerms and take effect in later fill calls, so they have to be applied before a line
 * is filled.
 */
#include "sales/SaleBill.h"

#include "common/Helpers.h"
#include "common/NumberText.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"

#include <QLocale>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace sales {

const QStringList& PriceLevels()
{
    static const QStringList levels{RetailLevel, WholesaleLevel, MemberLevelPrice};
    return levels;
}

namespace {

// The column name goes into the SQL text, since a name cannot be bound, so callers must pass a
// fixed column and leave user input to value, which is bound. With several matching rows the
// lowest id wins.
std::optional<SaleGoods> goodsWhere(Db& db, const QString& column, const QString& value)
{
    QSqlQuery q = db.exec(u"SELECT 商品编号, 商品名称, 单位, 规格, 零售价, 会员价, 批发价 FROM 商品目录 WHERE %1 = ? "
                          "ORDER BY id LIMIT 1"_s.arg(column),
                          {value});
    if (!q.next())
        return std::nullopt;
    // The positions follow the SELECT: 会员价 is column 5 and 批发价 column 6, in the order of
    // SaleGoods' fields.
    return SaleGoods{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     Money::fromDb(q.value(4)), Money::fromDb(q.value(5)), Money::fromDb(q.value(6))};
}

} // namespace

std::optional<SaleGoods> GoodsByCode(Db& db, const QString& code)
{
    const QString c = CleanName(code);
    if (c.isEmpty())
        return std::nullopt;
    return goodsWhere(db, u"商品编号"_s, c);
}

std::optional<SaleGoods> GoodsByBarcode(Db& db, const QString& barcode)
{
    if (barcode.trimmed().isEmpty())
        return std::nullopt;
    return goodsWhere(db, u"条码"_s, barcode.trimmed());
}

std::optional<double> NumberOf(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // A text such as "inf" or "nan" must not reach the amounts and totals, so only finite values
    // count as numbers.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString NumberText(double value) { return FormatGeneral(value); }

QString LineAmount(const SaleLineText& line)
{
    const auto q = NumberOf(line.quantity), p = NumberOf(line.price), d = NumberOf(line.discount);
    if (!q || !p || !d)
        return u"0"_s;
    // Quantity 3, price 12.5 and discount 0.9 give 33.75.
    return NumberText(*q * *p * *d);
}

MemberTerms TermsOfMemberLevel(Db& db, const QString& memberLevel)
{
    MemberTerms terms;
    if (memberLevel.trimmed().isEmpty())
        return terms;
    const auto level = customers::FindMemberLevel(db, memberLevel);
    if (!level)
        return terms;
    if (level->rule.trimmed() == customers::RuleDiscount) {
        terms.priceLevel = DiscountLevel;
        terms.discount = level->discount.toDouble();
    } else if (level->rule.trimmed() == customers::RuleMemberPrice) {
        terms.priceLevel = MemberLevelPrice;
    }
    return terms;
}

QString AllowedHandLevel(Db& db, const QString& memberLevel)
{
    const auto level = customers::FindMemberLevel(db, memberLevel);
    return level && level->rule.trimmed() == customers::RuleMemberPrice ? MemberLevelPrice : RetailLevel;
}

std::optional<QString> PriceLevelRefusal(Db& db, const QString& memberLevel, const QString& chosen)
{
    if (memberLevel.isEmpty())
        return std::nullopt;
    // Members at a "折扣" level have 零售价 as their hand level, so 折扣价 picked by hand is refused too.
    if (chosen.trimmed() == AllowedHandLevel(db, memberLevel))
        return std::nullopt;
    return u"该会员不能以"_s + chosen.trimmed() + u"购买商品"_s;
}

SaleBill::SaleBill() = default;

QList<SaleLineText> SaleBill::lines() const { return QList<SaleLineText>(m_lines.begin(), m_lines.end()); }

void SaleBill::applyTerms(const MemberTerms& terms)
{
    m_allowed = terms.priceLevel;
    m_discount = terms.discount;
}

void SaleBill::fill(int n, const SaleGoods& goods, const QString& priceLevel)
{
    SaleLineText& l = line(n);
    l.name = goods.name;
    l.unit = goods.unit;
    l.spec = goods.spec;
    l.quantity = u"1"_s;
    const QString level = priceLevel.trimmed();
    if (level == RetailLevel || level == DiscountLevel)
        l.price = goods.retailPrice.toString();
    else if (level == MemberLevelPrice)
        l.price = goods.memberPrice.toString();
    else if (level == WholesaleLevel)
        l.price = goods.wholesalePrice.toString();
    // The factor is copied into the line, so a later applyTerms leaves this line as it is. The
    // amount comes last because it is computed from the quantity, price and discount cells.
    l.discount = NumberText(m_discount);
    l.amount = LineAmount(l);
}

void SaleBill::updateAmount(int n) { line(n).amount = LineAmount(line(n)); }

QString SaleBill::total() const
{
    double sum = 0;
    for (const SaleLineText& l : m_lines)
        if (const auto v = NumberOf(l.amount))
            sum += *v;
    return NumberText(sum);
}

void SaleBill::clear()
{
    m_lines.fill(SaleLineText());
    m_discount = 1;
}

} // namespace sales
