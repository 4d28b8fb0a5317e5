#pragma once
// The bill of the counter-sale window while it is entered: 29 goods lines as texts, the price level
// and discount a member's level allows, line amounts and totals. The window only shows it; nothing
// here writes to the database (posting is DirectSale.h).

#include "data/Money.h"
#include "sales/DirectSale.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Db;

namespace sales {

// The price levels the 执行价格 box offers.
inline const QString RetailLevel = QStringLiteral("零售价");
inline const QString WholesaleLevel = QStringLiteral("批发价");
inline const QString MemberLevelPrice = QStringLiteral("会员价");
inline const QString DiscountLevel = QStringLiteral("折扣价"); // set by a member's "折扣" level only
const QStringList& PriceLevels();                              // 零售价, 批发价, 会员价

// A goods row as a line is filled from it (the catalogue, or the goods picker's results).
struct SaleGoods {
    QString code;
    QString name;
    QString unit;
    QString spec;
    Money retailPrice;
    Money memberPrice;
    Money wholesalePrice;
};

// The catalogue row of a code as the books keep codes (CleanName), or of a bar code (its first row).
std::optional<SaleGoods> GoodsByCode(Db& db, const QString& code);
std::optional<SaleGoods> GoodsByBarcode(Db& db, const QString& barcode);

// A text the bill takes as a number (blanks around it allowed); nothing otherwise.
std::optional<double> NumberOf(const QString& text);
// The shortest text of a number (at most 15 significant digits).
QString NumberText(double value);

// 数目 × 单价 × 折扣 as text; "0" when one of them is no number (an empty cell included).
QString LineAmount(const SaleLineText& line);

// What a member level allows: its price level and the discount factor of newly filled lines.
struct MemberTerms {
    QString priceLevel = RetailLevel;
    double discount = 1;
};
// "折扣": 折扣价 and the level's factor; "会员价": 会员价; anything else, or no such level: 零售价 and 1.
MemberTerms TermsOfMemberLevel(Db& db, const QString& memberLevel);
// The refusal of a price level chosen by hand for a member, or nothing when it is allowed: a member may
// buy at 会员价 when the level's rule is "会员价", at 零售价 otherwise; any text without a member.
std::optional<QString> PriceLevelRefusal(Db& db, const QString& memberLevel, const QString& chosen);
// The level the box is set back to after a refusal.
QString AllowedHandLevel(Db& db, const QString& memberLevel);

class SaleBill {
public:
    SaleBill();

    const SaleLineText& line(int n) const { return m_lines[n - 1]; } // n = 1..29
    SaleLineText& line(int n) { return m_lines[n - 1]; }
    QList<SaleLineText> lines() const;

    double discountFactor() const { return m_discount; }
    const QString& allowedPriceLevel() const { return m_allowed; }
    void applyTerms(const MemberTerms& terms);

    // Fills line n from a goods row at the price level: 名称, 单位, 规格, 数目 "1", 单价 by the level
    // (零售价 and 折扣价 the retail price; a text that is no level leaves 单价 as it was), 折扣 the
    // current factor, 金额 the line's amount.
    void fill(int n, const SaleGoods& goods, const QString& priceLevel);
    // 金额 of line n := LineAmount.
    void updateAmount(int n);
    // The sum of the 金额 cells (a cell that is no number counts 0), as text.
    QString total() const;
    // 作废: every line empty, the factor back to 1.
    void clear();

private:
    std::array<SaleLineText, SaleLineCount> m_lines;
    double m_discount = 1;
    QString m_allowed = RetailLevel;
};

} // namespace sales
