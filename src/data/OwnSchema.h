#pragma once
// A data file from elsewhere (a restore, an upload, the file named at the start, a take-over) is opened
// with SQLite's own advice for untrusted files: its schema runs none of the program's functions, its
// pages are checked as they are read, and ordinary SQL cannot damage it. And it carries only the schema
// objects the program makes: a trigger, a view or an index of its own would run its own code inside the
// program's next write or read.

#include "data/Schema.h"

#include <QString>
#include <QStringList>

struct sqlite3;

// For every SQLite connection of the program, right after it opened: the defensive flag and
// cell_size_check on, and trusted_schema off. Only the books' own connection keeps the schema trusted:
// its search indexes are kept by TEMP triggers writing into FTS5 tables, which SQLite refuses to a
// trigger once the schema is not trusted. What it trusts is what the open checked to be the program's
// own (ForeignSchemaObjects), and the program's SQL functions are direct-only for it too.
enum class SchemaTrust { Distrusted, CheckedOwn };
void HardenConnection(sqlite3* handle, SchemaTrust trust = SchemaTrust::Distrusted);

// The schema objects of the open file that the program does not make for a file of the kind, by
// definition: a table, an index or a trigger counts as the program's only when its definition (its
// text in sqlite_schema, comments and layout aside) is one the program or an upgrade of an earlier
// build makes under that name. Only sqlite_schema's text is read: none of the file's expressions runs.
// Empty when there is none; otherwise the refusal naming them ("数据文件<shown>含有本系统不建立的
// 触发器“…”。", shown being the file's name or nothing), or naming the definition SQLite cannot read.
QString ForeignSchemaObjects(sqlite3* handle, schema::DbFile kind, const QString& shown = {});

// For a file of an earlier version, which holds tables and indexes of its own: its triggers and views,
// and its tables that run code as they are read (a virtual table, a generated column).
QString ForeignCodeObjects(sqlite3* handle, const QString& shown = {});

// The mark of a file whose upgrade still owes the planner's figures (Db::openFile): a table the data
// layer makes beside the schema script.
inline constexpr const char FiguresDueTable[] = "planner_figures_due";

// The planner's figures (sqlite_stat1, sqlite_stat4) count as the program's only when its own analysis
// made them: it notes their digest beside them, in a table of this name. FiguresOwn is true when the
// file has no figures or holds the ones last noted; NoteFiguresMade notes the figures the file holds
// now (throws DbError). Both on a connection that trusts the file's schema.
inline constexpr const char FiguresMadeTable[] = "planner_figures_made";
bool FiguresOwn(sqlite3* handle);
void NoteFiguresMade(sqlite3* handle);

// Indexes earlier builds made and their upgrade drops (Db::upgradeEarlierFile): a file of theirs still
// holds them until it is opened for use.
const QStringList& RetiredIndexes();
