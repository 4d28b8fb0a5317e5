/*
 * Keeps the table of member levels and turns a customer's level into the price basis for a sale.
 * The check functions return a refusal text or nothing, so a form can call them while the user
 * types; saving runs the name and rule checks again inside its transaction and throws the refusal
 * instead. Pricing looks the level up by name and reads its rule and factor.
 */
#include "customers/MemberLevels.h"

#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QLocale>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace customers {

const QStringList& MemberLevelRules()
{
    static const QStringList rules{RuleMemberPrice, RuleDiscount, RuleNone};
    return rules;
}

namespace {

// Reads by position: id, name, rule, discount. Both SELECTs that feed it must keep this column
// order.
MemberLevel levelOf(const QSqlQuery& q)
{
    return {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), Money::fromDb(q.value(3))};
}

} // namespace

QList<MemberLevel> MemberLevelRows(Db& db)
{
    QList<MemberLevel> rows;
    QSqlQuery q = db.exec(u"SELECT id, 会员等级, 优惠措施, 折扣 FROM 会员等级目录 ORDER BY id"_s);
    while (q.next())
        rows.append(levelOf(q));
    return rows;
}

QStringList MemberLevelNames(Db& db)
{
    QStringList names;
    for (const MemberLevel& l : MemberLevelRows(db))
        names.append(l.name);
    return names;
}

std::optional<MemberLevel> FindMemberLevel(Db& db, const QString& name)
{
    // Should several rows match the name, the lowest id wins, so the answer stays the same from
    // call to call.
    QSqlQuery q = db.exec(u"SELECT id, 会员等级, 优惠措施, 折扣 FROM 会员等级目录 "
                          "WHERE 会员等级 = ? ORDER BY id LIMIT 1"_s,
                          {name.trimmed()});
    if (!q.next())
        return std::nullopt;
    return levelOf(q);
}

std::optional<QString> CheckMemberLevelName(Db& db, const QString& typed, qint64 changingId)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return u"会员等级不能为空!"_s;
    // The limit counts GBK bytes, not characters: a Chinese character takes two.
    if (GbkByteLength(name) > MemberLevelNameLimit)
        return u"会员等级太长，请简写！"_s;
    // Saving a level under its own name (or that name in another case) finds only its own row.
    if (db.exists(u"SELECT 1 FROM 会员等级目录 WHERE 会员等级 = ? AND id <> ?"_s,
                  {name, changingId}))
        return u"会员等级重复，请重新输入！"_s;
    return std::nullopt;
}

std::optional<QString> CheckMemberLevelRule(const QString& rule)
{
    const QString r = rule.trimmed();
    // An empty rule passes as well as the listed ones; PricingForLevel then leaves the pricing at
    // its defaults.
    if (r.isEmpty() || MemberLevelRules().contains(r))
        return std::nullopt;
    return u"该优惠措施不存在，请重新选择！"_s;
}

DiscountCheck CheckMemberLevelDiscount(const QString& text)
{
    // "0,8" is no number here even on a desktop whose locale writes a decimal comma.
    QLocale c = QLocale::c();
    // Otherwise the comma would count as a thousands separator and "1,000" would be read as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double number = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return {u"折扣应该为数字！"_s, {}};
    if (number < 0 || number > 1)
        return {u"不正常折扣输入!"_s, {}};
    // The factor as stored: a tiny factor that rounds to 0 asks like 0 itself.
    return {std::nullopt, Money::fromDouble(number)};
}

qint64 SaveMemberLevel(Db& db, const Session& session, qint64 id, const QString& name, const QString& rule,
                       Money discount)
{
    RequireRight(session, rights::DirectoryEdit);
    // Opened before the checks so that the duplicate search and the write share one transaction; a
    // refusal throws before the commit.
    Transaction tx(db);
    if (auto refusal = CheckMemberLevelName(db, name, id))
        throw AppError(*refusal);
    // The discount arrives as Money, not through CheckMemberLevelDiscount, so its range is tested
    // again, whatever the rule.
    if (discount < Money() || discount > Money::fromUnits(1))
        throw AppError(u"不正常折扣输入!"_s);
    if (auto refusal = CheckMemberLevelRule(rule))
        throw AppError(*refusal);
    const QString r = rule.trimmed();
    // Only the discount rule keeps its factor. With any other rule 1 is stored: a discount of 0.8
    // passed along with RuleMemberPrice is saved as 1.
    const Money factor = r == RuleDiscount ? discount : Money::fromUnits(1);
    const QVariantList values{name.trimmed(), r, factor.toDb()};
    // An id of 0 means a new level; the id from the insert is then what the caller gets back.
    if (id == 0) {
        id = db.insert(u"会员等级目录"_s, u"INSERT INTO 会员等级目录 (会员等级, 优惠措施, 折扣) VALUES (?, ?, ?)"_s, values);
    } else if (db.exec(u"UPDATE 会员等级目录 SET 会员等级 = ?, 优惠措施 = ?, 折扣 = ? WHERE id = ?"_s,
                       values + QVariantList{id})
                   .numRowsAffected() == 0) {
        // Deleted meanwhile at another station: saying "saved" would be wrong.
        throw AppError(u"该会员等级已被删除，请刷新后重试！"_s);
    }
    tx.commit();
    return id;
}

void DeleteMemberLevel(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    // An id that is already gone matches no row and passes silently, unlike in SaveMemberLevel.
    db.exec(u"DELETE FROM 会员等级目录 WHERE id = ?"_s, {id});
    tx.commit();
}

Money MemberPricing::unitPrice(Money retailPrice, Money memberPrice) const
{
    // A discounted basis also yields the retail price: the factor is not multiplied in here but
    // stays in discount for the caller.
    return basis == PriceBasis::Member ? memberPrice : retailPrice;
}

QString MemberPricing::priceLevel() const
{
    switch (basis) {
    case PriceBasis::Member: return u"会员价"_s;
    case PriceBasis::Discounted: return u"折扣价"_s;
    case PriceBasis::Retail: break;
    }
    return u"零售价"_s;
}

QString MemberPricing::priceText() const
{
    const QString head = u"当前交易执行价格："_s;
    switch (basis) {
    case PriceBasis::Member: return head + u"会员价"_s;
    case PriceBasis::Discounted: return head + discount.toString() + u"折"_s;
    case PriceBasis::Retail: break;
    }
    return head + u"零售价"_s;
}

MemberPricing PricingForLevel(Db& db, const QString& levelName)
{
    MemberPricing pricing;
    if (levelName.trimmed().isEmpty())
        return pricing;
    // A blank or unknown level name is no error; both return the default pricing.
    const std::optional<MemberLevel> level = FindMemberLevel(db, levelName);
    if (!level)
        return pricing;
    const QString rule = level->rule.trimmed();
    // A discount level stored with 0.8 gives the Discounted basis and 0.8; the member price rule
    // sets only the basis.
    if (rule == RuleDiscount) {
        pricing.basis = PriceBasis::Discounted;
        pricing.discount = level->discount;
    } else if (rule == RuleMemberPrice) {
        pricing.basis = PriceBasis::Member;
    }
    return pricing;
}

} // namespace customers
