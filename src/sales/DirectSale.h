#pragma once
// Posting a direct sale over the counter: the bill as the window holds it (texts), the checks that
// refuse it, and the posting itself. The window asks its questions (a generated 网名, 实收 differing
// from 应收, an existing or blacklisted customer, a shortage) before PostDirectSale runs; posting
// checks the bill again and writes everything in one transaction: the new customer, the stock-out bill
// "ck-…", the goods lines, the stock, the finished trade "直接销售", the return visit and the points
// when switched on, and the bank and cash-book rows. A refusal or an error writes nothing at all.

#include "customers/CustomerRecords.h"
#include "data/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace sales {

inline constexpr int SaleLineCount = 29;

// One line of the goods grid, its cells as shown.
struct SaleLineText {
    QString code;     // 编号
    QString name;     // 名称
    QString unit;     // 单位
    QString spec;     // 规格
    QString quantity; // 数目
    QString price;    // 单价
    QString discount; // 折扣
    QString amount;   // 金额

    bool operator==(const SaleLineText&) const = default;
};

// The bill as the window holds it when "售出[&S]" is pressed.
struct SaleForm {
    customers::CustomerDetails buyer; // 网名 (empty: a "KH" number is drawn), 姓名, 类别, 电话, 电邮, 地址, 邮编
    QString date;                     // 日期, yyyy-mm-dd
    QString due;                      // 应收
    QString received;                 // 实收
    QString method;                   // 方式
    bool toCashBook = true;           // 计入收支帐
    bool toBank = false;              // 计入银行帐
    QString remarks;                  // 备注
    QList<SaleLineText> lines;        // lines 1..29 in order
};

// Where the window puts the focus for a refusal.
enum class SaleField { NetName, Class, Phone, Due, Received, Date, Grid, Method };

struct SaleRefusal {
    QString message;
    SaleField field = SaleField::NetName;
    int line = 0; // for SaleField::Grid: the line (1..29)
};

// The checks of a bill in the order the operator meets them; nothing when it may be posted (after the
// questions). Blanks around the texts do not count; a 网名 of blanks is empty. A line without 编号 must
// be empty (its 金额 may read 0), and no line with a 编号 may stand below it.
std::optional<SaleRefusal> CheckSaleForm(Db& db, const SaleForm& form);

// The lines the sale posts: from line 1 down to the last line with a 编号 (CheckSaleForm refuses a
// used line below an empty one).
QList<SaleLineText> UsedLines(const QList<SaleLineText>& lines);

// The goods codes whose stock the sale's lines (summed per goods item) would take below zero; a code
// without a 库存 row counts 0.
QStringList SaleShortages(Db& db, const SaleForm& form);

// The questions and messages the window shows, in their order.
inline const QString GenerateNetNameQuestion =
    QStringLiteral("客户网名不能为空，如果没有系统可以自动生成；确认要自动生成吗！");
inline const QString AmountsDifferQuestion = QStringLiteral("实收款和应收款不符，请确认！");
inline const QString ExistingCustomerQuestion =
    QStringLiteral("该客户已经存在，请确认。否则，请取消操作，重新填写客户名称！");
inline const QString NewCustomerMessage =
    QStringLiteral("该客户为新客户，即将加入客户目录。更详细信息请在客户目录编辑 ！");
inline const QString ShortageQuestion = QStringLiteral("该商品库存不足是否继续出售？");
inline const QString ShortageCaption = QStringLiteral("是否继续出售");
inline const QString ShortageRefusal = QStringLiteral("库存不足，销售失败！");
inline const QString SoldMessage = QStringLiteral("售出成功！");

struct PostedSale {
    QString number;          // the "sc-" trade number, drawn inside the transaction
    QString stockOutNumber;  // the "ck-" number
    QString netName;         // the buyer's 网名 (a drawn "KH" number when the form had none)
    bool newCustomer = false;
    Money cost;              // Σ 进货单价 × 数量, kept in the sale's 交易费用
    std::optional<customers::PointsResult> points; // when points are switched on
};

// Posts the bill. Needs right 直接销售. shortageAccepted: the operator agreed to sell below zero
// (only asked when negative stock is allowed; otherwise a shortage is refused with ShortageRefusal).
// Refusals are AppError with the window's text; nothing is written then.
PostedSale PostDirectSale(Db& db, const Session& session, const SaleForm& form, bool shortageAccepted);

} // namespace sales
