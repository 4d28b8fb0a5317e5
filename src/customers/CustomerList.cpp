/*
 * Turns the tree's choice and the typed search into one CustomerListQuery, a FROM … WHERE text
 * with its bound values. SearchCustomers takes the condition from the mode table, picks the base
 * (blacklist, class, level or everyone) and has withCondition join the two; select() then puts the
 * fields in front and the order behind. Nothing here runs a statement.
 */
#include "customers/CustomerList.h"

#include "common/SearchModes.h"
#include "data/Db.h"
#include "data/DbError.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace customers {

namespace {

const QStringList fuzzyColumns{u"网名"_s,   u"姓名"_s,     u"电子邮件地址"_s, u"城市"_s, u"地址"_s,
                               u"邮编"_s,   u"电话号码"_s, u"助记码"_s,       u"QQ"_s};

// Built on the first call and shared afterwards. The rows stand in the order the mode box shows
// them, and the last argument is the mode that serves a caption the table does not know.
const SearchModeTable& modeTable()
{
    static const QString fuzzy = QString::fromUtf16(FuzzyMode);
    static const SearchModeTable table(
        u"客户"_s,
        {
            {QString::fromUtf16(ShowAllMode), SearchKind::All, {}},
            {u"按网名查询"_s, SearchKind::Contains, {u"网名"_s}},
            {u"按姓名查询"_s, SearchKind::Contains, {u"姓名"_s}},
            {u"按电子邮件查询"_s, SearchKind::Contains, {u"电子邮件地址"_s}},
            {u"按城市查询"_s, SearchKind::Contains, {u"城市"_s}},
            {u"按地址查询"_s, SearchKind::Contains, {u"地址"_s}},
            {u"按邮编查询"_s, SearchKind::Contains, {u"邮编"_s}},
            {u"按电话号码"_s, SearchKind::Contains, {u"电话号码"_s}},
            {u"按QQ/MSN"_s, SearchKind::Contains, {u"QQ"_s}},
            {u"按客户风格查询"_s, SearchKind::Contains, {u"风格"_s}},
            {u"按客户购买力查询"_s, SearchKind::Contains, {u"购买力"_s}},
            {u"按客户价格敏感度查询"_s, SearchKind::Contains, {u"价格敏感度"_s}},
            {u"按客户印象查询"_s, SearchKind::Contains, {u"客户印象"_s}},
            {fuzzy, SearchKind::Contains, fuzzyColumns},
            // The blacklist view searches like the fuzzy mode, over the blacklist only.
            {QString::fromUtf16(BlacklistMode), SearchKind::Contains, fuzzyColumns},
        },
        fuzzy);
    return table;
}

// The ? marks are filled by position, so the base's values must stay ahead of the condition's:
// class A searched by city binds A first, then the city text.
CustomerListQuery withCondition(CustomerListQuery base, const SearchCondition& condition)
{
    if (condition.isEmpty())
        return base;
    // Looks for WHERE in capitals with a blank on each side; a base that wrote it otherwise would
    // get a second WHERE instead of an AND.
    base.fromWhere += base.fromWhere.contains(u" WHERE "_s) ? condition.andWhere() : condition.where();
    base.params += condition.params;
    return base;
}

} // namespace

QString CustomerListQuery::select(const QString& fields) const
{
    // The fields enter the text unbound, so they must never come from typed input. The row number
    // settles the order of customers whose names sort alike.
    return u"SELECT "_s + fields + u' ' + fromWhere + u" ORDER BY "_s + MainDialect().nameOrder(u"客户.网名"_s) + u", 客户.流水号"_s;
}

QStringList CustomerSearchModes() { return modeTable().captions(); }

CustomerListQuery AllCustomers() { return {u"FROM 客户"_s, {}}; }

CustomerListQuery CustomersOf(const CustomerBaseChoice& choice)
{
    // All leaves the switch for the return below, which also ends the function for a value outside
    // the enum.
    switch (choice.base) {
    case CustomerBase::All: break;
    case CustomerBase::Class: return {u"FROM 客户 WHERE (客户.类别 = ?)"_s, {choice.name}};
    case CustomerBase::Level: return {u"FROM 客户 WHERE (客户.会员等级 = ?)"_s, {choice.name}};
    }
    return AllCustomers();
}

CustomerListQuery BlacklistedCustomers() { return {u"FROM 客户 WHERE (客户.黑名单 = 1)"_s, {}}; }

CustomerListQuery SearchCustomers(const CustomerBaseChoice& choice, const QString& mode, const QString& typed)
{
    const SearchCondition condition = modeTable().condition(mode, typed); // refuses an empty text first
    // The blacklist view drops the tree's choice altogether: with class A chosen, neither its
    // condition nor its name enters the query.
    const bool blacklist = mode == QStringView(BlacklistMode);
    return withCondition(blacklist ? BlacklistedCustomers() : CustomersOf(choice), condition);
}

QString CustomerListOrder() { return MainDialect().nameOrder(u"网名"_s); }

QList<ListColumn> CustomerListColumns()
{
    // The second value is a title that differs from the column's name; only 积分 has one.
    return {
        {u"网名"_s, {}, ColType::Text, 100, true},       {u"姓名"_s, {}, ColType::Text, 60, true},
        {u"会员等级"_s, {}, ColType::Text, 80, false},   {u"城市"_s, {}, ColType::Text, 60, true},
        {u"地址"_s, {}, ColType::Text, 260, false},      {u"电话号码"_s, {}, ColType::Text, 100, false},
        {u"邮编"_s, {}, ColType::Text, 50, false},       {u"电子邮件地址"_s, {}, ColType::Text, 120, false},
        {u"信誉等级"_s, {}, ColType::Text, 64, false},   {u"QQ"_s, {}, ColType::Text, 80, false},
        {u"联系时间"_s, {}, ColType::Text, 160, false},  {u"登记时间"_s, {}, ColType::Date, 60, false},
        {u"积分"_s, u"消费积分"_s, ColType::Integer, 60, false},
        {u"交易次数"_s, {}, ColType::Integer, 50, false}, {u"交易额"_s, {}, ColType::Currency, 60, false},
        {u"风格"_s, {}, ColType::Text, 70, false},       {u"购买力"_s, {}, ColType::Text, 70, false},
        {u"价格敏感度"_s, {}, ColType::Text, 70, false}, {u"客户印象"_s, {}, ColType::Text, 60, false},
    };
}

} // namespace customers
