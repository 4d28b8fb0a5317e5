#pragma once
// Directories of names (goods classes, units, shops, trade methods, customer classes, shipping
// methods …): one name column, names stored trimmed and unique without regard to case or to blanks
// around them. Each directory gives its table, column, limit, right and messages.

#include <QString>
#include <QStringList>
#include <QList>
#include <QtGlobal>

class Db;
struct Session;

struct DirectorySpec {
    QString table;
    QString column;
    quint32 editRight = 0;     // the right that adding, renaming and deleting need
    QString emptyName;         // "类别名称不能为空！"
    QString tooLong;           // for a name over the column's byte limit; empty when it has none
    QString duplicateOnAdd;    // "类别名称重复，添加失败！"
    QString duplicateOnChange; // "类别名称重复，修改失败！"
    QString nothingToDelete;   // "没有可以删除的类别！"
    QString emptyNameOnChange = {}; // when renaming words it differently from emptyName; empty: the same
};

struct DirectoryEntry {
    qint64 id = 0;
    QString name;
};

// The rows in the table's own order.
QList<DirectoryEntry> DirectoryEntries(Db& db, const DirectorySpec& spec);
QStringList DirectoryNames(Db& db, const DirectorySpec& spec);
bool DirectoryContains(Db& db, const DirectorySpec& spec, const QString& name);

// Each throws AppError with the directory's message when refused (right, empty, too long, duplicate).
qint64 AddDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, const QString& name);
void RenameDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, qint64 id, const QString& name);
void DeleteDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, qint64 id);
// Checks what AddDirectoryName would check, without writing (for the questions asked first).
void CheckNewDirectoryName(Db& db, const Session& session, const DirectorySpec& spec, const QString& name);
