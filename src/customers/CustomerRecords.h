#pragma once
// The rules of 客户 rows that every subsystem shares: the byte limits of its columns, the rows that
// order registration and the direct sale create, the look-up by 网名, the blacklist and the points
// conversion. Net names are compared trimmed and, like every text column, without regard to case.

#include "data/Money.h"

#include <QString>
#include <optional>

class Db;
class QSqlQuery;
struct Session;

namespace customers {

// 网名 is at most 20 bytes in the customer windows, 50 in the direct sale (the column's width).
inline constexpr int WindowNetNameLimit = 20;
inline constexpr int DirectSaleNetNameLimit = 50;

// What registration, the direct sale and the customer windows fill in or read back.
struct CustomerDetails {
    QString netName;       // 网名
    QString name;          // 姓名
    QString city;          // 城市
    QString address;       // 地址
    QString postCode;      // 邮编
    QString phone;         // 电话号码
    QString email;         // 电子邮件地址
    QString qq;            // QQ
    QString credit;        // 信誉等级
    QString contactTime;   // 联系时间
    QString customerClass; // 类别
    QString memberLevel;   // 会员等级
};

// A 客户 row as the trade windows and the points read it.
struct Customer {
    qint64 serial = 0; // 流水号
    CustomerDetails details;
    bool blacklisted = false; // 黑名单
    qint64 points = 0;        // 积分
    Money purchases;          // 交易额
    Money converted;          // 已换算金额
};

// A text longer than its column allows.
struct LimitViolation {
    QString column;  // the 客户 column ("姓名")
    int limit = 0;   // its byte limit (GBK)
    QString message; // the customer windows' text ("姓名太长，请简写！"); other windows map `column`
};

// The first column over its limit, in the order the customer windows check them: 网名, 姓名, 城市,
// 地址, 邮编, 电子邮件地址, 信誉等级, 电话号码, QQ. Texts are measured as given.
std::optional<LimitViolation> CheckCustomerLimits(const CustomerDetails& customer,
                                                  int netNameLimit = WindowNetNameLimit);
// One column alone (the Enter checks of the windows); nothing for a column without a limit.
std::optional<LimitViolation> CheckCustomerField(const QString& column, const QString& text,
                                                 int netNameLimit = WindowNetNameLimit);

// A text as the customer rows keep it: without what shows nothing and the blanks around it
// (CleanName), and empty rather than NULL.
QString StoredText(const QString& text);
// Every text of `customer` as StoredText keeps it.
CustomerDetails StoredDetails(const CustomerDetails& customer);

// The columns of CustomerDetails in the order CustomerDetailsAt reads them, for a SELECT list.
extern const QString CustomerDetailsColumns;
// The details from the query's current row, its columns `first`, `first` + 1, … as listed above.
CustomerDetails CustomerDetailsAt(const QSqlQuery& q, int first);

std::optional<Customer> FindCustomer(Db& db, const QString& netName);
bool CustomerExists(Db& db, const QString& netName);

// Asked (caption "请确认", Yes/No) by registration and the direct sale before their transaction when
// the buyer is an existing customer on the blacklist; No stops them.
inline const QString BlacklistQuestion = QStringLiteral("该用户是黑名单用户，是否继续交易？");
// False as well when there is no such customer.
bool IsBlacklisted(Db& db, const QString& netName);

// The new customer of an order registration: 网名, 姓名, 助记码, 城市, 电子邮件地址, 电话号码,
// 信誉等级 and 联系时间 (empty), 地址, 邮编, 类别, 会员等级, 会员编号 (empty), 登记时间 (today).
// Texts are stored trimmed. Needs right 订单登记; refuses an empty or existing 网名. Runs inside the
// caller's transaction when there is one.
qint64 AddRegisteredCustomer(Db& db, const Session& session, const CustomerDetails& customer);
// The new customer of a direct sale: 网名, 助记码, 姓名, 电话号码, 登记时间 (today), 类别, 地址, 邮编,
// 电子邮件地址. Needs right 直接销售; otherwise as above.
qint64 AddDirectSaleCustomer(Db& db, const Session& session, const CustomerDetails& customer);

// The points conversion at trade completion and direct sale.
enum class PointsResult {
    Converted,  // the row was updated (possibly with 0 points)
    NoRate,     // 购物金额 unusable: nothing changed; the window shows PointsRateMessage after the commit
    NoCustomer, // no row with that 网名: nothing changed, nothing to show
};
inline const QString PointsRateMessage =
    QStringLiteral("换算购物积分失败，请在“系统”-“系统设置”做正确设置！");
// 积分 += n, 交易额 += amount, 已换算金额 += n × 购物金额, where n = (交易额 + amount − 已换算金额) ÷
// 购物金额 truncated toward zero; a base below zero (a refund) takes n down to the next whole step, and
// n never takes 积分 below zero. Runs inside the caller's transaction when there is one.
PointsResult ConvertShoppingPoints(Db& db, const QString& netName, Money amount);
// The points of a trade or a counter sale (its number): converts what its amount differs from the
// amount it was converted with before (交易积分; nothing yet: 0), a refund since then taking points
// back, and keeps the amount once converted. Converting the same amount again changes nothing. Runs
// inside the caller's transaction when there is one.
PointsResult ConvertTradePoints(Db& db, const QString& tradeNo, const QString& netName, Money amount);

} // namespace customers
