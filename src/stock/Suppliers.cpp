#include "stock/Suppliers.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/Gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace stock {

namespace {

struct FieldRule {
    SupplierField field;
    int limit; // bytes; 0: none
    QString tooLong;
};

const QList<FieldRule>& fieldRules()
{
    static const QList<FieldRule> rules{
        {SupplierField::Name, 50, u"供应商名称太长，请简写！"_s},
        {SupplierField::Contact, 20, u"联系人太长，请简写！"_s},
        {SupplierField::Phone, 50, u"电话号码太长，请简写！"_s},
        {SupplierField::Address, 80, u"地址太长，请简写！"_s},
        {SupplierField::Postcode, 8, u"邮编太长，请简写！"_s},
        {SupplierField::Email, 50, u"Email地址太长，请简写！"_s},
        {SupplierField::Fax, 20, u"传真号码太长，请简写！"_s},
        {SupplierField::Remark, 0, QString()},
    };
    return rules;
}

} // namespace

QStringList SupplierNames(Db& db)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 供应商名称 FROM 供应商目录 ORDER BY id"_s);
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

std::optional<Supplier> ReadSupplier(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT id, 供应商名称, 联系人, 电话, 地址, 邮编, 电子邮件地址, 传真, 备注 FROM 供应商目录 "
                          "WHERE id = ?"_s,
                          {id});
    if (!q.next())
        return std::nullopt;
    return Supplier{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(),   q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                    q.value(8).toString()};
}

void CheckSupplierField(SupplierField field, const QString& text)
{
    for (const FieldRule& r : fieldRules())
        if (r.field == field && r.limit > 0 && GbkByteLength(text) > r.limit)
            throw SupplierRefused(field, r.tooLong);
}

namespace {

// The name the row `ownId` holds where it is `typed` as the books keep names: an earlier build's row,
// stored uncleaned. Empty otherwise (and for a new row).
QString heldName(Db& db, const QString& typed, qint64 ownId)
{
    if (ownId == 0)
        return {};
    const QString held = db.scalar(u"SELECT 供应商名称 FROM 供应商目录 WHERE id = ?"_s, {ownId}).toString();
    return CleanName(held) == CleanName(typed) ? held : QString();
}

// Whether a row other than `ownId` holds the name, compared as the books keep names and fold their
// keys, so that a row an earlier build wrote with blanks around it, an invisible character or another
// space is found as well. The directory holds a few dozen rows.
bool nameTaken(Db& db, const QString& name, qint64 ownId)
{
    const QString key = MainDialect().textKey(name);
    QSqlQuery q = db.exec(u"SELECT 供应商名称 FROM 供应商目录 WHERE id <> ?"_s, {ownId});
    while (q.next())
        if (MainDialect().textKey(CleanName(q.value(0).toString())) == key)
            return true;
    return false;
}

// The name a save writes (NameToStore): a supplier an earlier build stored uncleaned, beside a twin,
// keeps his own name.
QString nameToStore(Db& db, const QString& typed, qint64 ownId)
{
    return NameToStore(typed, heldName(db, typed, ownId),
                       [&db, ownId](const QString& name) { return nameTaken(db, name, ownId); });
}

} // namespace

void CheckSupplierName(Db& db, const QString& typed, qint64 ownId)
{
    const QString name = CleanName(typed);
    if (name.isEmpty())
        throw SupplierRefused(SupplierField::Name, u"供应商名称不能为空！"_s);
    CheckSupplierField(SupplierField::Name, name);
    // The name the row already holds is never its twin's.
    if (heldName(db, typed, ownId).isEmpty() && nameTaken(db, name, ownId))
        throw SupplierRefused(SupplierField::Name, u"供应商名称重复，请重新输入！"_s);
}

qint64 SaveSupplier(Db& db, const Session& session, const Supplier& s)
{
    RequireRight(session, rights::DirectoryEdit);
    const QList<std::pair<SupplierField, const QString*>> fields{
        {SupplierField::Contact, &s.contact}, {SupplierField::Phone, &s.phone},  {SupplierField::Address, &s.address},
        {SupplierField::Postcode, &s.postcode}, {SupplierField::Email, &s.email}, {SupplierField::Fax, &s.fax}};
    Transaction tx(db);
    CheckSupplierName(db, s.name, s.id);
    for (const auto& [field, text] : fields)
        CheckSupplierField(field, *text);
    const QVariantList values{nameToStore(db, s.name, s.id), s.contact, s.phone, s.address, s.postcode, s.email, s.fax, s.remark};
    qint64 id = s.id;
    if (id == 0) {
        id = db.insert(u"供应商目录"_s, u"INSERT INTO 供应商目录 (供应商名称, 联系人, 电话, 地址, 邮编, 电子邮件地址, 传真, 备注) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       values);
    } else if (db.exec(u"UPDATE 供应商目录 SET 供应商名称 = ?, 联系人 = ?, 电话 = ?, 地址 = ?, 邮编 = ?, 电子邮件地址 = ?, "
                       "传真 = ?, 备注 = ? WHERE id = ?"_s,
                       values + QVariantList{id})
                   .numRowsAffected()
               != 1) {
        throw AppError(u"该供应商已被删除，请重新打开后再修改。"_s);
    }
    tx.commit();
    return id;
}

bool DeleteSupplier(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    const bool deleted = db.exec(u"DELETE FROM 供应商目录 WHERE id = ?"_s, {id}).numRowsAffected() > 0;
    tx.commit();
    return deleted;
}

QList<ListColumn> SupplierColumns()
{
    return {{u"供应商名称"_s, {}, schema::ColType::Text, 120},
            {u"联系人"_s, {}, schema::ColType::Text, 60},
            {u"地址"_s, {}, schema::ColType::Text, 200},
            {u"邮编"_s, {}, schema::ColType::Text, 50},
            {u"电话"_s, {}, schema::ColType::Text, 100},
            {u"传真"_s, {}, schema::ColType::Text, 100},
            {u"电子邮件地址"_s, {}, schema::ColType::Text, 120}};
}

} // namespace stock
