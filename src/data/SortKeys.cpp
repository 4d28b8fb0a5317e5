#include "data/SortKeys.h"

#include "data/Db.h"
#include "data/OwnSchema.h"

#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/UpgradeProgress.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <string>
#include <thread>
#include <vector>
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

// The sort keys of a table's name columns, made on the cores and written by this thread: while this
// connection writes one batch of rows, the next batch is read and its keys are made on other threads.
// The collator's work and the reading are most of the cost; the writes stay on the one connection.
class KeyFiller {
public:
    KeyFiller(sqlite3* handle, const QString& table, const QList<KeyColumn>& columns)
        : m_handle(handle), m_width(int(columns.size()))
    {
        QStringList names, sets;
        for (int i = 0; i < m_width; ++i) {
            names.append(quoted(columns[i].column));
            sets.append(u"%1 = ?%2"_s.arg(quoted(KeyColumnOf(columns[i].column))).arg(i + 2));
        }
        // In WAL mode the names are read on a connection of their own, as committed (the keys'
        // transaction does not change them), beside this one's writes. A rollback journal would keep
        // that reader waiting for this connection's commit: there they are read here, between writes.
        sqlite3* reader = handle;
        if (InWalMode(handle)) {
            if (sqlite3_open_v2(sqlite3_db_filename(handle, "main"), &m_reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                throw failed(m_reader, u"open"_s);
            HardenConnection(m_reader);
            lettercase::Register(m_reader);
            sqlite3_busy_timeout(m_reader, BusyTimeoutMs);
            reader = m_reader;
        }
        prepare(reader, &m_read, u"SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT %3"_s.arg(
                                     names.join(u", "_s), quoted(table)).arg(BatchRows));
        prepare(handle, &m_write, u"UPDATE %1 SET %2 WHERE rowid = ?1"_s.arg(quoted(table), sets.join(u", "_s)));
        m_master = openCollator();
        const int threads = std::clamp(QThread::idealThreadCount() - 1, 1, 8);
        for (int i = 0; i < threads; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            UCollator* c = ucol_clone(m_master, &status);
            if (U_FAILURE(status) || !c)
                throw DbError(u"数据库操作失败。"_s, u"the Chinese collator cannot be cloned"_s);
            m_collators.push_back(c);
        }
    }
    ~KeyFiller()
    {
        joinAll();
        sqlite3_finalize(m_read);
        sqlite3_finalize(m_write);
        sqlite3_close(m_reader);
        for (UCollator* c : m_collators)
            ucol_close(c);
        if (m_master)
            ucol_close(m_master);
    }
    KeyFiller(const KeyFiller&) = delete;
    KeyFiller& operator=(const KeyFiller&) = delete;

    // Every row of the table; reports the row number reached after each batch written. Answers whether
    // there was any row.
    bool run()
    {
        Batch batches[2];
        // The threads read the batches: they end before the batches go, also when the work is stopped.
        const auto join = qScopeGuard([this] { joinAll(); });
        bool more = read(batches[0], 0);
        const bool any = more;
        if (more)
            startKeys(batches[0]);
        joinKeys();
        for (int current = 0; more; current = 1 - current) {
            const Batch& ready = batches[current];
            Batch& next = batches[1 - current];
            const qint64 after = ready.rowids.back();
            bool nextMore = false;
            std::exception_ptr failure;
            const auto prepareNext = [&, after] {
                try {
                    nextMore = read(next, after);
                    if (nextMore)
                        startKeys(next);
                } catch (...) {
                    failure = std::current_exception();
                }
            };
            if (m_reader)
                m_stage = std::thread(prepareNext);
            else
                prepareNext();
            write(ready);
            upgrade::Advance(after);
            if (m_stage.joinable())
                m_stage.join();
            joinKeys();
            if (failure)
                std::rethrow_exception(failure);
            more = nextMore;
        }
        return any;
    }

private:
    static constexpr int BatchRows = 20000;

    struct Batch {
        std::vector<qint64> rowids;
        std::vector<std::u16string> texts; // m_width per row
        std::vector<bool> nulls;
        std::vector<QByteArray> keys;
    };

    static DbError failed(sqlite3* handle, const QString& what)
    {
        return DbError(u"数据库操作失败。"_s, what + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)));
    }

    static void prepare(sqlite3* handle, sqlite3_stmt** statement, const QString& sql)
    {
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, statement, nullptr) != SQLITE_OK)
            throw failed(handle, sql);
    }

    bool read(Batch& batch, qint64 after)
    {
        batch.rowids.clear();
        batch.texts.clear();
        batch.nulls.clear();
        sqlite3_reset(m_read);
        sqlite3_bind_int64(m_read, 1, after);
        int rc;
        while ((rc = sqlite3_step(m_read)) == SQLITE_ROW) {
            batch.rowids.push_back(sqlite3_column_int64(m_read, 0));
            for (int i = 0; i < m_width; ++i) {
                const bool null = sqlite3_column_type(m_read, i + 1) == SQLITE_NULL;
                const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_read, i + 1));
                const int bytes = sqlite3_column_bytes16(m_read, i + 1);
                batch.texts.emplace_back(text ? text : u"", text ? size_t(bytes / 2) : 0);
                batch.nulls.push_back(null);
            }
        }
        sqlite3_reset(m_read);
        if (rc != SQLITE_DONE)
            throw failed(sqlite3_db_handle(m_read), u"read"_s);
        batch.keys.assign(batch.texts.size(), QByteArray());
        return !batch.rowids.empty();
    }

    void startKeys(Batch& batch)
    {
        const size_t cells = batch.texts.size();
        const size_t parts = m_collators.size();
        for (size_t p = 0; p < parts; ++p) {
            const size_t from = cells * p / parts;
            const size_t to = cells * (p + 1) / parts;
            UCollator* c = m_collators[p];
            m_running.emplace_back([&batch, c, from, to] {
                for (size_t i = from; i < to; ++i)
                    if (!batch.nulls[i])
                        batch.keys[i] = keyOf(c, batch.texts[i].data(), int(batch.texts[i].size()));
            });
        }
    }

    void joinKeys()
    {
        for (std::thread& t : m_running)
            t.join();
        m_running.clear();
    }

    void joinAll()
    {
        if (m_stage.joinable())
            m_stage.join();
        joinKeys();
    }

    void write(const Batch& batch)
    {
        for (size_t row = 0; row < batch.rowids.size(); ++row) {
            sqlite3_bind_int64(m_write, 1, batch.rowids[row]);
            for (int i = 0; i < m_width; ++i) {
                const size_t cell = row * size_t(m_width) + size_t(i);
                if (batch.nulls[cell])
                    sqlite3_bind_null(m_write, i + 2);
                else
                    sqlite3_bind_blob64(m_write, i + 2, batch.keys[cell].constData(),
                                        sqlite3_uint64(batch.keys[cell].size()), SQLITE_STATIC);
            }
            const int rc = sqlite3_step(m_write);
            sqlite3_reset(m_write);
            if (rc != SQLITE_DONE) {
                upgrade::ThrowWhenStopped();
                throw failed(m_handle, u"write"_s);
            }
        }
    }

    sqlite3* m_handle;
    int m_width;
    sqlite3* m_reader = nullptr; // the reading connection in WAL mode
    sqlite3_stmt* m_read = nullptr;
    sqlite3_stmt* m_write = nullptr;
    UCollator* m_master = nullptr;
    std::vector<UCollator*> m_collators;
    std::thread m_stage; // reads the next batch and starts its keys
    std::vector<std::thread> m_running;
};

// The step of one table's keys begins: said before anything is done to the table, so that the window
// shows what the open is doing before the work that grows with the books.
void keyStep(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery top = execOn(db, u"SELECT coalesce(max(rowid), 0) FROM %1"_s.arg(quoted(table)));
    const qint64 last = top.next() ? top.value(0).toLongLong() : 0;
    top.finish();
    upgrade::Step(u"正在升级数据文件：计算排序键（%1）"_s.arg(table), last);
}

// Writes every key of the given name columns of one table.
void fillKeys(const QSqlDatabase& db, const QString& table, const QList<KeyColumn>& columns)
{
    // The file's own triggers would count every row written as one change of the books: the keys
    // are written with them off, and counted once.
    sqlite3* handle = NativeHandle(db);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const auto triggersBack = qScopeGuard([handle] { sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr); });
    if (!KeyFiller(handle, table, columns).run())
        return;
    QSqlQuery counted = execOn(db, u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '数据变更'"_s);
    if (counted.next()) {
        counted.finish();
        execOn(db, u"UPDATE 数据变更 SET 次数 = 次数 + 1"_s);
    }
}

QList<KeyColumn> columnsOf(const QString& table, const QList<KeyColumn>& among)
{
    QList<KeyColumn> found;
    for (const KeyColumn& k : among)
        if (k.table == table)
            found.append(k);
    return found;
}

void writeVersion(const QSqlDatabase& db, const FileState& s)
{
    const QString versionTable = quoted(QString::fromUtf16(VersionTable));
    if (!s.versionTable)
        execOn(db, u"CREATE TABLE %1 (version TEXT NOT NULL) STRICT"_s.arg(versionTable));
    execOn(db, u"DELETE FROM %1"_s.arg(versionTable));
    execOn(db, u"INSERT INTO %1 (version) VALUES (?)"_s.arg(versionTable), {CollatorVersion()});
}

// Keys made by another collator version: every key is written again, and the indexes over them are
// made again after the keys, as for a file that never had them (keys rewritten under their indexes
// would move every entry). One transaction: the old keys stay in use until the new ones are complete.
void rekeyAll(const QSqlDatabase& db)
{
    execOn(db, u"BEGIN IMMEDIATE"_s);
    try {
        const FileState s = readState(db);
        for (const QString& statement : keyIndexStatements())
            if (!s.missingIndexes.contains(statement))
                execOn(db, u"DROP INDEX "_s + quoted(indexName(statement)));
        for (const QString& table : keyedTables()) {
            keyStep(db, table);
            for (const KeyColumn& k : columnsOf(table, s.missingColumns))
                execOn(db, u"ALTER TABLE %1 ADD COLUMN %2 BLOB"_s.arg(quoted(k.table), quoted(KeyColumnOf(k.column))));
            fillKeys(db, table, columnsOf(table, KeyColumns()));
        }
        writeVersion(db, s);
        upgrade::Writing();
        execOn(db, u"COMMIT"_s);
    } catch (...) {
        QSqlQuery(db).exec(u"ROLLBACK"_s);
        throw;
    }
}

// Adds what an earlier file lacks. Each table's new key columns with their keys are one transaction,
// and each index another: work stopped half way keeps every step it finished, and the next open goes
// on from the first one missing. The version is written with the first keys, which it describes.
void upgrade(const QSqlDatabase& db)
{
    const FileState first = readState(db);
    if (first.current())
        return;
    const bool earlier = first.version.isEmpty() && first.missingColumns.size() == KeyColumns().size();
    if (first.version != CollatorVersion() && !earlier) {
        rekeyAll(db);
    } else {
        for (const QString& table : keyedTables()) {
            if (columnsOf(table, first.missingColumns).isEmpty())
                continue;
            keyStep(db, table);
            execOn(db, u"BEGIN IMMEDIATE"_s);
            try {
                // Another station may have done it while this one waited for the lock.
                const FileState s = readState(db);
                const QList<KeyColumn> missing = columnsOf(table, s.missingColumns);
                for (const KeyColumn& k : missing)
                    execOn(db, u"ALTER TABLE %1 ADD COLUMN %2 BLOB"_s.arg(quoted(k.table), quoted(KeyColumnOf(k.column))));
                if (!missing.isEmpty())
                    fillKeys(db, table, missing);
                if (s.version != CollatorVersion())
                    writeVersion(db, s);
                upgrade::Writing();
                execOn(db, u"COMMIT"_s);
            } catch (...) {
                QSqlQuery(db).exec(u"ROLLBACK"_s);
                throw;
            }
        }
    }
    // After the keys: an index built over filled columns sorts once instead of moving every entry. The
    // engine's sorter runs on the cores; each index is a transaction of its own.
    const QStringList indexes = readState(db).missingIndexes;
    if (indexes.isEmpty())
        return;
    // How far the step is: the rows of the indexes made so far, which is what making one costs.
    QList<qint64> rows;
    qint64 total = 0;
    for (const QString& statement : indexes) {
        QSqlQuery top = execOn(db, u"SELECT coalesce(max(rowid), 0) + 1 FROM %1"_s.arg(quoted(statement.section(u' ', 7, 7))));
        rows.append(top.next() ? top.value(0).toLongLong() : 1);
        total += rows.last();
    }
    upgrade::Step(u"正在升级数据文件：建立排序索引"_s, total);
    // The engine sorts in memory up to the page cache's size, on this thread alone; with a smaller
    // cache it sorts parts of the index on its own threads and merges them.
    QSqlQuery cache = execOn(db, u"PRAGMA cache_size"_s);
    const QString cacheSize = cache.next() ? cache.value(0).toString() : u"-2000"_s;
    cache.finish();
    execOn(db, u"PRAGMA cache_size = -16384"_s);
    execOn(db, u"PRAGMA threads = %1"_s.arg(std::clamp(QThread::idealThreadCount(), 1, 8)));
    const auto back = qScopeGuard([&db, cacheSize] {
        QSqlQuery(db).exec(u"PRAGMA threads = 0"_s);
        QSqlQuery(db).exec(u"PRAGMA cache_size = "_s + cacheSize);
    });
    qint64 done = 0;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        execOn(db, u"BEGIN IMMEDIATE"_s);
        try {
            execOn(db, indexes[i]);
            upgrade::Writing();
            execOn(db, u"COMMIT"_s);
        } catch (...) {
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            throw;
        }
        done += rows[i];
        upgrade::Advance(done);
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

void RegisterKeyFunction(sqlite3* h)
{
    if (!h)
        throw DbError(u"数据库操作失败。"_s, u"no SQLite handle for the sort keys"_s);
    UCollator* collator = openCollator();
    // Called by the program's own statements and by this connection's TEMP triggers only: never by
    // anything a data file holds.
    if (sqlite3_create_function_v2(h, "zh_key", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, collator, zhKey, nullptr,
                                   nullptr, closeCollator)
        != SQLITE_OK)
        throw DbError(u"数据库操作失败。"_s, QString::fromUtf8(sqlite3_errmsg(h)));
}

void InstallSortKeys(const QSqlDatabase& db)
{
    if (!NativeHandle(db))
        throw DbError(u"数据库操作失败。"_s, u"no SQLite handle for the sort keys"_s);
    upgrade(db);
    createTriggers(db);
}

} // namespace sortkeys
