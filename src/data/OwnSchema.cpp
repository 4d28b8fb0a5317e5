#include "data/OwnSchema.h"

#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/SchemaScript.h"
#include "data/SortKeys.h"
#include "data/SubstringIndex.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool WordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }

// A quoted name that reads the same unquoted: SQLite keeps a name as it was typed, and the program's
// upgrades quote the names they add ("网名_zhkey") where the schema script does not.
QString Unquoted(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit() || name.front() == u'$')
        return {};
    for (const QChar c : name)
        if (!WordChar(c))
            return {};
    const QByteArray utf8 = name.toUtf8();
    if (sqlite3_keyword_check(utf8.constData(), int(utf8.size())))
        return {};
    return name;
}

// A definition as SQLite keeps it in sqlite_schema, reduced to its tokens: comments and the room
// between tokens go, a plainly named quoted name loses its quotes. Two definitions of the same tokens
// make the same object, whatever their layout; SQLite's ALTER TABLE ... ADD COLUMN appends ", <column>"
// to the stored text, which a table made in one step holds the same way.
QString Canonical(const QString& sql)
{
    QStringList tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(u"*/"_s, i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar closing = c == u'[' ? u']' : c;
            qsizetype j = i + 1;
            QString inner;
            while (j < n) {
                if (sql[j] == closing) {
                    if (closing != u']' && j + 1 < n && sql[j + 1] == closing) {
                        inner += closing;
                        j += 2;
                        continue;
                    }
                    break;
                }
                inner += sql[j++];
            }
            const QString whole = sql.mid(i, std::min(j + 1, n) - i);
            const QString plain = c == u'\'' ? QString() : Unquoted(inner);
            tokens.append(plain.isEmpty() ? whole : plain);
            i = j + 1;
        } else if (WordChar(c)) {
            qsizetype j = i;
            while (j < n && WordChar(sql[j]))
                ++j;
            tokens.append(sql.mid(i, j - i));
            i = j;
        } else {
            tokens.append(QString(c));
            ++i;
        }
    }
    return tokens.join(u' ');
}

// What the program makes in a file of the kind, by type and case-folded name: the canonical
// definitions it accepts for that name.
using OwnObjects = QHash<QString, QStringList>;

QString Key(const QString& type, const QString& name) { return type + u'/' + name.toCaseFolded(); }

int RunOn(sqlite3* handle, const QString& sql) { return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }

QString FiguresMadeDefinition()
{
    return u"CREATE TABLE IF NOT EXISTS %1 (digest TEXT NOT NULL)"_s.arg(QLatin1StringView(FiguresMadeTable));
}

// Every row of the planner's figures, in a fixed order, as one digest; empty when the file has none.
QByteArray FiguresDigest(sqlite3* handle, bool* failed)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool any = false;
    for (const char* table : {"sqlite_stat1", "sqlite_stat4"}) {
        sqlite3_stmt* q = nullptr;
        const QByteArray present = QByteArray("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '") + table + "'";
        if (sqlite3_prepare_v2(handle, present.constData(), -1, &q, nullptr) != SQLITE_OK) {
            *failed = true;
            return {};
        }
        const bool found = sqlite3_step(q) == SQLITE_ROW;
        sqlite3_finalize(q);
        if (!found)
            continue;
        any = true;
        const QByteArray rows = QByteArray("SELECT quote(tbl), quote(idx), quote(")
            + (qstrcmp(table, "sqlite_stat1") == 0 ? "stat" : "neq || nlt || ndlt || hex(sample)") + ") FROM " + table
            + " ORDER BY 1, 2, 3";
        if (sqlite3_prepare_v2(handle, rows.constData(), -1, &q, nullptr) != SQLITE_OK) {
            *failed = true;
            return {};
        }
        hash.addData(QByteArrayView(table));
        while (sqlite3_step(q) == SQLITE_ROW)
            for (int column = 0; column < 3; ++column) {
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(q, column)),
                                            sqlite3_column_bytes(q, column)));
                hash.addData(QByteArrayView("\x1f", 1));
            }
        *failed = sqlite3_finalize(q) != SQLITE_OK;
    }
    return any ? hash.result().toHex() : QByteArray();
}

// Made once by making a file of the kind in memory, as the program makes it, and reading back what
// SQLite keeps of it; then what the program's upgrades made in files of earlier builds and leave for
// the next open to change.
OwnObjects ObjectsOf(schema::DbFile kind)
{
    OwnObjects own;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return own;
    }
    const QString script = kind == schema::DbFile::Main ? u":/data/schema-main.sql"_s : u":/data/schema-ref.sql"_s;
    for (const QString& statement : StatementsOf(ReadSchemaScript(script)))
        RunOn(handle, statement);
    try {
        lettercase::Mark(handle);
        if (kind == schema::DbFile::Main) {
            RunOn(handle, u"CREATE TABLE IF NOT EXISTS %1 (due INTEGER)"_s.arg(QLatin1StringView(FiguresDueTable)));
            RunOn(handle, FiguresMadeDefinition());
            substring::RegisterTokenizer(handle);
            for (const substring::IndexedTable& t : substring::IndexedTables()) {
                RunOn(handle, substring::IndexDefinition(t));
                RunOn(handle, u"CREATE TABLE \"%1_fill\" (done INTEGER NOT NULL)"_s.arg(t.index));
            }
        }
    } catch (const DbError&) {
        // Without the tokenizer no search index is the program's: a file holding one is refused.
    }
    // The planner's figures' own tables, as SQLite makes them.
    RunOn(handle, u"ANALYZE"_s);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL", -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW) {
            const auto text = [&q](int column) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, column)), sqlite3_column_bytes(q, column));
            };
            own[Key(text(0), text(1))].append(Canonical(text(2)));
        }
    sqlite3_finalize(q);
    sqlite3_close_v2(handle);

    own[Key(u"table"_s, u"sqlite_stat4"_s)].append(Canonical(u"CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"_s));
    // The letter-case mark of the build that first converted files: no probe yet.
    own[Key(u"table"_s, QString(lettercase::MarkTable))].append(Canonical(u"CREATE TABLE %1 (converted INTEGER)"_s.arg(lettercase::MarkTable)));
    if (kind == schema::DbFile::Main) {
        // Indexes earlier builds made and the upgrade drops.
        own[Key(u"index"_s, RetiredIndexes().at(0))].append(Canonical(u"CREATE INDEX %1 ON 货品列表 (交易编号, 名称_zhkey)"_s.arg(RetiredIndexes().at(0))));
        own[Key(u"index"_s, RetiredIndexes().at(1))].append(
            Canonical(u"CREATE INDEX %1 ON 客户 (交易次数, 毛利) WHERE 交易次数 <> 0 OR 毛利 <> 0"_s.arg(RetiredIndexes().at(1))));
        // Search indexes of the earlier definitions that kept each token's places or columns: the open
        // makes them afresh.
        for (const substring::IndexedTable& t : substring::IndexedTables())
            for (const QString& detail : {u"detail=full"_s, u"detail=column"_s})
                own[Key(u"table"_s, t.index)].append(Canonical(substring::IndexDefinition(t).replace(u"detail=none"_s, detail)));
    }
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

QString InFile(const QString& shown) { return shown.isEmpty() ? QString() : u' ' + shown + u' '; }

// Reads sqlite_schema as it stands; nothing in it runs while it is read. Empty `failure` when it
// could be read; otherwise the refusal, naming the definition SQLite could not read.
QList<SchemaRow> SchemaRows(sqlite3* handle, const QString& shown, QString* failure)
{
    QList<SchemaRow> rows;
    sqlite3_stmt* q = nullptr;
    bool readable = sqlite3_prepare_v2(handle, "SELECT type, name, sql FROM sqlite_schema", -1, &q, nullptr) == SQLITE_OK;
    const auto text = [&q](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, column)), sqlite3_column_bytes(q, column));
    };
    int rc = SQLITE_ROW;
    while (readable && (rc = sqlite3_step(q)) == SQLITE_ROW)
        rows.append({text(0), text(1), text(2), sqlite3_column_type(q, 2) == SQLITE_NULL});
    if (rc != SQLITE_DONE)
        readable = false;
    if (!readable) {
        // SQLite names the definition it could not read: "malformed database schema (<name>) - …".
        static const QRegularExpression named(u"^malformed database schema \\((.*)\\)"_s);
        const QRegularExpressionMatch m = named.match(QString::fromUtf8(sqlite3_errmsg(handle)));
        *failure = m.hasMatch() ? u"数据文件%1中“%2”的定义无法读取，不是本系统建立的。"_s.arg(InFile(shown), m.captured(1))
                                : u"数据文件%1的结构无法读取。"_s.arg(InFile(shown));
    }
    sqlite3_finalize(q);
    return rows;
}

// The refusal: the first few objects by type and name, and how many there are in all.
QString Refusal(const QStringList& found, const QString& shown)
{
    if (found.isEmpty())
        return {};
    constexpr int Named = 5;
    QString text = u"数据文件%1含有本系统不建立的"_s.arg(InFile(shown)) + found.mid(0, Named).join(u"、"_s);
    if (found.size() > Named)
        text += u"等%1个对象"_s.arg(found.size());
    return text + u"。"_s;
}

QString Named(const SchemaRow& row) { return TypeName(row.type) + u"“"_s + row.name + u"”"_s; }

// A table's canonical definition cut at the commas between its column definitions: the text before
// the list, each column's definition, the text after it. Empty when it has no list.
QStringList TableParts(const QString& canonical)
{
    const QStringList tokens = canonical.split(u' ');
    const qsizetype open = tokens.indexOf(u"("_s);
    if (open < 0)
        return {};
    QStringList parts{tokens.mid(0, open + 1).join(u' ')};
    QStringList current;
    int depth = 0;
    for (qsizetype i = open + 1; i < tokens.size(); ++i) {
        const QString& t = tokens[i];
        if (depth == 0 && (t == u","_s || t == u")"_s)) {
            parts.append(current.join(u' '));
            current.clear();
            if (t == u")"_s) {
                parts.append(tokens.mid(i).join(u' '));
                return parts;
            }
            continue;
        }
        depth += t == u"("_s ? 1 : t == u")"_s ? -1 : 0;
        current.append(t);
    }
    return {};
}

// A column an upgrade adds to a table of an earlier build (Db::upgradeEarlierFile, the sort keys):
// such a file holds the table without it until its next open.
bool AddedByUpgrade(const QString& table, const QString& column)
{
    const QString name = column.section(u' ', 0, 0);
    return name.endsWith(u"_zhkey"_s) || (table == u"备份日志"_s && name == u"变更次数"_s);
}

// Whether a table's definition is the program's one without some of the columns upgrades add.
bool EarlierTable(const QString& table, const QString& canonical, const QStringList& ours)
{
    const QStringList theirs = TableParts(canonical);
    if (theirs.size() < 3)
        return false;
    for (const QString& definition : ours) {
        const QStringList wanted = TableParts(definition);
        if (wanted.size() < 3 || wanted.front() != theirs.front() || wanted.back() != theirs.back())
            continue;
        qsizetype at = 1;
        bool same = true;
        for (qsizetype i = 1; same && i + 1 < wanted.size(); ++i) {
            if (at + 1 < theirs.size() && theirs[at] == wanted[i])
                ++at;
            else
                same = AddedByUpgrade(table, wanted[i]);
        }
        if (same && at + 1 == theirs.size())
            return true;
    }
    return false;
}

bool OwnObject(const SchemaRow& row, const OwnObjects& own)
{
    // The index SQLite makes for a UNIQUE or PRIMARY KEY of a table: made by the table's definition,
    // which is checked itself.
    if (row.type == u"index"_s && row.sqlNull)
        return row.name.startsWith(u"sqlite_autoindex_"_s);
    const auto found = own.constFind(Key(row.type, row.name));
    if (found == own.constEnd())
        return false;
    const QString canonical = Canonical(row.sql);
    return found->contains(canonical)
        || (row.type == u"table"_s && !row.sql.startsWith(u"CREATE VIRTUAL"_s, Qt::CaseInsensitive)
            && EarlierTable(row.name, canonical, *found));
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
    QString failure;
    const QList<SchemaRow> rows = SchemaRows(handle, shown, &failure);
    if (!failure.isEmpty())
        return failure;
    const OwnObjects& own = OwnObjectsOf(kind);
    QStringList found;
    for (const SchemaRow& row : rows)
        if (!OwnObject(row, own))
            found.append(Named(row));
    return Refusal(found, shown);
}

QString ForeignCodeObjects(sqlite3* handle, const QString& shown)
{
    QString failure;
    const QList<SchemaRow> rows = SchemaRows(handle, shown, &failure);
    if (!failure.isEmpty())
        return failure;
    QStringList found;
    for (const SchemaRow& row : rows) {
        if (row.type == u"trigger"_s || row.type == u"view"_s) {
            found.append(Named(row));
            continue;
        }
        if (row.type != u"table"_s)
            continue;
        // A virtual table runs its module's code as it is read, a generated column its expression for
        // every row read; the earlier version made neither. Its columns are read from the definition
        // only: pragma table_xinfo computes nothing.
        bool runs = row.sql.startsWith(u"CREATE VIRTUAL"_s, Qt::CaseInsensitive);
        sqlite3_stmt* q = nullptr;
        if (!runs && sqlite3_prepare_v2(handle, "SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden IN (2, 3)", -1, &q, nullptr) == SQLITE_OK) {
            const QByteArray name = row.name.toUtf8();
            sqlite3_bind_text(q, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            runs = sqlite3_step(q) != SQLITE_ROW || sqlite3_column_int(q, 0) > 0;
        }
        sqlite3_finalize(q);
        if (runs)
            found.append(Named(row));
    }
    return Refusal(found, shown);
}

const QStringList& RetiredIndexes()
{
    static const QStringList indexes{u"ix_货品列表_交易编号_名称_zhkey"_s, u"ix_客户_交易次数_毛利"_s};
    return indexes;
}

bool FiguresOwn(sqlite3* handle)
{
    bool failed = false;
    const QByteArray digest = FiguresDigest(handle, &failed);
    if (failed)
        return false;
    if (digest.isEmpty())
        return true;
    sqlite3_stmt* q = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + FiguresMadeTable + " WHERE digest = ?";
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &q, nullptr) != SQLITE_OK)
        return false; // no note at all: figures of an earlier build or of another tool
    sqlite3_bind_text(q, 1, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
    const bool noted = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) > 0;
    sqlite3_finalize(q);
    return noted;
}

void NoteFiguresMade(sqlite3* handle)
{
    const auto failed = [handle](const QString& what) {
        return DbError(u"数据库操作失败。"_s, what + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)));
    };
    bool unread = false;
    const QByteArray digest = FiguresDigest(handle, &unread);
    if (unread)
        throw failed(u"sqlite_stat1"_s);
    if (RunOn(handle, FiguresMadeDefinition()) != SQLITE_OK
        || RunOn(handle, u"DELETE FROM %1"_s.arg(QLatin1StringView(FiguresMadeTable))) != SQLITE_OK)
        throw failed(QString::fromLatin1(FiguresMadeTable));
    sqlite3_stmt* q = nullptr;
    const QByteArray sql = QByteArray("INSERT INTO ") + FiguresMadeTable + " (digest) VALUES (?)";
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &q, nullptr) != SQLITE_OK)
        throw failed(QString::fromLatin1(FiguresMadeTable));
    sqlite3_bind_text(q, 1, digest.constData(), int(digest.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(q);
    sqlite3_finalize(q);
    if (rc != SQLITE_DONE)
        throw failed(QString::fromLatin1(FiguresMadeTable));
}
