/*
 * Cleans, checks, finds and creates customer rows, and turns purchase amounts into points. Both
 * creators follow one path: check the right, clean the texts with StoredDetails, then look the
 * name up and insert it within one transaction. They do not measure the texts, so a caller that
 * wants the length messages runs CheckCustomerLimits itself. ConvertTradePoints works out what
 * changed since a trade's last conversion and hands the difference to ConvertShoppingPoints, which
 * alone updates the customer's points and totals.
 */
#include "customers/CustomerRecords.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/Schema.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace customers {

namespace {

// The member pointer ties a column to its field in CustomerDetails, so that one table drives both
// the length checks and the cleaning in StoredDetails.
struct LimitedColumn {
    const char16_t* column;
    const char16_t* message;
    QString CustomerDetails::*field;
};

// The order and the texts of the customer windows' save checks.
const std::array<LimitedColumn, 9> limitedColumns{{
    {u"网名", u"网名太长，请简写！", &CustomerDetails::netName},
    {u"姓名", u"姓名太长，请简写！", &CustomerDetails::name},
    {u"城市", u"城市名称太长，请简写！", &CustomerDetails::city},
    {u"地址", u"地址太长，请简写！", &CustomerDetails::address},
    {u"邮编", u"邮编太长，请简写！", &CustomerDetails::postCode},
    {u"电子邮件地址", u"Email地址太长，请简写！", &CustomerDetails::email},
    {u"信誉等级", u"信誉信息太长，请简写！", &CustomerDetails::credit},
    {u"电话号码", u"电话信息太长，请简写！", &CustomerDetails::phone},
    {u"QQ", u"QQ/MSN号码太长，请简写！", &CustomerDetails::qq},
}};

// The limit of 网名 comes from the caller because the windows differ in it; the others come from the
// schema. 0 means no limit, which is also the answer for a column the schema does not have.
int limitOf(const QString& column, int netNameLimit)
{
    if (column == u"网名")
        return netNameLimit;
    static const schema::Table* table = schema::FindTable(u"客户");
    const schema::Column* c = table ? table->column(column) : nullptr;
    return c ? c->byteLimit : 0;
}

std::optional<LimitViolation> check(const LimitedColumn& lc, const QString& text, int netNameLimit)
{
    const QString column = QString::fromUtf16(lc.column);
    const int limit = limitOf(column, netNameLimit);
    // Counts GBK bytes, not characters: a Chinese character takes two, so under a limit of 20 ten
    // of them pass and eleven (22 bytes) are refused.
    if (limit > 0 && GbkByteLength(text) > limit)
        return LimitViolation{column, limit, QString::fromUtf16(lc.message)};
    return std::nullopt;
}

// Both creators refuse what would break the key; the callers have looked the name up already, so a
// row found here was added meanwhile by another station.
void requireNewNetName(Db& db, const QString& netName)
{
    // Expects a name already cleaned by StoredDetails; one typed as blanks only arrives here
    // empty.
    if (netName.isEmpty())
        throw AppError(u"网名不能为空！"_s);
    if (CustomerExists(db, netName))
        throw AppError(u"网名重复，请重新输入！"_s);
}

// Writes one ? per column, so `values` must match `columns` in number and order. The column names
// go into the text as they are and must come from the code.
qint64 insertCustomer(Db& db, const QStringList& columns, const QVariantList& values)
{
    const QString marks = QStringList(columns.size(), u"?"_s).join(u", "_s);
    return db.insert(u"客户"_s, u"INSERT INTO 客户 (%1) VALUES (%2)"_s.arg(columns.join(u", "_s), marks), values);
}

} // namespace

// The order must match the pointer list in CustomerDetailsAt, and FindCustomer counts on there
// being twelve columns.
const QString CustomerDetailsColumns =
    u"网名, 姓名, 城市, 地址, 邮编, 电话号码, 电子邮件地址, QQ, 信誉等级, 联系时间, 类别, 会员等级"_s;

CustomerDetails CustomerDetailsAt(const QSqlQuery& q, int first)
{
    CustomerDetails d;
    // Filled purely by position: exchanging two entries here without doing so in
    // CustomerDetailsColumns would swap the two values with no error.
    QString* const fields[] = {&d.netName, &d.name,  &d.city,   &d.address,     &d.postCode,      &d.phone,
                               &d.email,   &d.qq,    &d.credit, &d.contactTime, &d.customerClass, &d.memberLevel};
    for (QString* field : fields)
        *field = q.value(first++).toString();
    return d;
}

QString StoredText(const QString& text) { return CleanName(text); }

CustomerDetails StoredDetails(const CustomerDetails& c)
{
    CustomerDetails t = c;
    // A pasted right-to-left override would show the name reversed on every list and printout.
    t.netName = CleanName(t.netName);
    t.name = CleanName(t.name);
    for (const LimitedColumn& lc : limitedColumns)
        t.*lc.field = StoredText(t.*lc.field);
    // These three have no row in limitedColumns, so the loop above passes them by; a new field
    // without a length limit needs its own line here too.
    t.contactTime = StoredText(t.contactTime);
    t.customerClass = StoredText(t.customerClass);
    t.memberLevel = StoredText(t.memberLevel);
    return t;
}

std::optional<LimitViolation> CheckCustomerLimits(const CustomerDetails& customer, int netNameLimit)
{
    for (const LimitedColumn& lc : limitedColumns)
        if (auto v = check(lc, customer.*lc.field, netNameLimit))
            return v;
    return std::nullopt;
}

std::optional<LimitViolation> CheckCustomerField(const QString& column, const QString& text, int netNameLimit)
{
    for (const LimitedColumn& lc : limitedColumns)
        if (column == lc.column)
            return check(lc, text, netNameLimit);
    return std::nullopt;
}

std::optional<Customer> FindCustomer(Db& db, const QString& netName)
{
    // The name is cleaned the same way as when a row is stored, so a name typed with blanks around
    // it still finds its customer.
    QSqlQuery q = db.exec(u"SELECT 流水号, %1, 黑名单, 积分, 交易额, 已换算金额 FROM 客户 WHERE 网名 = ?"_s.arg(
                              CustomerDetailsColumns),
                          {CleanName(netName)});
    if (!q.next())
        return std::nullopt;
    Customer c;
    c.serial = q.value(0).toLongLong();
    c.details = CustomerDetailsAt(q, 1);
    // Column 0 is the serial and the details fill 1 to 12, so the remaining columns start at 13;
    // adding a detail column shifts all four indexes.
    c.blacklisted = q.value(13).toInt() != 0;
    c.points = q.value(14).toLongLong();
    c.purchases = Money::fromDb(q.value(15));
    c.converted = Money::fromDb(q.value(16));
    return c;
}

bool CustomerExists(Db& db, const QString& netName)
{
    return db.exists(u"SELECT 1 FROM 客户 WHERE 网名 = ?"_s, {CleanName(netName)});
}

bool IsBlacklisted(Db& db, const QString& netName)
{
    return db.exists(u"SELECT 1 FROM 客户 WHERE 网名 = ? AND 黑名单 = 1"_s, {CleanName(netName)});
}

qint64 AddRegisteredCustomer(Db& db, const Session& session, const CustomerDetails& customer)
{
    RequireRight(session, rights::OrderEntry);
    const CustomerDetails c = StoredDetails(customer);
    Transaction tx(db);
    requireNewNetName(db, c.netName);
    // The values follow the column list one by one. 助记码 is derived from the cleaned name, while
    // credit, contactTime and qq of the argument are not used.
    const qint64 serial = insertCustomer(
        db,
        {u"网名"_s, u"姓名"_s, u"助记码"_s, u"城市"_s, u"电子邮件地址"_s, u"电话号码"_s, u"信誉等级"_s,
         u"联系时间"_s, u"地址"_s, u"邮编"_s, u"类别"_s, u"会员等级"_s, u"会员编号"_s, u"登记时间"_s},
        {c.netName, c.name, PinyinInitials(c.name), c.city, c.email, c.phone, u""_s, u""_s,
         c.address, c.postCode, c.customerClass, c.memberLevel, u""_s, DateText(session.today())});
    tx.commit();
    return serial;
}

qint64 AddDirectSaleCustomer(Db& db, const Session& session, const CustomerDetails& customer)
{
    RequireRight(session, rights::DirectSale);
    const CustomerDetails c = StoredDetails(customer);
    Transaction tx(db);
    requireNewNetName(db, c.netName);
    // Here 助记码 stands before 姓名, unlike in the registration, and the values are listed to match.
    // Columns not named are left to the database's defaults.
    const qint64 serial = insertCustomer(
        db,
        {u"网名"_s, u"助记码"_s, u"姓名"_s, u"电话号码"_s, u"登记时间"_s, u"类别"_s, u"地址"_s, u"邮编"_s,
         u"电子邮件地址"_s},
        {c.netName, PinyinInitials(c.name), c.name, c.phone, DateText(session.today()), c.customerClass, c.address,
         c.postCode, c.email});
    tx.commit();
    return serial;
}

namespace {

// 购物金额; a rate at or below zero would take points away for every purchase: as unusable as none.
Money pointsRate(Db& db)
{
    return Money::fromDb(db.scalar(u"SELECT 购物金额 FROM 基本信息 ORDER BY id LIMIT 1"_s));
}

} // namespace

PointsResult ConvertShoppingPoints(Db& db, const QString& netName, Money amount)
{
    Transaction tx(db);
    const Money rate = pointsRate(db);
    // Must come before the division below, which a rate of zero would break.
    if (rate <= Money())
        return PointsResult::NoRate;
    const std::optional<Customer> c = FindCustomer(db, netName);
    if (!c)
        return PointsResult::NoCustomer;
    // What has been bought, this amount included, but not yet turned into points. With 交易额 250,
    // 已换算金额 200, an amount of 80 and a rate of 100, 130 is open: 1 point, and 30 stays for next
    // time.
    const Money unconverted = c->purchases + amount - c->converted;
    // A refund rounds the other way: with 120 to take back at a rate of 100 the division gives -1
    // with a remainder, so the step below makes it -2 and 80 stays open towards the next point.
    qint64 points = unconverted.raw() / rate.raw(); // C++ division truncates toward zero
    // Below zero (a refund since the last conversion) the points taken back are whole steps down, so
    // that what stays unconverted is a remainder towards the next point again; and never more than the
    // customer holds: points already redeemed stay redeemed, and 已换算金额 keeps counting them.
    if (unconverted.raw() < 0 && unconverted.raw() % rate.raw() != 0)
        --points;
    // If that customer holds only 1 point, -2 becomes -1; the 20 still owed is then set off
    // against later purchases.
    points = std::max(points, -c->points);
    // 已换算金额 moves by exactly the points granted times the rate, not by the amount, which is what
    // carries the remainder over. 交易额 grows even when no point results.
    db.exec(u"UPDATE 客户 SET 积分 = 积分 + ?, 交易额 = 交易额 + ?, 已换算金额 = 已换算金额 + ? WHERE 流水号 = ?"_s,
            {points, amount.toDb(), rate.times(points).toDb(), c->serial});
    tx.commit();
    return PointsResult::Converted;
}

PointsResult ConvertTradePoints(Db& db, const QString& tradeNo, const QString& netName, Money amount)
{
    Transaction tx(db);
    // Tested ahead of the comparison below, so an unusable rate is reported even when the amount
    // has not changed.
    if (pointsRate(db) <= Money())
        return PointsResult::NoRate;
    QSqlQuery q = db.exec(u"SELECT 换算金额 FROM 交易积分 WHERE 交易编号 = ?"_s, {tradeNo});
    const bool kept = q.next();
    const Money before = kept ? Money::fromDb(q.value(0)) : Money();
    // Ends the read before the same connection goes on to write.
    q.finish();
    if (amount == before)
        return PointsResult::Converted;
    // Only the difference counts: a trade converted at 100 and now at 130 passes on 30, one
    // reduced to 70 passes on -30.
    const PointsResult result = ConvertShoppingPoints(db, netName, amount - before);
    if (result != PointsResult::Converted)
        return result;
    // Reached only after a real conversion; for an unknown customer no amount is kept, so a later
    // call still converts the whole difference.
    if (kept)
        db.exec(u"UPDATE 交易积分 SET 换算金额 = ? WHERE 交易编号 = ?"_s, {amount.toDb(), tradeNo});
    else
        db.exec(u"INSERT INTO 交易积分 (交易编号, 换算金额) VALUES (?, ?)"_s, {tradeNo, amount.toDb()});
    // The points and the kept amount belong in one transaction: points stored without the amount
    // would be granted again by the next call.
    tx.commit();
    return result;
}

} // namespace customers
