/*
 * Lists, checks, saves and deletes the rows of 收支项目. The reading functions go straight to the
 * table, while saving and deleting first demand the directory right and then work inside a
 * transaction. Saving repeats the check a window can call beforehand, so both give the same
 * refusal text.
 */
#include "sales/IncomeItems.h"

#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "money/MoneyBook.h"

using namespace Qt::Literals::StringLiterals;

namespace money {

QList<IncomeItem> IncomeItemRows(Db& db)
{
    QList<IncomeItem> rows;
    QSqlQuery q = db.exec(u"SELECT id, 项目, 类型 FROM 收支项目 ORDER BY id"_s);
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// Trims first, so " 收 " filters on 收 and a text of blanks reads the whole table; a text
// DirectionFromText does not know returns an empty list before any query runs.
QStringList IncomeItemNames(Db& db, const QString& direction)
{
    const QString type = direction.trimmed();
    QStringList names;
    if (!type.isEmpty() && !DirectionFromText(type))
        return names;
    QSqlQuery q = type.isEmpty() ? db.exec(u"SELECT 项目 FROM 收支项目 ORDER BY id"_s)
                                 : db.exec(u"SELECT 项目 FROM 收支项目 WHERE 类型 = ? ORDER BY id"_s, {type});
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

std::optional<QString> CheckIncomeItem(const QString& name, const QString& type)
{
    if (name.trimmed().isEmpty())
        return ItemNameRequired;
    if (!DirectionFromText(type))
        return ItemTypeRequired;
    return std::nullopt;
}

qint64 SaveIncomeItem(Db& db, const Session& session, qint64 id, const QString& name, const QString& type)
{
    RequireRight(session, rights::DirectoryEdit);
    if (auto refusal = CheckIncomeItem(name, type))
        throw AppError(*refusal);
    Transaction tx(db);
    // Id 0 inserts and takes over the new row's id; with another id, an update that touches no row
    // throws before the commit.
    if (id == 0) {
        id = db.insert(u"收支项目"_s, u"INSERT INTO 收支项目 (项目, 类型) VALUES (?, ?)"_s, {name.trimmed(), type.trimmed()});
    } else if (db.exec(u"UPDATE 收支项目 SET 项目 = ?, 类型 = ? WHERE id = ?"_s, {name.trimmed(), type.trimmed(), id})
                   .numRowsAffected() == 0) {
        throw AppError(u"该收支项目已被删除！"_s);
    }
    tx.commit();
    return id;
}

bool DeleteIncomeItem(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    // A missing row is no error: the commit still runs and the count of 0 becomes false.
    const bool deleted = db.exec(u"DELETE FROM 收支项目 WHERE id = ?"_s, {id}).numRowsAffected() > 0;
    tx.commit();
    return deleted;
}

} // namespace money
