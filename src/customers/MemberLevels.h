#pragma once
// The member levels (会员等级目录) with their discount rules, and the price a level gives a goods line
// in order registration and the direct sale.

#include "data/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace customers {

// The values of 优惠措施; an empty rule is allowed and gives the retail price.
inline const QString RuleMemberPrice = QStringLiteral("会员价");
inline const QString RuleDiscount = QStringLiteral("折扣");
inline const QString RuleNone = QStringLiteral("无");
const QStringList& MemberLevelRules();

inline constexpr int MemberLevelNameLimit = 20; // GBK bytes

struct MemberLevel {
    qint64 id = 0;
    QString name;   // 会员等级
    QString rule;   // 优惠措施
    Money discount; // 折扣, a factor from 0 to 1
};

// The rows in the table's own order.
QList<MemberLevel> MemberLevelRows(Db& db);
QStringList MemberLevelNames(Db& db);
// By name, trimmed and without regard to case.
std::optional<MemberLevel> FindMemberLevel(Db& db, const QString& name);

// The checks of the level window; each gives the refusal's text, or nothing when the value passes.
// The name as typed: empty, over 20 bytes, or held by another level (trimmed, without regard to case);
// `changingId` is the level being changed (0 for a new one), whose own name passes.
std::optional<QString> CheckMemberLevelName(Db& db, const QString& name, qint64 changingId = 0);
// The rule: "会员价", "折扣", "无" or empty.
std::optional<QString> CheckMemberLevelRule(const QString& rule);

// The discount as typed, read in the C locale whatever the desktop's locale is.
struct DiscountCheck {
    std::optional<QString> refusal; // "折扣应该为数字！" or "不正常折扣输入!"
    Money value;                    // the factor, when there is no refusal
    bool needsZeroConfirmation() const { return !refusal && value.isZero(); }
};
DiscountCheck CheckMemberLevelDiscount(const QString& text);
// The last step of the discount check: the window asks it (OK/Cancel, caption "Quorvel") when the
// discount is exactly 0, before the level is saved; Cancel fails the check.
inline const QString ZeroDiscountQuestion = QStringLiteral("折扣为0时,售出价格默认为0,确定输入?");

// Writes a new level (id 0) or changes one, in one transaction, after the name, rule and discount
// checks (AppError with their text). Needs right 基本目录修改. The name is stored trimmed; a rule other
// than "折扣" stores the factor 1. Returns the level's id.
qint64 SaveMemberLevel(Db& db, const Session& session, qint64 id, const QString& name, const QString& rule,
                       Money discount);
// Needs right 基本目录修改. Customers naming the level keep the name.
void DeleteMemberLevel(Db& db, const Session& session, qint64 id);

// The price rule of a sale for the member level chosen for it.
enum class PriceBasis {
    Retail,     // no level, "无", empty or another rule: 零售价, factor 1
    Discounted, // "折扣": 零售价 and the level's factor
    Member,     // "会员价": the goods' 会员价, factor 1
};

struct MemberPricing {
    PriceBasis basis = PriceBasis::Retail;
    Money discount = Money::fromUnits(1); // the factor of new goods lines

    // The unit price of a new goods line.
    Money unitPrice(Money retailPrice, Money memberPrice) const;
    // The direct sale's price level: "零售价", "折扣价" or "会员价".
    QString priceLevel() const;
    // Registration's line above the goods lines: "当前交易执行价格：" + "零售价", the factor + "折", or "会员价".
    QString priceText() const;
};
// A level that is empty, not in the directory, or has the rule "无" (or any other) gives the retail
// price with factor 1.
MemberPricing PricingForLevel(Db& db, const QString& levelName);

} // namespace customers
