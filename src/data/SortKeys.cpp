#include "data/SortKeys.h"

#include "data/Db.h"

#include "data/DbError.h"
#include "data/UpgradeProgress.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

using namespace Qt::Literals::StringLiterals;

namespace sortkeys {

namespace {

// Raised when the key format itself changes, so that files keyed by an older build are rebuilt.
// Keys an earlier build stored have the text's UTF-16 after the collator's key. They are not rebuilt:
// the collator's key ends with its only 0 byte, so an old key and a new one still compare as their
// collator keys do. Only among texts the collator holds equal does an old key come after the new ones.
constexpr int KeyFormat = 1;

// The collator the lists compared names with before the keys existed: ICU's Chinese collation with its
// default (tertiary) strength, normalisation on, punctuation not ignored, digits one by one.
UCollator* openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("zh", &status);
    if (U_FAILURE(status) || !c) {
        if (c)
            ucol_close(c);
        throw DbError(u"数据库操作失败。"_s, u"the Chinese collator is not available: %1"_s.arg(QString::fromLatin1(u_errorName(status))));
    }
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setStrength(c, UCOL_DEFAULT_STRENGTH);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    return c;
}

QByteArray keyOf(const UCollator* c, const char16_t* text, int length)
{
    QByteArray key(qMax(64, length * 8), Qt::Uninitialized);
    int needed = ucol_getSortKey(c, reinterpret_cast<const UChar*>(text), length,
                                 reinterpret_cast<uint8_t*>(key.data()), int(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(c, reinterpret_cast<const UChar*>(text), length,
                                 reinterpret_cast<uint8_t*>(key.data()), int(key.size()));
    }
    key.resize(needed);
    return key;
}

void zhKey(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
    const int bytes = sqlite3_value_bytes16(args[0]);
    if (!text && bytes > 0) {
        sqlite3_result_error_nomem(context);
        return;
    }
    static const char16_t empty = 0;
    const QByteArray key = keyOf(static_cast<const UCollator*>(sqlite3_user_data(context)), text ? text : &empty, bytes / 2);
    sqlite3_result_blob64(context, key.constData(), sqlite3_uint64(key.size()), SQLITE_TRANSIENT);
}

void closeCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }



QString quoted(const QString& name) { return u'"' + name + u'"'; }

QStringList keyedTables()
{
    QStringList tables;
    for (const KeyColumn& k : KeyColumns())
        if (!tables.contains(k.table))
            tables.append(k.table);
    return tables;
}

// The indexes over key columns, as the schema file creates them; an earlier file gets them at open.
QStringList keyIndexStatements()
{
    QFile f(u":/data/schema-main.sql"_s);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(u"缺少数据文件结构：%1"_s.arg(f.fileName()));
    QStringList statements;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QString l = line.trimmed();
        if (l.startsWith(u"CREATE INDEX "_s) && l.contains(u"_zhkey"_s))
            statements.append(u"CREATE INDEX IF NOT EXISTS "_s + l.mid(13));
    }
    return statements;
}

// "CREATE INDEX IF NOT EXISTS <name> ON …"
QString indexName(const QString& statement) { return statement.section(u' ', 5, 5); }

struct FileState {
    QList<KeyColumn> missingColumns;
    QStringList missingIndexes; // statements
    bool versionTable = false;
    QString version;

    bool current() const { return missingColumns.isEmpty() && missingIndexes.isEmpty() && version == CollatorVersion(); }
};

FileState readState(const QSqlDatabase& db)
{
    FileState s;
    QHash<QString, QSet<QString>> columns;
    for (const QString& table : keyedTables()) {
        QSqlQuery q = execOn(db, u"PRAGMA table_xinfo(%1)"_s.arg(quoted(table)));
        while (q.next())
            columns[table].insert(q.value(1).toString());
    }
    for (const KeyColumn& k : KeyColumns())
        if (!columns.value(k.table).contains(KeyColumnOf(k.column)))
            s.missingColumns.append(k);
    QSet<QString> objects;
    QSqlQuery q = execOn(db, u"SELECT type, name FROM sqlite_schema WHERE type IN ('index', 'table')"_s);
    while (q.next())
        objects.insert(q.value(0).toString() + u':' + q.value(1).toString());
    q.finish();
    for (const QString& statement : keyIndexStatements()) {
        if (!objects.contains(u"index:"_s + indexName(statement)))
            s.missingIndexes.append(statement);
    }
    s.versionTable = objects.contains(u"table:"_s + QString::fromUtf16(VersionTable));
    if (s.versionTable) {
        QSqlQuery v = execOn(db, u"SELECT version FROM %1"_s.arg(quoted(QString::fromUtf16(VersionTable))));
        if (v.next())
            s.version = v.value(0).toString();
    }
    return s;
}

// Adds what an earlier file lacks and (re)writes every key when the columns are new or were made by
// another collator version. One transaction: a failure leaves the file as it was.
void upgrade(const QSqlDatabase& db)
{
    if (readState(db).current())
        return;
    execOn(db, u"BEGIN IMMEDIATE"_s);
    try {
        // Another station may have done it while this one waited for the lock.
        const FileState s = readState(db);
        for (const KeyColumn& k : s.missingColumns)
            execOn(db, u"ALTER TABLE %1 ADD COLUMN %2 BLOB"_s.arg(quoted(k.table), quoted(KeyColumnOf(k.column))));
        const QString versionTable = quoted(QString::fromUtf16(VersionTable));
        if (!s.versionTable)
            execOn(db, u"CREATE TABLE %1 (version TEXT NOT NULL) STRICT"_s.arg(versionTable));
        QStringList indexes = s.missingIndexes;
        if (!s.missingColumns.isEmpty() || s.version != CollatorVersion()) {
            // Keys rewritten under their indexes would move every entry of them: the indexes are made
            // again after the keys, as for a file that never had them.
            for (const QString& statement : keyIndexStatements())
                if (!s.missingIndexes.contains(statement))
                    execOn(db, u"DROP INDEX "_s + quoted(indexName(statement)));
            indexes = keyIndexStatements();
            for (const QString& table : keyedTables()) {
                QStringList sets;
                for (const KeyColumn& k : KeyColumns())
                    if (k.table == table)
                        sets.append(u"%1 = zh_key(%2)"_s.arg(quoted(KeyColumnOf(k.column)), quoted(k.column)));
                // In slices of the row numbers, so that the window can say how far it is.
                QSqlQuery top = execOn(db, u"SELECT coalesce(max(rowid), 0) FROM %1"_s.arg(quoted(table)));
                const qint64 last = top.next() ? top.value(0).toLongLong() : 0;
                top.finish();
                upgrade::Step(u"正在升级数据文件：计算排序键（%1）"_s.arg(table), last);
                QSqlQuery slice(db);
                if (!slice.prepare(u"UPDATE %1 SET %2 WHERE rowid > ? AND rowid <= ?"_s.arg(quoted(table), sets.join(u", "_s))))
                    throw DbError(u"数据库操作失败。"_s, slice.lastError().text());
                constexpr qint64 Slice = 20000;
                for (qint64 from = 0; from < last; from += Slice) {
                    slice.bindValue(0, from);
                    slice.bindValue(1, from + Slice);
                    if (!slice.exec())
                        throw DbError(u"数据库操作失败。"_s, slice.lastError().text());
                    upgrade::Advance(std::min(from + Slice, last));
                }
            }
            execOn(db, u"DELETE FROM %1"_s.arg(versionTable));
            execOn(db, u"INSERT INTO %1 (version) VALUES (?)"_s.arg(versionTable), {CollatorVersion()});
        }
        // After the keys: an index built over filled columns sorts once instead of moving every entry.
        if (!indexes.isEmpty())
            upgrade::Step(u"正在升级数据文件：建立排序索引"_s, indexes.size());
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            execOn(db, indexes[i]);
            upgrade::Advance(i + 1);
        }
        execOn(db, u"COMMIT"_s);
    } catch (...) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        throw;
    }
}

// TEMP triggers belong to this connection only; the file itself never names zh_key.
void createTriggers(const QSqlDatabase& db)
{
    for (const QString& table : keyedTables()) {
        QStringList sets;
        for (const KeyColumn& k : KeyColumns()) {
            if (k.table != table)
                continue;
            const QString set = u"%1 = zh_key(NEW.%2)"_s.arg(quoted(KeyColumnOf(k.column)), quoted(k.column));
            sets.append(set);
            execOn(db, u"CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON main.%3 BEGIN "
                    "UPDATE %3 SET %4 WHERE rowid = NEW.rowid; END"_s
                        .arg(quoted(u"zhkey_"_s + table + u'_' + k.column), quoted(k.column), quoted(table), set));
        }
        execOn(db, u"CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 BEGIN "
                "UPDATE %2 SET %3 WHERE rowid = NEW.rowid; END"_s
                    .arg(quoted(u"zhkey_"_s + table), quoted(table), sets.join(u", "_s)));
    }
}

} // namespace

const QList<KeyColumn>& KeyColumns()
{
    // The name columns the lists sort by (ListColumn::pinyin).
    static const QList<KeyColumn> columns{
        {u"交易"_s, u"客户编码"_s},   {u"交易"_s, u"客户姓名"_s}, {u"交易"_s, u"所在店铺"_s},
        {u"货品列表"_s, u"名称"_s},   {u"商品目录"_s, u"商品名称"_s}, {u"商品目录"_s, u"类别"_s},
        {u"客户"_s, u"网名"_s},       {u"客户"_s, u"姓名"_s},     {u"客户"_s, u"城市"_s},
    };
    return columns;
}

QString KeyColumnOf(const QString& column) { return column + u"_zhkey"_s; }

bool IsKeyColumn(const QString& table, const QString& column)
{
    for (const KeyColumn& k : KeyColumns())
        if (k.table.compare(table, Qt::CaseInsensitive) == 0
            && KeyColumnOf(k.column).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray SortKey(const QString& text)
{
    if (text.isNull())
        return {};
    static UCollator* const collator = openCollator();
    return keyOf(collator, reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()));
}

QString CollatorVersion()
{
    static const QString version = [] {
        UCollator* c = openCollator();
        UVersionInfo info;
        ucol_getVersion(c, info);
        ucol_close(c);
        char text[U_MAX_VERSION_STRING_LENGTH];
        u_versionToString(info, text);
        return u"icu-zh-%1/%2"_s.arg(QString::fromLatin1(text)).arg(KeyFormat);
    }();
    return version;
}

void InstallSortKeys(const QSqlDatabase& db)
{
    sqlite3* h = NativeHandle(db);
    if (!h)
        throw DbError(u"数据库操作失败。"_s, u"no SQLite handle for the sort keys"_s);
    UCollator* collator = openCollator();
    if (sqlite3_create_function_v2(h, "zh_key", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, collator, zhKey, nullptr,
                                   nullptr, closeCollator)
        != SQLITE_OK)
        throw DbError(u"数据库操作失败。"_s, QString::fromUtf8(sqlite3_errmsg(h)));
    upgrade(db);
    createTriggers(db);
}

} // namespace sortkeys
