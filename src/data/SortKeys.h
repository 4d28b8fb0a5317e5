#pragma once
// Sort keys of the name columns that lists sort by. Chinese names sort as the operator reads them
// (pinyin), which only a collator knows; a collation callback cannot be served by an index, so each
// such column has a BLOB column beside it ("<name>_zhkey") holding the collator's sort key, and lists
// sort by that, through an index. SQLite compares BLOBs byte by byte, which is the collator's order.
//
// The keys are written by the data layer itself, on every connection to a main file: the SQL function
// zh_key(text) and TEMP triggers after every insert and every update of a name column. The file holds
// no trigger and no column default that names the function, so any SQLite tool can still open and
// write it (rows it writes get their keys at the next start of a newer collator, or stay NULL-sorted
// until then). The key columns are not operator data: the schema description does not list them, so no
// grid, export or table browser shows them.

#include <QByteArray>
#include <QList>
#include <QString>

class QSqlDatabase;
struct sqlite3;

namespace sortkeys {

struct KeyColumn {
    QString table;
    QString column; // the name column
};

// Every name column that has a sort key, in the order the key columns stand in their tables.
const QList<KeyColumn>& KeyColumns();
// The sort key column beside a name column: "<column>_zhkey".
QString KeyColumnOf(const QString& column);
bool IsKeyColumn(const QString& table, const QString& column);
// The one table of the file that the schema description does not list: the collator version the
// stored keys were made with.
inline constexpr char16_t VersionTable[] = u"zhkey_version";

// The key of a text: the collator's sort key (pinyin order, the strength of the collator the lists
// used before: tertiary, so case counts). Texts the collator holds equal have equal keys: the lists
// order them by their own key field after it. Empty for a null text.
QByteArray SortKey(const QString& text);
// Names the collator and the key format; keys stored under another version are rebuilt at open.
QString CollatorVersion();

// Registers zh_key(text), direct-only: the program's statements and the connection's TEMP triggers may
// call it, nothing a file holds. Called before the connection's first statement (Db.cpp openConnection):
// SQLite marks a function named by the file's schema as the schema's only when it knows the function
// as it reads the schema. Throws DbError.
void RegisterKeyFunction(sqlite3* handle);

// Run on every connection to a main file as it opens (zh_key registered already): brings a file of an
// earlier build (or keys of another collator version) up to date in one transaction, and creates the
// connection's TEMP triggers. Throws DbError.
void InstallSortKeys(const QSqlDatabase& db);

} // namespace sortkeys
