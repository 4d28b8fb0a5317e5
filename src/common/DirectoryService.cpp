/*
 * Reads and edits any table of names that a DirectorySpec describes. The spec's table and column
 * go into the SQL text, because a placeholder cannot stand for an identifier, while names and ids
 * are bound. Adding and renaming check the right and the typed name first, then look for a
 * duplicate and write inside one transaction; deleting needs only the right and a table that is
 * not empty. A refusal throws before the writing statement runs.
 */
#include "common/DirectoryService.h"

#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/Schema.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// 0 when the schema does not list the table or column, or sets no limit; checkedName then skips
// the length test.
int byteLimitOf(const DirectorySpec& spec)
{
    const schema::Table* t = schema::FindTable(spec.table);
    const schema::Column* c = t ? t->column(spec.column) : nullptr;
    return c ? c->byteLimit : 0;
}

// The row holding the name, other than `except`; 0 when none. Names are stored trimmed, and the
// column compares without regard to case.
qint64 findName(Db& db, const DirectorySpec& spec, const QString& name, qint64 except)
{
    // Adding passes 0 as `except`, and 0 is also the answer for no match: both rely on no row
    // having that id.
    const QVariant id = db.scalar(u"SELECT id FROM %1 WHERE %2 = ? AND id <> ? LIMIT 1"_s
                                      .arg(spec.table, spec.column),
                                  {name, except});
    return id.isValid() ? id.toLongLong() : 0;
}

// The order of the tests decides which message is shown: right, empty, length. Callers search and
// write with the returned trimmed text, not with what was typed.
QString checkedName(const Session& session, const DirectorySpec& spec, const QString& typed, bool renaming = false)
{
    RequireRight(session, spec.editRight);
    const QString name = typed.trimmed();
    if (name.isEmpty())
        throw AppError(renaming && !spec.emptyNameOnChange.isEmpty() ? spec.emptyNameOnChange : spec.emptyName);
    // The limit counts GBK bytes, not characters: at two bytes for a Chinese character, a limit of
    // 20 takes ten of them and refuses an eleventh.
    const int limit = byteLimitOf(spec);
    if (limit > 0 && GbkByteLength(name) > limit)
        throw AppError(spec.tooLong.isEmpty() ? u"名称太长，最多%1个字节！"_s.arg(limit) : spec.tooLong);
    return name;
}

} // namespace

QList<DirectoryEntry> DirectoryEntries(Db& db, const DirectorySpec& spec)
{
    QList<DirectoryEntry> entries;
    QSqlQuery q = db.exec(u"SELECT id, %1 FROM %2 ORDER BY id"_s.arg(spec.column, spec.table));
    while (q.next())
        entries.append({q.value(0).toLongLong(), q.value(1).toString()});
    return entries;
}

QStringList DirectoryNames(Db& db, const DirectorySpec& spec)
{
    QStringList names;
    for (const DirectoryEntry& e : DirectoryEntries(db, spec))
        names.append(e.name);
    return names;
}

bool DirectoryContains(Db& db, const DirectorySpec& spec, const QString& name)
{
    return findName(db, spec, name.trimmed(), 0) != 0;
}

// Adding repeats both checks, since the table can change while a question is open.
void CheckNewDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, const QString& typed)
{
    const QString name = checkedName(session, spec, typed);
    if (findName(db, spec, name, 0))
        throw AppError(spec.duplicateOnAdd);
}

qint64 AddDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, const QString& typed)
{
    const QString name = checkedName(session, spec, typed);
    Transaction tx(db);
    if (findName(db, spec, name, 0))
        throw AppError(spec.duplicateOnAdd);
    const qint64 id = db.insert(spec.table, u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(spec.table, spec.column), {name});
    tx.commit();
    return id;
}

void RenameDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, qint64 id, const QString& typed)
{
    const QString name = checkedName(session, spec, typed, true);
    Transaction tx(db);
    // Saving a name unchanged (or changed only in case or blanks) finds only its own row.
    if (findName(db, spec, name, id))
        throw AppError(spec.duplicateOnChange);
    db.exec(u"UPDATE %1 SET %2 = ? WHERE id = ?"_s.arg(spec.table, spec.column), {name, id});
    tx.commit();
}

void DeleteDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, qint64 id)
{
    RequireRight(session, spec.editRight);
    Transaction tx(db);
    // The message is about an empty table, so this looks for any row, not for the one with this
    // id.
    if (!db.exists(u"SELECT 1 FROM %1"_s.arg(spec.table)))
        throw AppError(spec.nothingToDelete);
    db.exec(u"DELETE FROM %1 WHERE id = ?"_s.arg(spec.table), {id});
    tx.commit();
}
