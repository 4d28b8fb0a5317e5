#pragma once
// Which customers the customer directory lists: the base its trees choose (every customer, one class or
// one member level), the searches of its mode box, and the blacklist view. One value, the statement's
// FROM … WHERE part and its bound values, feeds the list, its reports, labels and exports, and the mass
// mail's queue, so that every list-wide command acts on exactly the rows the operator sees.

#include "common/SqlListModel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace customers {

struct CustomerListQuery {
    QString fromWhere; // "FROM 客户 …", conditions qualified by the table's name
    QVariantList params;

    // The whole statement over the given fields (identifiers from the code), in the directory's
    // order: by 网名 as the operator reads it, then by row number.
    QString select(const QString& fields = QStringLiteral("*")) const;
};

// What the class tree or the member-level tree chose last.
enum class CustomerBase { All, Class, Level };
struct CustomerBaseChoice {
    CustomerBase base = CustomerBase::All;
    QString name; // the class or the level; unused for All
};

// The captions of the mode box, in order: "显示全部", the twelve one-column modes, "模糊查询",
// "显示黑名单".
QStringList CustomerSearchModes();
inline constexpr char16_t ShowAllMode[] = u"显示全部";
inline constexpr char16_t FuzzyMode[] = u"模糊查询";
inline constexpr char16_t BlacklistMode[] = u"显示黑名单";

CustomerListQuery AllCustomers();
// The customers the tree's node selects; "全部" (CustomerBase::All) is every customer.
CustomerListQuery CustomersOf(const CustomerBaseChoice& choice);
CustomerListQuery BlacklistedCustomers();

// A search ("查询") under the tree's choice. The text is taken without the blanks around it; nothing left
// is refused with "请输入查询内容后再查询！" (AppError), whatever the mode. "显示全部" gives the base alone;
// a one-column mode adds that column containing the text; "模糊查询" (and any caption that is not a
// mode) the text in any of 网名, 姓名, 电子邮件地址, 城市, 地址, 邮编, 电话号码, 助记码 and QQ;
// "显示黑名单" narrows the blacklist (every class) by the fuzzy condition. %, _ and quotes are literal.
CustomerListQuery SearchCustomers(const CustomerBaseChoice& choice, const QString& mode, const QString& typed);

// The directory's grid: 19 columns, 积分 titled "消费积分".
QList<ListColumn> CustomerListColumns();
inline constexpr char16_t CustomerListKey[] = u"流水号";
// By 网名 in pinyin order (data/Dialect.h).
QString CustomerListOrder();

} // namespace customers
