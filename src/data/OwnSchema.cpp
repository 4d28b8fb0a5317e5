#include "data/OwnSchema.h"

#include "data/LetterCase.h"
#include "data/SchemaScript.h"
#include "data/SortKeys.h"
#include "data/SubstringIndex.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A statement as SQLite keeps it in sqlite_schema, with its spaces made single: from the object's
// name on, behind "CREATE <TYPE> " (SQLite keeps neither TEMP nor IF NOT EXISTS), without the
// closing semicolon.
QString Normalized(const QString& statement) { return statement.simplified().remove(QRegularExpression(u";$"_s)); }

struct OwnObjects {
    QSet<QString> tables;  // case-folded names
    QSet<QString> indexes; // case-folded names
    QSet<QString> triggers; // normalized statements
};

OwnObjects ObjectsOf(schema::DbFile kind)
{
    OwnObjects own;
    static const QRegularExpression made(
        u"^\\s*(?:--[^\\n]*\\n\\s*)*CREATE\\s+(UNIQUE\\s+INDEX|INDEX|TABLE|TRIGGER)\\s+(\\S+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString script = kind == schema::DbFile::Main ? u":/data/schema-main.sql"_s : u":/data/schema-ref.sql"_s;
    for (const QString& statement : StatementsOf(ReadSchemaScript(script))) {
        const QRegularExpressionMatch m = made.match(statement);
        if (!m.hasMatch())
            continue;
        const QString type = m.captured(1).toUpper();
        const QString name = m.captured(2).toCaseFolded();
        if (type == u"TABLE"_s)
            own.tables.insert(name);
        else if (type.endsWith(u"INDEX"_s))
            own.indexes.insert(name);
        else
            own.triggers.insert(Normalized(u"CREATE TRIGGER "_s + statement.mid(m.capturedStart(2))));
    }
    // What the data layer makes beside the script: the mark of the letter-case rule, the sort keys'
    // collator version, the planner's figures owed by an upgrade.
    for (const QString& table : {QString(lettercase::MarkTable), QString::fromUtf16(sortkeys::VersionTable), QString::fromLatin1(FiguresDueTable)})
        own.tables.insert(table.toCaseFolded());
    for (const QString& index : RetiredIndexes())
        own.indexes.insert(index.toCaseFolded());
    return own;
}

const OwnObjects& OwnObjectsOf(schema::DbFile kind)
{
    static const OwnObjects main = ObjectsOf(schema::DbFile::Main);
    static const OwnObjects ref = ObjectsOf(schema::DbFile::Ref);
    return kind == schema::DbFile::Main ? main : ref;
}

QString TypeName(const QString& type)
{
    if (type == u"trigger"_s)
        return u"触发器"_s;
    if (type == u"view"_s)
        return u"视图"_s;
    if (type == u"index"_s)
        return u"索引"_s;
    if (type == u"table"_s)
        return u"数据表"_s;
    return u"数据库对象"_s;
}

struct SchemaRow {
    QString type, name, sql;
    bool sqlNull = false;
};

// Reads sqlite_schema as it stands; nothing in it runs while it is read.
QList<SchemaRow> SchemaRows(sqlite3* handle, bool* readable)
{
    QList<SchemaRow> rows;
    sqlite3_stmt* q = nullptr;
    *readable = sqlite3_prepare_v2(handle, "SELECT type, name, sql FROM sqlite_schema", -1, &q, nullptr) == SQLITE_OK;
    const auto text = [&q](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, column)), sqlite3_column_bytes(q, column));
    };
    int rc = SQLITE_ROW;
    while (*readable && (rc = sqlite3_step(q)) == SQLITE_ROW)
        rows.append({text(0), text(1), text(2), sqlite3_column_type(q, 2) == SQLITE_NULL});
    if (rc != SQLITE_DONE)
        *readable = false;
    sqlite3_finalize(q);
    return rows;
}

// The refusal: the first few objects by type and name, and how many there are in all.
QString Refusal(const QStringList& found, const QString& shown)
{
    if (found.isEmpty())
        return {};
    constexpr int Named = 5;
    QString text = u"数据文件%1含有本系统不建立的"_s.arg(shown.isEmpty() ? QString() : u' ' + shown + u' ')
        + found.mid(0, Named).join(u"、"_s);
    if (found.size() > Named)
        text += u"等%1个对象"_s.arg(found.size());
    return text + u"。"_s;
}

QString Named(const SchemaRow& row) { return TypeName(row.type) + u"“"_s + row.name + u"”"_s; }

const QString& Unreadable()
{
    static const QString text = u"数据文件的结构无法读取。"_s;
    return text;
}

bool OwnObject(const SchemaRow& row, const OwnObjects& own)
{
    const QString name = row.name.toCaseFolded();
    if (row.type == u"table"_s) {
        if (name == u"sqlite_sequence"_s || name == u"sqlite_stat1"_s || name == u"sqlite_stat4"_s)
            return true;
        // The search indexes: an FTS5 table of the program's name, its own tables and its fill mark.
        if (row.sql.startsWith(u"CREATE VIRTUAL TABLE"_s, Qt::CaseInsensitive)) {
            const auto& indexed = substring::IndexedTables();
            return std::any_of(indexed.begin(), indexed.end(), [&](const substring::IndexedTable& t) { return t.index == row.name; })
                && row.sql.contains(u"USING fts5("_s, Qt::CaseInsensitive);
        }
        return own.tables.contains(name) || substring::IsIndexTable(row.name);
    }
    if (row.type == u"index"_s)
        return (name.startsWith(u"sqlite_autoindex_"_s) && row.sqlNull) || own.indexes.contains(name);
    if (row.type == u"trigger"_s)
        return own.triggers.contains(Normalized(row.sql));
    return false;
}

} // namespace

void HardenConnection(sqlite3* handle, SchemaTrust trust)
{
    if (!handle)
        return;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trust == SchemaTrust::CheckedOwn ? 1 : 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(handle, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
}

QString ForeignSchemaObjects(sqlite3* handle, schema::DbFile kind, const QString& shown)
{
    bool readable = false;
    const QList<SchemaRow> rows = SchemaRows(handle, &readable);
    if (!readable)
        return Unreadable();
    const OwnObjects& own = OwnObjectsOf(kind);
    QStringList found;
    for (const SchemaRow& row : rows)
        if (!OwnObject(row, own))
            found.append(Named(row));
    return Refusal(found, shown);
}

QString ForeignCodeObjects(sqlite3* handle, const QString& shown)
{
    bool readable = false;
    const QList<SchemaRow> rows = SchemaRows(handle, &readable);
    if (!readable)
        return Unreadable();
    QStringList found;
    for (const SchemaRow& row : rows)
        if (row.type == u"trigger"_s || row.type == u"view"_s)
            found.append(Named(row));
    return Refusal(found, shown);
}

const QStringList& RetiredIndexes()
{
    static const QStringList indexes{u"ix_货品列表_交易编号_名称_zhkey"_s, u"ix_客户_交易次数_毛利"_s};
    return indexes;
}
