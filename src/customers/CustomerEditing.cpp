/*
 * Reads single customer rows and writes them back. SaveCustomer checks the right, trims the
 * details and runs the field checks before it opens a transaction; inside it the name is checked a
 * second time, then the row is inserted or updated and committed. A refusal is thrown as
 * CustomerRefused, which carries the field, so nothing has been committed when the form learns of
 * it. CheckCustomerFormField also serves single fields while they are typed, so typing and saving
 * follow one rule. The one-column writes share setFlag.
 */
#include "customers/CustomerEditing.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MemberLevels.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/Gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace customers {

namespace {

const QString GoneMessage = u"提取客户信息失败，操作失败！"_s;
constexpr int StyleLimit = 50;

// Both lookups share this query: where is a fixed condition with one placeholder, and key is bound
// to it. No row gives nullopt; of several matches only the first is read.
std::optional<CustomerRecord> readRecord(Db& db, const QString& where, const QVariant& key)
{
    QSqlQuery q = db.exec(
        u"SELECT 流水号, %1, 风格, 购买力, 价格敏感度, 客户印象, 附注, 黑名单, 积分 FROM 客户 WHERE %2"_s.arg(
            CustomerDetailsColumns, where),
        {key});
    if (!q.next())
        return std::nullopt;
    CustomerRecord r;
    r.serial = q.value(0).toLongLong();
    // 流水号 is column 0 and the details fill columns 1 to 12, which is why 风格 is read at 13. A
    // column added to CustomerDetailsColumns shifts every index below.
    r.details = CustomerDetailsAt(q, 1);
    r.style = q.value(13).toString();
    r.power = q.value(14).toString();
    r.sensitivity = q.value(15).toString();
    r.impression = q.value(16).toString();
    r.notes = q.value(17).toString();
    r.blacklisted = q.value(18).toInt() != 0;
    r.points = q.value(19).toLongLong();
    return r;
}

// The form fields with a byte limit of their column; the limits and their texts are the rows' own.
struct LimitedField {
    CustomerField field;
    const char16_t* column;
};

// 网名 is listed for fieldOfColumn, which sends a limit refusal back to the name;
// CheckCustomerFormField returns early for that field.
const LimitedField limitedFields[] = {
    {CustomerField::NetName, u"网名"},
    {CustomerField::Name, u"姓名"},
    {CustomerField::City, u"城市"},
    {CustomerField::Address, u"地址"},
    {CustomerField::PostCode, u"邮编"},
    {CustomerField::Email, u"电子邮件地址"},
    {CustomerField::Credit, u"信誉等级"},
    {CustomerField::Phone, u"电话号码"},
    {CustomerField::QQ, u"QQ"},
};

// CheckCustomerLimits reports a column but the forms need a field: 邮编 becomes PostCode. A column
// missing from the table falls back to the name.
CustomerField fieldOfColumn(const QString& column)
{
    for (const LimitedField& f : limitedFields)
        if (column == f.column)
            return f.field;
    return CustomerField::NetName;
}

void requireCustomerRight(const Session& session) { RequireRight(session, rights::EditCustomer); }

// A column name cannot be bound, so it goes into the statement text; the callers pass fixed names
// only, while value and serial are bound.
void setFlag(Db& db, const Session& session, qint64 serial, const QString& column, const QVariant& value)
{
    requireCustomerRight(session);
    Transaction tx(db);
    db.exec(u"UPDATE 客户 SET %1 = ? WHERE 流水号 = ?"_s.arg(column), {value, serial});
    tx.commit();
}

} // namespace

const QStringList& StyleChoices()
{
    static const QStringList v{u"豁达，易沟通"_s, u"细心，易沟通"_s, u"过于计较"_s, u"未知"_s};
    return v;
}
const QStringList& PowerChoices()
{
    static const QStringList v{u"强"_s, u"中"_s, u"弱"_s, u"未知"_s};
    return v;
}
const QStringList& SensitivityChoices()
{
    static const QStringList v{u"低"_s, u"中"_s, u"高"_s, u"未知"_s};
    return v;
}
const QStringList& ImpressionChoices()
{
    static const QStringList v{u"好"_s, u"良"_s, u"一般"_s, u"差"_s, u"未知"_s};
    return v;
}

QStringList CustomerClassNames(Db& db)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 类别 FROM 客户类别目录 ORDER BY id"_s);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<CustomerRecord> ReadCustomerRecord(Db& db, qint64 serial)
{
    return readRecord(db, u"流水号 = ?"_s, serial);
}

std::optional<CustomerRecord> ReadCustomerRecord(Db& db, const QString& netName)
{
    return readRecord(db, u"网名 = ?"_s, CleanName(netName));
}

namespace {

// The 网名 a save writes (NameToStore): a customer an earlier build stored with a space pasted from a
// page or a character that shows nothing, beside a twin that holds the cleaned name, keeps his own.
QString netNameToStore(Db& db, const QString& typed, qint64 ownSerial)
{
    const QString held = ownSerial ? db.scalar(u"SELECT 网名 FROM 客户 WHERE 流水号 = ?"_s, {ownSerial}).toString() : QString();
    // Tells NameToStore whether another row already has a candidate name; the row's own name does
    // not count as taken.
    return NameToStore(typed, held, [&db, ownSerial](const QString& name) {
        return db.exists(u"SELECT 1 FROM 客户 WHERE 网名 = ? AND 流水号 <> ?"_s, {name, ownSerial});
    });
}

} // namespace

void CheckCustomerNetName(Db& db, const QString& netName, qint64 ownSerial)
{
    const QString name = CleanName(netName);
    if (name.isEmpty())
        throw CustomerRefused(CustomerField::NetName, u"网名不能为空！"_s);
    // Counted in GBK bytes, not characters: with a limit of 20, ten Chinese characters pass and
    // eleven, at 22 bytes, are refused.
    if (GbkByteLength(name) > WindowNetNameLimit)
        throw CustomerRefused(CustomerField::NetName, u"网名太长，请简写！"_s);
    // The name compared is the one a save would write, not simply the cleaned one, so a row that
    // keeps its older spelling is not refused because of its twin.
    if (db.exists(u"SELECT 1 FROM 客户 WHERE 网名 = ? AND 流水号 <> ?"_s,
                  {netNameToStore(db, netName, ownSerial), ownSerial}))
        throw CustomerRefused(CustomerField::NetName, u"网名重复，请重新输入！"_s);
}

void CheckCustomerFormField(Db& db, CustomerField field, const QString& text)
{
    const QString value = text.trimmed();
    switch (field) {
    case CustomerField::NetName:
        return; // the name check needs the row it belongs to: CheckCustomerNetName
    case CustomerField::MemberLevel:
        if (!value.isEmpty() && !FindMemberLevel(db, value))
            throw CustomerRefused(field, u"不存在此会员等级"_s);
        return;
    case CustomerField::Class:
        if (!value.isEmpty() && !db.exists(u"SELECT 1 FROM 客户类别目录 WHERE 类别 = ?"_s, {value}))
            throw CustomerRefused(field, u"不存在此客户类别"_s);
        return;
    case CustomerField::Style:
        // The limit itself passes: 25 Chinese characters make 50 bytes, a 26th makes 52 and is
        // refused.
        if (GbkByteLength(value) > StyleLimit)
            throw CustomerRefused(field, u"太长，请简写！"_s);
        return;
    default:
        break;
    }
    // A field added to the enum passes unchecked until it gets a case above or a row in
    // limitedFields.
    for (const LimitedField& f : limitedFields)
        if (f.field == field && field != CustomerField::NetName)
            if (const auto v = CheckCustomerField(QString::fromUtf16(f.column), value))
                throw CustomerRefused(field, v->message);
}

qint64 SaveCustomer(Db& db, const Session& session, const CustomerRecord& record, SaveOptions options)
{
    requireCustomerRight(session);
    // Measured as stored: the blanks around a text are never written.
    const CustomerDetails d = StoredDetails(record.details);
    // The name is passed as typed, not from the trimmed details: the check does its own cleaning
    // and may settle on the spelling the row already holds.
    CheckCustomerNetName(db, record.details.netName, record.serial);
    if (const auto v = CheckCustomerLimits(d))
        throw CustomerRefused(fieldOfColumn(v->column), v->message);
    CheckCustomerFormField(db, CustomerField::MemberLevel, d.memberLevel);
    CheckCustomerFormField(db, CustomerField::Class, d.customerClass);
    if (options.checkStyle)
        CheckCustomerFormField(db, CustomerField::Style, record.style);

    // The two lists run in parallel, so a column and its value must be added at the same position.
    // 网名 has to stay first, because values[0] is replaced below.
    QStringList columns{u"网名"_s,     u"姓名"_s,     u"助记码"_s,   u"城市"_s,     u"地址"_s,     u"邮编"_s,
                        u"电话号码"_s, u"电子邮件地址"_s, u"QQ"_s,    u"信誉等级"_s, u"联系时间"_s, u"类别"_s,
                        u"会员等级"_s, u"风格"_s,     u"购买力"_s,   u"价格敏感度"_s, u"客户印象"_s, u"附注"_s};
    QVariantList values{d.netName,
                        d.name,
                        StoredText(PinyinInitials(d.name)),
                        d.city,
                        d.address,
                        d.postCode,
                        d.phone,
                        d.email,
                        d.qq,
                        d.credit,
                        d.contactTime,
                        d.customerClass,
                        d.memberLevel,
                        StoredText(record.style),
                        StoredText(record.power),
                        StoredText(record.sensitivity),
                        StoredText(record.impression),
                        record.notes.isNull() ? u""_s : record.notes};
    // Without this option an update leaves the stored 黑名单 alone, since the statement does not name
    // the column.
    if (options.writeBlacklist) {
        columns << u"黑名单"_s;
        values << (record.blacklisted ? 1 : 0);
    }

    Transaction tx(db);
    // Asked again under the write lock: another station may have taken the name meanwhile.
    CheckCustomerNetName(db, record.details.netName, record.serial);
    // Worked out under the lock as well, because the name to store depends on other rows, which
    // may have changed since the first check.
    values[0] = netNameToStore(db, record.details.netName, record.serial);
    qint64 serial = record.serial;
    if (serial == 0) {
        columns << u"登记时间"_s;
        values << DateText(session.today());
        // One placeholder per column: the 18 form columns and 登记时间 give 19, or 20 with 黑名单.
        const QString marks = QStringList(columns.size(), u"?"_s).join(u", "_s);
        serial = db.insert(u"客户"_s, u"INSERT INTO 客户 (%1) VALUES (%2)"_s.arg(columns.join(u", "_s), marks), values);
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + u" = ?"_s;
        // Bound last, because the WHERE placeholder follows those of the SET list.
        values << serial;
        if (db.exec(u"UPDATE 客户 SET %1 WHERE 流水号 = ?"_s.arg(sets.join(u", "_s)), values).numRowsAffected() == 0)
            throw AppError(GoneMessage);
    }
    tx.commit();
    return serial;
}

void DeleteCustomer(Db& db, const Session& session, qint64 serial)
{
    requireCustomerRight(session);
    Transaction tx(db);
    db.exec(u"DELETE FROM 客户 WHERE 流水号 = ?"_s, {serial});
    tx.commit();
}

void SetCustomerMarked(Db& db, const Session& session, qint64 serial, bool marked)
{
    setFlag(db, session, serial, u"flag"_s, marked ? 1 : 0);
}

void SetCustomerBlacklisted(Db& db, const Session& session, qint64 serial, bool blacklisted)
{
    setFlag(db, session, serial, u"黑名单"_s, blacklisted ? 1 : 0);
}

void WriteCustomerNotes(Db& db, const Session& session, qint64 serial, const QString& notes)
{
    setFlag(db, session, serial, u"附注"_s, notes.isNull() ? u""_s : notes);
}

} // namespace customers
