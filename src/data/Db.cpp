#include "data/Db.h"

#include "data/Backup.h"
#include "data/DbError.h"
#include "data/LetterCase.h"
#include "data/OwnSchema.h"
#include "data/SchemaScript.h"
#include "data/BackgroundCount.h"
#include "data/ServerDb.h"
#include "data/ServerDump.h"
#include "data/SubstringIndex.h"
#include "data/SortKeys.h"
#include "data/StationLock.h"
#include "data/UpgradeProgress.h"
#include "data/WalCheckpoint.h"

#include <QCollator>
#include <algorithm>
#include <cerrno>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlDriver>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Chinese names sort as the operator reads them (by pinyin). Registered on every connection as
// "zh"; the schema never names it, so other tools can still open the files.
int compareZh(void* collator, int n1, const void* s1, int n2, const void* s2)
{
    const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
    const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
    const int c = static_cast<QCollator*>(collator)->compare(a, b);
    if (c != 0)
        return c;
    return a.compare(b); // a total order, as SQLite expects
}

void deleteCollator(void* collator) { delete static_cast<QCollator*>(collator); }

// The program's own SQL functions and its collation, on a connection that has not run a statement yet.
// SQLite resolves the functions that a file's schema names (a CHECK constraint, an index's expression,
// a generated column) as it first reads the schema, and marks only a function it knows then as called
// by the schema, which a direct-only function refuses; a function registered after that read would be
// taken for the program's own call and run for the file. Throws DbError.
void registerFunctions(sqlite3* h)
{
    sortkeys::RegisterKeyFunction(h);
    lettercase::RegisterFunctions(h);
    auto* collator = new QCollator(QLocale(QLocale::Chinese, QLocale::China));
    sqlite3_create_collation_v2(h, "zh", SQLITE_UTF8, collator, compareZh, deleteCollator);
}

QString fileUri(const QString& path, const char* mode)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + u"?mode="_s + QLatin1StringView(mode);
}

QSqlDatabase openConnection(const QString& name, const QString& path, const char* mode,
                            SchemaTrust trust = SchemaTrust::Distrusted)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    db.setDatabaseName(fileUri(path, mode));
    if (!db.open()) {
        const QString detail = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(u"无法打开数据文件：%1"_s.arg(QDir::toNativeSeparators(path)), detail);
    }
    try {
        registerFunctions(NativeHandle(db));
    } catch (const DbError&) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    HardenConnection(NativeHandle(db), trust);
    lettercase::Register(NativeHandle(db));
    return db;
}

} // namespace

QSqlDatabase OpenReader(const QString& connectionName, const QString& path)
{
    QSqlDatabase db = openConnection(connectionName, path, "rw");
    try {
        execOn(db, u"PRAGMA query_only = 1"_s, {});
        substring::RegisterTokenizer(db);
    } catch (const DbError&) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw;
    }
    return db;
}

namespace {

bool hasTable(const QSqlDatabase& db, const QString& table)
{
    return execOn(db, u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"_s, {table}).next();
}

// A file of an earlier build compares text by the rule of a server from now on (lettercase), unless its
// unique keys would clash under it: then it keeps its rule, and the clashing values are answered. So does
// a file whose indexes another tool rebuilt by SQLite's own rule.
QStringList convertLetterCase(const QSqlDatabase& db, SideFileLock* stations)
{
    // A converted file got its rule as its connection opened (openConnection), its tokenizer with it.
    if (!lettercase::ConversionDue(NativeHandle(db)))
        return {};
    // Converting reorders the indexes that every connection writes into by the rule it opened the file
    // with: only a station alone with the books converts them, and no other opens them until it is done
    // (their open waits for the shared lock). Otherwise the file keeps its rule until a later open.
    if (stations && !stations->change(SideFileLock::Mode::Exclusive))
        return {};
    const auto shareAgain = qScopeGuard([stations] {
        if (stations)
            stations->change(SideFileLock::Mode::Shared);
    });
    const auto present = [&db](const QString& table) { return hasTable(db, table); };
    QList<lettercase::Dependent> dependents;
    // The customers' trade counts were kept by the rule the file had: a trade "äx" of customer "Äx" is
    // counted from now on.
    if (present(schema::CustomerTradesTable.toString())) {
        const QStringList recount{u"DELETE FROM %1"_s.arg(schema::CustomerTradesTable), schema::FillCustomerTradesSql()};
        dependents.append({u"交易"_s, {u"客户编码"_s}, recount});
        dependents.append({u"客户"_s, {u"网名"_s}, recount});
    }
    // A substring index holds its tokens folded by the rule: made afresh (PrepareIndexes) where they
    // change.
    for (const substring::IndexedTable& t : substring::IndexedTables())
        if (present(t.index))
            dependents.append({t.table, t.columns, {u"DROP TABLE \"%1\""_s.arg(t.index)}});
    const QStringList refused = lettercase::Convert(NativeHandle(db), dependents);
    substring::RegisterTokenizer(db);
    return refused;
}

void convertLetterCase(const QSqlDatabase& db, const QString& shown, SideFileLock* stations)
{
    const QStringList refused = convertLetterCase(db, stations);
    if (!refused.isEmpty())
        qWarning("%s", qUtf8Printable(u"数据文件 %1 仍按 ASCII 字母不分大小写比较文字，因为以下数据按服务器的规则会重复：\n%2"_s
                                         .arg(shown, refused.join(u'\n'))));
}

} // namespace

QStringList ConvertCopyLetterCase(const QString& path)
{
    const QString name = u"letter-case-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList refused;
    {
        QSqlDatabase db = openConnection(name, path, "rw");
        try {
            execOn(db, u"PRAGMA journal_mode=DELETE"_s);
            // The conversion makes the substring indexes afresh, whose tables name the tokenizer.
            substring::RegisterTokenizer(db);
            refused = convertLetterCase(db, nullptr);
        } catch (const DbError&) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return refused;
}

namespace {

// Write transactions open on the thread's connections (one per connection at most: inner ones are
// savepoints). A box shown on the UI thread keeps the books waiting only for the UI thread's own.
thread_local int openWriteTransactions = 0;

// Writes of the program's own connections waiting for a data file's write lock (ProgramWaitsToWrite).
std::atomic<int> waitingToWrite{0};

class WaitingToWrite {
public:
    WaitingToWrite() { ++waitingToWrite; }
    ~WaitingToWrite() { --waitingToWrite; }
    WaitingToWrite(const WaitingToWrite&) = delete;
    WaitingToWrite& operator=(const WaitingToWrite&) = delete;
};

ConnectionSettings mainSettings;
ConnectionSettings refSettings;
std::unique_ptr<Db> mainDb;
std::unique_ptr<Db> refDb;

// A server that waited too long for the shop's write lock (lock_timeout): another station is writing.
DbError failure(const QSqlQuery& q)
{
    if (q.lastError().nativeErrorCode() == u"55P03"_s)
        return DbError(StationSavingText, q.lastError().text());
    // The same on a data file: SQLite's busy code, after the connection's wait (BusyTimeoutMs).
    if (q.driver() && q.driver()->dbmsType() == QSqlDriver::SQLite && (q.lastError().nativeErrorCode().toInt() & 0xFF) == SQLITE_BUSY)
        return DbError(StationSavingText, q.lastError().text());
    return DbError(u"数据库操作失败。"_s, q.lastError().text());
}

} // namespace

QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery q(db);
    // A server's driver reads a forward-only result row by row and drops what is left of it as soon as
    // the connection runs another statement; services read one result while they write, so there the
    // whole result is fetched at once.
    q.setForwardOnly(db.driverName() != u"QPSQL"_s);
    // A statement without values runs as it stands: a server prepares only queries and writes, not
    // BEGIN, SAVEPOINT, SET or VACUUM.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw failure(q);
        return q;
    }
    // A server gets the statement with its values quoted by its driver, in one round trip
    // (server::WithValues).
    if (db.driverName() == u"QPSQL"_s) {
        if (!q.exec(server::WithValues(db, sql, params)))
            throw failure(q);
        return q;
    }
    if (!q.prepare(sql))
        throw failure(q);
    for (const QVariant& p : params)
        // Yes/No columns hold 0 and 1 on both kinds of data; a server would take true as a boolean.
        q.addBindValue(p.typeId() == QMetaType::Bool ? QVariant(int(p.toBool())) : p);
    if (!q.exec())
        throw failure(q);
    return q;
}

// The program's statements answer what the operator waits for: most of them read a few thousand rows,
// and the server's parallel workers take longer to start than that (a year's month sums: 140-200 ms
// with them on a loaded server, 20-30 ms without). A list's count runs beside them, and the next search
// or click stops most counts: workers started for it (processes of their own, each touching the shared
// memory anew) slowed the operator's statements more than they sped the count (a common word's count
// at 200 000 trades: 160 ms with them, 210 ms without).
QSqlDatabase OpenServerConnection(const QString& connectionName, const QString& uri)
{
    QSqlDatabase db = server::Open(connectionName, uri);
    QSqlQuery(db).exec(u"SET max_parallel_workers_per_gather = 0"_s);
    return db;
}

namespace {

// The mark of a file whose upgrade has not made the planner's figures yet (sqlite_stat1).
constexpr const char* FiguresDue = FiguresDueTable;

bool hasColumn(Db& db, const QString& table, const QString& column)
{
    return db.scalar(u"SELECT count(*) FROM pragma_table_info(?) WHERE name = ?"_s, {table, column}).toInt() > 0;
}

} // namespace

namespace {

// The plain indexes of the schema script, by name: an earlier file lacks those added since. The sort
// keys' indexes come with their columns (InstallSortKeys).
const QList<QPair<QString, QString>>& SchemaIndexes()
{
    static const QList<QPair<QString, QString>> indexes = [] {
        QList<QPair<QString, QString>> found;
        static const QRegularExpression name(u"(?:^|\n)CREATE INDEX (\\S+) ON "_s);
        for (const QString& statement : StatementsOf(ReadSchemaScript(u":/data/schema-main.sql"_s))) {
            const QRegularExpressionMatch m = name.match(statement);
            if (m.hasMatch() && !statement.contains(u"_zhkey"_s))
                found.append({m.captured(1), statement});
        }
        return found;
    }();
    return indexes;
}

} // namespace

void Db::upgradeEarlierFile()
{
    // A file made by an earlier build lacks what was added since: the change count with its triggers,
    // the count in the backup log, the one-settings-row index, the indexes later lists and sums read.
    // Each step is taken from the schema script itself and only when its object is missing, so a
    // current file is only read here.
    // Indexes an earlier build made that no list reads any more: a trade's few goods lines are sorted
    // by name without one, and it cost a tenth of the goods lines' size; the customers holding ranking
    // figures are found in row order now.
    static const QStringList& retiredIndexes = RetiredIndexes();
    struct Needs {
        bool count, logCount, settingsIndex, customerTrades;
        QStringList indexes;
        QStringList retired;
        QStringList laterTables;
        bool any() const
        {
            return count || logCount || settingsIndex || customerTrades || !indexes.isEmpty() || !retired.isEmpty()
                || !laterTables.isEmpty();
        }
    };
    const auto needs = [this] {
        QSet<QString> present;
        for (QSqlQuery q = exec(u"SELECT type || '/' || name FROM sqlite_schema WHERE type IN ('table', 'index')"_s);
             q.next();)
            present.insert(q.value(0).toString());
        const auto missing = [&present](const QString& type, const QString& name) {
            return !present.contains(type + u'/' + name);
        };
        Needs n{missing(u"table"_s, u"数据变更"_s), !hasColumn(*this, u"备份日志"_s, u"变更次数"_s),
                missing(u"index"_s, u"ux_基本信息_标志"_s), missing(u"table"_s, schema::CustomerTradesTable.toString()), {}, {}, {}};
        for (const auto& [name, statement] : SchemaIndexes())
            if (missing(u"index"_s, name))
                n.indexes.append(statement);
        for (const QString& name : retiredIndexes)
            if (!missing(u"index"_s, name))
                n.retired.append(name);
        for (const QString& table : schema::LaterTables())
            if (missing(u"table"_s, table))
                n.laterTables.append(table);
        return n;
    };
    if (!needs().any())
        return;
    upgrade::Step(u"正在升级数据文件：建立索引"_s);
    Transaction tx(*this);
    // Asked again under the write lock: another station may have upgraded the file meanwhile.
    const Needs n = needs();
    // The change count's triggers on a table added since come with that table, below.
    const auto ofMissingTable = [&n](const QString& statement) {
        return std::any_of(n.laterTables.begin(), n.laterTables.end(),
                           [&statement](const QString& table) { return statement.contains(table); });
    };
    if (n.count)
        for (const QString& statement : StatementsOf(ReadSchemaScript(u":/data/schema-main.sql"_s)))
            if ((statement.contains(u"CREATE TABLE 数据变更"_s) || statement.contains(u"INSERT INTO 数据变更"_s)
                 || statement.contains(u"BEGIN UPDATE 数据变更 SET"_s))
                && !ofMissingTable(statement))
                exec(statement);
    if (n.logCount)
        exec(u"ALTER TABLE 备份日志 ADD COLUMN 变更次数 INTEGER NOT NULL DEFAULT 0"_s);
    // The customers' trade counts: the table and its triggers from the script, then every customer's
    // count in one pass; its index comes with the other missing indexes below, over the filled table.
    if (n.customerTrades) {
        for (const QString& statement : StatementsOf(ReadSchemaScript(u":/data/schema-main.sql"_s)))
            if (statement.contains(schema::CustomerTradesTable) && !statement.contains(u"CREATE INDEX"_s))
                exec(statement);
        exec(schema::FillCustomerTradesSql());
    }
    // Tables added since, with their indexes and change counts, from the script; then what the earlier
    // books imply for them.
    for (const QString& table : n.laterTables) {
        for (const QString& statement : StatementsOf(ReadSchemaScript(u":/data/schema-main.sql"_s)))
            if (statement.contains(table))
                exec(statement);
        if (const QString fill = schema::FillLaterTableSql(table); !fill.isEmpty())
            exec(fill);
    }
    // Only where the file holds the one settings row the program reads: rows of an old file that the
    // index would refuse are left as they are.
    if (n.settingsIndex && scalar(u"SELECT count(*) FROM 基本信息 WHERE 标志 IS NOT 'OK'"_s).toInt() == 0
        && scalar(u"SELECT count(*) FROM 基本信息"_s).toInt() <= 1)
        exec(u"CREATE UNIQUE INDEX ux_基本信息_标志 ON 基本信息 (标志)"_s);
    for (const QString& statement : n.indexes)
        exec(statement);
    for (const QString& name : n.retired)
        exec(u"DROP INDEX \"%1\""_s.arg(name));
    tx.commit();
}

void Db::remakeSearchIndexes(const QStringList& indexes)
{
    if (indexes.isEmpty() || onServer())
        return;
    {
        Transaction tx(*this);
        substring::RemakeIndexes(NativeHandle(database()), indexes);
        tx.commit();
    }
    // A big table's index is left to the fill, which runs beside the operator's work (one that ended
    // already is started again).
    if (substring::Filling(*this)) {
        m_indexFill.reset();
        m_indexFill = substring::FillInBackground(*this);
    }
    substring::NoteIndexesRemade(indexes);
}

void Db::refuseWrites(const QString& text)
{
    m_writesRefused = text;
    if (text.isEmpty() || onServer())
        return;
    // Whatever way a write takes, the connection itself refuses it.
    execOn(database(), u"PRAGMA query_only = 1"_s, {});
}

void Db::remakeIndexes(const QStringList& indexes)
{
    // Every other index is left as it is: only these were found answering no search.
    QStringList others;
    for (const substring::IndexedTable& t : substring::IndexedTables())
        if (!indexes.contains(t.index))
            others.append(t.index);
    Transaction tx(*this);
    const QStringList remade = substring::RepairIndexes(NativeHandle(database()), others);
    tx.commit();
    substring::NoteIndexesRemade(remade);
}

Db::Db(const ConnectionSettings& settings, const QString& connectionName, schema::DbFile kind)
    : m_settings(settings), m_name(connectionName)
{
    if (settings.isEmpty())
        throw DbError(u"没有指定数据文件。"_s);
    if (settings.isServer()) {
        openServer(kind);
        return;
    }
    openFile(kind, Purpose::Use);
}

Db::Db(const ConnectionSettings& settings, const QString& connectionName, Purpose purpose)
    : m_settings(settings), m_name(connectionName)
{
    openFile(schema::DbFile::Main, purpose);
}

void Db::openFile(schema::DbFile kind, Purpose purpose)
{
    const ConnectionSettings& settings = m_settings;
    const QString shown = QDir::toNativeSeparators(settings.path);
    if (!QFileInfo(settings.path).isFile())
        throw DbError(u"数据文件不存在：%1"_s.arg(shown));
    // Nothing may be written to a file before it is known to be one of ours: setting the journal
    // rewrites the header, and opening an empty file for writing makes it a database.
    const QStringList brokenIndexes = checkOwnFile(settings.path, kind);
    if (kind == schema::DbFile::Main) {
        // Held while the books are open, so that no station replaces the file under this connection. A
        // restore or compaction holds it exclusively for as long as its rename takes.
        m_stations = std::make_unique<SideFileLock>(StationsLockPath(settings.path));
        if (!m_stations->lock(SideFileLock::Mode::Shared, 5000) && m_stations->refused())
            throw DbError(SideFileRefusedText(m_stations->path()),
                          u"not a regular file: "_s + QDir::toNativeSeparators(m_stations->path()));
        if (m_stations->mode() == SideFileLock::Mode::None)
            throw DbError(u"数据文件正在被恢复或优化，请稍后再试：%1"_s.arg(shown),
                          u"cannot lock "_s + QDir::toNativeSeparators(m_stations->path()));
    }
    // Checked above to hold only the program's own schema (checkOwnFile).
    QSqlDatabase db = openConnection(m_name, settings.path, "rw", SchemaTrust::CheckedOwn);
    try {
        execOn(db, settings.shared ? u"PRAGMA journal_mode=DELETE"_s : u"PRAGMA journal_mode=WAL"_s, {});
        // The upgrade's steps need not reach the disk one by one: a step lost to a power cut is taken
        // again at the next open, and the final checkpoint writes the file through.
        execOn(db, purpose == Purpose::UpgradeOnly && !settings.shared ? u"PRAGMA synchronous=NORMAL"_s
                                                                       : u"PRAGMA synchronous=FULL"_s, {});
        substring::RegisterTokenizer(db);
        if (kind != schema::DbFile::Main)
            convertLetterCase(db, shown, nullptr);
        if (kind == schema::DbFile::Main) {
            // A file of an earlier build is brought up to date here, which on years of books means
            // writing every row once; a big page cache keeps the index builds in memory. An up-to-date
            // file only reads its schema, and the cache it never filled is given back below.
            const upgrade::Reporting reporting(NativeHandle(db));
            execOn(db, u"PRAGMA cache_size=-262144"_s, {});
            convertLetterCase(db, shown, m_stations.get());
            if (!brokenIndexes.isEmpty())
                remakeIndexes(brokenIndexes);
            upgradeEarlierFile();
            sortkeys::InstallSortKeys(db);
            substring::PrepareIndexes(*this);
            // A search of a step list reads the open trades, their goods lines and the index pages
            // that lead to them, about 10 MB at a million trades: with SQLite's 2 MB each search read
            // them all from the system again. The cache fills only as far as the session reads.
            execOn(db, purpose == Purpose::Use ? u"PRAGMA cache_size=-16384"_s : u"PRAGMA cache_size=-2000"_s, {});
            if (purpose == Purpose::UpgradeOnly) {
                // The pages the upgrade wrote go into the file now, on the upgrade's thread: left in
                // the journal, they would be written back by the first commit of the program's own
                // connection, with the operator waiting.
                // So are the planner's figures of an upgraded file that has none, which the first
                // search would otherwise sample, reading a part of every index of years of books. The
                // file says that it owes them until they are made: an open stopped or killed while
                // making them leaves the mark, and the next open makes them.
                const auto present = [&db](const char* table) { return hasTable(db, QString::fromLatin1(table)); };
                // Figures the program's own analysis did not make (another tool's, or written by
                // hand) are not taken either: the planner would follow them at every statement.
                if ((upgrade::Reported() && !present("sqlite_stat1")) || !FiguresOwn(NativeHandle(db)))
                    execOn(db, u"CREATE TABLE IF NOT EXISTS %1 (due INTEGER)"_s.arg(QLatin1StringView(FiguresDue)), {});
                if (present(FiguresDue)) {
                    upgrade::Step(u"正在升级数据文件：统计索引"_s);
                    execOn(db, u"PRAGMA analysis_limit = 1000"_s, {});
                    execOn(db, u"BEGIN IMMEDIATE"_s, {});
                    try {
                        execOn(db, u"DROP TABLE IF EXISTS sqlite_stat1"_s, {});
                        execOn(db, u"DROP TABLE IF EXISTS sqlite_stat4"_s, {});
                        execOn(db, u"ANALYZE"_s, {});
                        NoteFiguresMade(NativeHandle(db));
                        execOn(db, u"DROP TABLE %1"_s.arg(QLatin1StringView(FiguresDue)), {});
                        execOn(db, u"COMMIT"_s, {});
                    } catch (const DbError&) {
                        QSqlQuery(db).exec(u"ROLLBACK"_s);
                        throw;
                    }
                }
                if (upgrade::Reported()) {
                    upgrade::Step(u"正在升级数据文件：写入数据文件"_s);
                    execOn(db, u"PRAGMA wal_checkpoint(TRUNCATE)"_s, {});
                }
            } else if (substring::Filling(*this)) {
                m_indexFill = substring::FillInBackground(*this);
            }
            if (purpose == Purpose::Use && !settings.shared)
                m_checkpointer = std::make_unique<wal::Checkpointer>(NativeHandle(db), settings.path);
        }
    } catch (const DbError& e) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        // Stopped by the operator: not a file that cannot be opened, and the next open goes on.
        upgrade::ThrowWhenStopped();
        // Another station held the lock past the wait: said as such ("数据正忙…"), not as a file that
        // cannot be opened.
        if (e.message().startsWith(u"数据正忙"_s))
            throw;
        throw DbError(u"无法打开数据文件：%1"_s.arg(shown), e.detail());
    }
}

void Db::openServer(schema::DbFile kind)
{
    // The address holds no password (ParseAddress refuses one), so it may be shown.
    const QString shown = m_settings.server.trimmed();
    if (kind != schema::DbFile::Main)
        throw DbError(u"参考数据文件不能放在数据库服务器上。"_s);
    QSqlDatabase db = OpenServerConnection(m_name, m_settings.server);
    m_dialect = Dialect(Backend::Server);
    QString failure;
    bool lost = false;
    try {
        QSet<QString> present;
        for (QSqlQuery q = execOn(db, u"SELECT table_name FROM information_schema.tables "
                                      "WHERE table_schema = current_schema()"_s, {});
             q.next();)
            present.insert(q.value(0).toString().toCaseFolded());
        QStringList missing;
        QList<const schema::Table*> tables = schema::TablesOf(schema::DbFile::Main);
        for (const QString& shared : server::SharedReferenceTables())
            tables.append(schema::FindTable(shared));
        for (const schema::Table* table : tables)
            if (!present.contains(table->name.toCaseFolded()) && !schema::LaterTables().contains(table->name))
                missing.append(table->name);
        if (!missing.isEmpty())
            failure = u"缺少数据表：%1"_s.arg(missing.join(u"、"_s));
    } catch (const DbError& e) {
        failure = e.detail().isEmpty() ? e.message() : e.detail();
        // A server that went away while it was asked (a restart) says nothing of the books.
        lost = server::ConnectionLost(db, e.detail());
    }
    if (!failure.isEmpty()) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        if (lost)
            throw server::ServerUnreachable(u"无法连接数据库服务器：%1"_s.arg(shown), failure);
        throw DbError(u"数据库服务器上的 %1 不是本系统的数据库。"_s.arg(shown), failure);
    }
    // Books made by an earlier build get the search indexes, the sort indexes ending with the key, the
    // room to rewrite the rank figures and marks in place, the customers' trade counts and the folded
    // keys the first time they are opened.
    try {
        server::CheckFolding(db, shown);
        server::EnsureLaterTables(db);
        server::EnsureSearchIndexes(db);
        server::EnsureIndexKeys(db);
        server::EnsureRewritesInPlace(db);
        m_customerTrades = server::EnsureCustomerTrades(db);
        m_foldedKeys = server::EnsureFoldedKeys(db);
    } catch (const DbError&) {
        // The operator stopped the upgrade, or the books lack tables this role may not make.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

QString RollBackHotJournal(const QString& path)
{
    const QFileInfo journal(path + u"-journal"_s);
    if (!journal.isFile() || journal.size() == 0)
        return {};
    sqlite3* h = nullptr;
    const auto close = qScopeGuard([&h] { sqlite3_close_v2(h); });
    const auto failed = [&h] { return h ? QString::fromUtf8(sqlite3_errmsg(h)) : u"out of memory"_s; };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failed();
    // Nothing of the file runs here: the functions of the program are not there, and the schema is not
    // even read. The connection's first read (the header's schema version) is what takes the journal
    // back into the file, as any connection that may write does; a journal that is not hot (another
    // station's commit in progress, which holds its lock) is left to that station.
    HardenConnection(h);
    sqlite3_busy_timeout(h, BusyTimeoutMs);
    if (sqlite3_exec(h, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
        return (sqlite3_errcode(h) & 0xFF) == SQLITE_BUSY ? StationSavingText : failed();
    return {};
}

QStringList Db::checkOwnFile(const QString& path, schema::DbFile kind)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto notOurs = [&shown](const QString& detail) {
        return DbError(u"数据文件 %1 不是本系统的数据文件，或者已经损坏。"_s.arg(shown), detail);
    };

    // The header first, with plain reading: an empty or foreign file never reaches SQLite.
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(u"无法打开数据文件：%1"_s.arg(shown), f.errorString());
        static const QByteArray magic("SQLite format 3\0", 16);
        if (f.read(magic.size()) != magic)
            throw notOurs(f.size() == 0 ? u"文件是空的"_s : QString());
    }

    // SQLite keeps its journal beside the file: a file or a folder that cannot be written is said so
    // here, rather than failing later as a damaged file. No write bit at all counts as read-only also
    // for a user the system lets write anyway: the owner made it so on purpose.
    const QFileInfo file(path);
    const auto writable = [](const QFileInfo& info) {
        return info.isWritable()
            && (info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    };
    if (!writable(file))
        throw DbError(u"数据文件 %1 是只读的，不能写入。"_s.arg(shown));
    const QFileInfo folder(file.absolutePath());
    if (!writable(folder))
        throw DbError(u"数据文件 %1 所在的文件夹 %2 不能写入。"_s.arg(shown, QDir::toNativeSeparators(folder.filePath())));

    // A save cut short leaves its journal, which the read-only check below cannot put back.
    if (const QString failed = RollBackHotJournal(path); failed == StationSavingText)
        throw DbError(StationSavingText, u"database is locked"_s);
    else if (!failed.isEmpty())
        throw DbError(u"无法打开数据文件：%1"_s.arg(shown), failed);

    // Then read-only through SQLite, the check every file that comes in passes (CheckOpenFile): the
    // definitions are the program's, every table of the kind is there, the schema's pages are sound.
    // Before anything of the file runs: its triggers fire on the program's first write.
    FileCheck found;
    {
        QString error;
        sqlite3* check = OpenForCheck(path, &error);
        if (!check)
            throw DbError(u"无法打开数据文件：%1"_s.arg(shown), error);
        found = CheckOpenFile(check, kind, shown, CheckDepth::Schema);
        sqlite3_close_v2(check);
    }
    if (!found.refusal.isEmpty())
        throw DbError(found.refusal);
    if (!found.damage.isEmpty())
        throw notOurs(found.damage);
    return found.brokenIndexes;
}

std::unique_ptr<Db> Db::Beside(const ConnectionSettings& settings, const QString& connectionName)
{
    std::unique_ptr<Db> db(new Db(settings, connectionName));
    db->m_beside = true;
    return db;
}

Db::~Db()
{
    // The lists' counts keep connections of their own to the books.
    if (!m_beside)
        CloseCountConnections(m_settings);
    m_indexFill.reset();
    m_checkpointer.reset();
    // The stations lock is let go with its member, after the connection below is closed.
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_depth > 0)
                QSqlQuery(db).exec(u"ROLLBACK"_s);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Db::database() const { return QSqlDatabase::database(m_name, false); }

QSqlQuery Db::exec(const QString& sql, const QVariantList& params)
{
    // A write outside an operation's transaction waits for the shop's write lock on a server too, as
    // it waits for the file's on a data file: it never lands between another station's check and write.
    static const QRegularExpression write(u"^\\s*(INSERT|UPDATE|DELETE)\\b"_s, QRegularExpression::CaseInsensitiveOption);
    if (!m_writesRefused.isEmpty() && m_depth == 0 && write.match(sql).hasMatch())
        throw DbError(m_writesRefused);
    if (m_depth == 0 && (onServer() || m_indexFill) && write.match(sql).hasMatch()) {
        if (!onServer()) {
            // The index fill's next slice waits for this write instead of keeping it waiting.
            const WaitingToWrite waiting;
            return onConnection(sql, params);
        }
        Transaction tx(*this);
        QSqlQuery q = onConnection(sql, params);
        tx.commit();
        return q;
    }
    if (m_depth == 0)
        reconnectIfLost();
    return onConnection(sql, params);
}

QSqlQuery Db::onConnection(const QString& sql, const QVariantList& params)
{
    try {
        return execOn(database(), sql, params);
    } catch (const DbError& e) {
        if (!onServer()) {
            // A search index holds nothing but what its table holds: one that a search finds damaged
            // is made afresh from its table, the operator is told, and the search runs once more. Only
            // outside an operation, whose other writes would go with the rollback, and never while
            // the books take no writes.
            if (m_depth > 0 || m_remaking || !m_writesRefused.isEmpty() || !e.detail().contains(u"malformed"_s))
                throw;
            QStringList named;
            for (const substring::IndexedTable& t : substring::IndexedTables())
                if (sql.contains(t.index))
                    named.append(t.index);
            if (named.isEmpty())
                throw;
            const QScopedValueRollback remaking(m_remaking, true);
            try {
                remakeSearchIndexes(named);
            } catch (const DbError&) {
                throw e;
            }
            return execOn(database(), sql, params);
        }
        if (!server::ConnectionLost(database(), e.detail()))
            throw;
        m_lost = true;
        const DbError lost(u"与数据库服务器的连接断开了，这次操作没有完成。下一次操作时将重新连接。"_s, e.detail());
        // The server rolled back whatever this connection had not committed: an operation in flight
        // fails whole. Outside a transaction nothing was in flight, and a new connection runs the statement.
        if (m_depth > 0)
            throw lost;
        try {
            reconnectIfLost();
        } catch (const DbError&) {
            throw lost;
        }
        return execOn(database(), sql, params);
    }
}

void Db::reconnectIfLost()
{
    if (!m_lost || m_depth > 0)
        return;
    {
        QSqlDatabase old = database();
        old.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    OpenServerConnection(m_name, m_settings.server);
    m_lost = false;
}

QVariant Db::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

bool Db::exists(const QString& sql, const QVariantList& params) { return exec(sql, params).next(); }

sqlite3* NativeHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

bool InWalMode(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(handle, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    return wal;
}

namespace {

// Runs work on a data file's connection, handing SQLite's progress every 1 000 steps to `stop`: false
// when it stopped a statement (whose failure goes no further).
template <typename Stop>
bool RunUnless(sqlite3* handle, const std::function<void()>& work, Stop stop)
{
    bool stopped = false;
    auto check = [&] { return stopped = stopped || stop(); };
    sqlite3_progress_handler(
        handle, 1000, [](void* c) { return (*static_cast<decltype(check)*>(c))() ? 1 : 0; }, &check);
    const auto reset = qScopeGuard([handle] { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
    try {
        work();
        return !stopped;
    } catch (const DbError&) {
        if (stopped)
            return false;
        throw;
    }
}

// Stops the connection's statement when its time is up, from a thread of its own. The progress handler
// is called between the steps of SQLite's machine only, and a plain count is one step that walks every
// page of the table (or of an index): on years of books, with its pages not yet read, that step alone
// took longer than the time given.
class Deadline {
public:
    Deadline(sqlite3* handle, int ms)
        : m_thread([this, handle, ms] {
              std::unique_lock lock(m_mutex);
              const auto ended = [this] { return m_ended; };
              if (m_wake.wait_for(lock, std::chrono::milliseconds(ms), ended))
                  return;
              m_passed = true;
              // Again until the statement is over: SQLite clears an interrupt that comes before the
              // statement has begun (on a busy machine, the time can be up before then).
              do
                  sqlite3_interrupt(handle);
              while (!m_wake.wait_for(lock, std::chrono::milliseconds(1), ended));
          })
    {
    }
    ~Deadline() { end(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // The statement is over; true when its time was up, which stopped it unless it had just ended.
    bool end()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        return m_passed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_passed = false;
    std::thread m_thread; // last: it uses the members above
};

} // namespace

std::optional<QVariant> Db::scalarWithin(const QString& sql, const QVariantList& params, int ms)
{
    // An interrupted statement inside a write transaction could take the transaction with it.
    if (inTransaction())
        return scalar(sql, params);
    if (onServer()) {
        std::optional<QVariant> value;
        return withinLimit(0, ms, [&] { value = scalar(sql, params); }) ? value : std::nullopt;
    }
    sqlite3* handle = NativeHandle(database());
    if (!handle)
        return scalar(sql, params);
    QElapsedTimer clock;
    clock.start();
    // A time that is up as the statement ends leaves its answer, and the interrupt is cleared as the
    // connection's next statement starts.
    Deadline deadline(handle, std::max(ms, 1));
    try {
        std::optional<QVariant> value;
        return RunUnless(handle, [&] { value = scalar(sql, params); }, [&] { return clock.elapsed() >= ms; })
            ? value
            : std::nullopt;
    } catch (const DbError&) {
        if (deadline.end())
            return std::nullopt;
        throw;
    }
}

std::optional<QVariant> Db::scalarWithinSteps(const QString& sql, const QVariantList& params, qint64 steps)
{
    if (onServer())
        return scalar(sql, params);
    std::optional<QVariant> value;
    return withinLimit(steps, 0, [&] { value = scalar(sql, params); }) ? value : std::nullopt;
}

bool Db::withinLimit(qint64 steps, int ms, const std::function<void()>& work)
{
    if (inTransaction()) {
        work();
        return true;
    }
    if (onServer()) {
        // The server stops the statement itself (0 would mean no limit at all).
        exec(u"SET statement_timeout = %1"_s.arg(std::max(ms, 1)));
        const auto reset = qScopeGuard([this] {
            try {
                exec(u"SET statement_timeout TO DEFAULT"_s);
            } catch (const DbError&) {
                // Only a connection that is gone refuses it: its next statement says so.
            }
        });
        try {
            work();
            return true;
        } catch (const DbError& e) {
            if (e.detail().contains(u"(57014)"_s)) // query_canceled
                return false;
            throw;
        }
    }
    sqlite3* handle = NativeHandle(database());
    if (!handle) {
        work();
        return true;
    }
    qint64 left = steps / 1000;
    QElapsedTimer clock;
    clock.start();
    return RunUnless(handle, work, [&] { return --left < 0 || (ms > 0 && clock.elapsed() >= ms); });
}

qint64 Db::insert(const QString& table, const QString& sql, const QVariantList& params)
{
    if (onServer()) {
        // A server names the new row's key only when asked for it in the statement itself.
        const schema::Table* t = schema::FindTable(table);
        const QString key = t ? t->keyColumn() : QString();
        if (key.isEmpty())
            throw DbError(u"数据库操作失败。"_s, u"no autonumber to return: %1"_s.arg(sql));
        QSqlQuery q = exec(m_dialect.insertReturningKey(sql, schema::SqlName(key)), params);
        if (!q.next())
            throw DbError(u"数据库操作失败。"_s, u"the statement added no row: %1"_s.arg(sql));
        return q.value(0).toLongLong();
    }
    QSqlQuery q = exec(sql, params);
    // The driver's last id belongs to the connection: it names the new row only when this statement
    // added one.
    const QVariant id = q.lastInsertId();
    if (q.numRowsAffected() != 1 || !id.isValid())
        throw DbError(u"数据库操作失败。"_s, u"the statement added no row: %1"_s.arg(sql));
    return id.toLongLong();
}

void Db::requireTransaction(const char* operation) const
{
    if (m_depth == 0)
        throw DbError(u"数据库操作失败。"_s,
                      u"%1 runs only inside its caller's transaction"_s.arg(QLatin1StringView(operation)));
}

void Db::run(const QString& statement) { onConnection(statement, {}); }

Transaction::Transaction(Db& db, Commit commit) : m_db(db), m_level(db.m_depth)
{
    if (!m_db.m_writesRefused.isEmpty())
        throw DbError(m_db.m_writesRefused);
    if (m_level == 0) {
        m_db.reconnectIfLost();
        QStringList begin = m_db.dialect().beginWrite();
        if (commit == Commit::Relaxed) {
            if (m_db.onServer()) {
                begin << u"SET LOCAL synchronous_commit = off"_s;
            } else if (!m_db.settings().shared && m_db.scalar(u"PRAGMA synchronous"_s).toInt() == 2) {
                // In WAL mode NORMAL syncs the log before it is copied into the file, not at each
                // commit. A shared file keeps its rollback journal, which needs every sync.
                m_db.run(u"PRAGMA synchronous=NORMAL"_s);
                m_syncRelaxed = true;
            }
        }
        try {
            {
                const WaitingToWrite waiting;
                m_db.run(begin.first());
            }
            try {
                for (const QString& statement : begin.mid(1))
                    m_db.run(statement);
            } catch (const DbError&) {
                try {
                    m_db.run(u"ROLLBACK"_s);
                } catch (const DbError&) {
                }
                throw;
            }
        } catch (const DbError&) {
            restoreSync();
            throw;
        }
    } else {
        m_db.run(u"SAVEPOINT sp%1"_s.arg(m_level));
    }
    ++m_db.m_depth;
    if (m_level == 0)
        ++openWriteTransactions;
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_db.run(m_level == 0 ? u"COMMIT"_s : u"RELEASE sp%1"_s.arg(m_level));
    m_done = true;
    --m_db.m_depth;
    if (m_level == 0)
        --openWriteTransactions;
    restoreSync();
}

void Transaction::restoreSync()
{
    if (!m_syncRelaxed)
        return;
    m_syncRelaxed = false;
    try {
        m_db.run(u"PRAGMA synchronous=FULL"_s);
    } catch (const DbError& e) {
        // Setting it touches no file; a connection that refuses it is closed and cannot commit anyway.
        qWarning("durable commits not restored: %s", qPrintable(e.detail()));
    }
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    --m_db.m_depth;
    if (m_level == 0)
        --openWriteTransactions;
    try {
        if (m_level == 0) {
            m_db.run(u"ROLLBACK"_s);
        } else {
            m_db.run(u"ROLLBACK TO sp%1"_s.arg(m_level));
            m_db.run(u"RELEASE sp%1"_s.arg(m_level));
        }
    } catch (const DbError&) {
        // SQLite may already have rolled back by itself; there is nothing more to undo.
    }
    restoreSync();
}

bool WriteTransactionOpen() { return openWriteTransactions > 0; }

bool ProgramWaitsToWrite() { return waitingToWrite > 0; }

void RunBelowUiThread()
{
    // Ten steps below the UI thread (the process's first thread), as far as the lowest there is: a
    // program started at a lower priority than usual keeps its window ahead of its work all the same.
    // A thread already lower stays so. A failure leaves the thread as it was: slower to give way,
    // nothing worse.
    errno = 0;
    const int ui = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    const auto self = static_cast<id_t>(gettid());
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::max(now, std::min(ui + 10, 19)));
}

void StopIndexFill()
{
    if (mainDb)
        mainDb->stopIndexFill();
}

void Db::stopIndexFill() { m_indexFill.reset(); }

void CheckNoWriteTransaction([[maybe_unused]] const QString& shown)
{
#ifndef NDEBUG
    if (WriteTransactionOpen())
        throw DbError(u"程序错误：写入事务尚未结束时显示了消息。"_s, shown);
#endif
}

void SetDataConnections(const ConnectionSettings& main, const ConnectionSettings& ref)
{
    if (mainDb && mainDb->settings() != main)
        mainDb.reset();
    if (refDb && refDb->settings() != ref)
        refDb.reset();
    mainSettings = main;
    refSettings = ref;
}

Db& MainDb()
{
    if (!mainDb)
        mainDb = std::make_unique<Db>(mainSettings, u"main"_s);
    return *mainDb;
}

Db& TemplatesDb() { return MainOnServer() ? MainDb() : RefDb(); }

bool MainOnServer() { return mainSettings.isServer(); }

const Dialect& MainDialect()
{
    static const Dialect file(Backend::File);
    static const Dialect onServer(Backend::Server);
    return mainSettings.isServer() ? onServer : file;
}

Db& RefDb()
{
    if (!refDb)
        refDb = std::make_unique<Db>(refSettings, u"ref"_s, schema::DbFile::Ref);
    return *refDb;
}

void UpgradeMainFile()
{
    if (mainDb || mainSettings.isEmpty() || mainSettings.isServer())
        return;
    const Db upgraded(mainSettings, u"upgrade-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces),
                      Db::Purpose::UpgradeOnly);
}

void CloseDataConnections()
{
    mainDb.reset();
    refDb.reset();
}

void CreateDataFile(const QString& path, schema::DbFile kind)
{
    if (QFileInfo::exists(path))
        throw DbError(u"数据文件已经存在：%1"_s.arg(QDir::toNativeSeparators(path)));
    QStringList scripts{kind == schema::DbFile::Main ? u":/data/schema-main.sql"_s : u":/data/schema-ref.sql"_s};
    if (kind == schema::DbFile::Main)
        scripts.append(u":/data/seed-main.sql"_s);
    else
        scripts.append({u":/data/seed-ref-tips.sql"_s, u":/data/seed-ref-zip.sql"_s, u":/data/seed-ref-mail.sql"_s,
                        u":/data/seed-ref-html.sql"_s, u":/data/seed-ref-waybill.sql"_s});

    // Built beside its final name and renamed when complete, so a failure leaves no half file (nor its
    // journal: a command that makes one removes the same side files when it is stopped).
    const QString temp = path + CopySideSuffixes().first();
    const auto removeSideFiles = [&path] {
        for (const QString& suffix : CopySideSuffixes())
            QFile::remove(path + suffix);
    };
    removeSideFiles();
    {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly)
            || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DbError(u"无法创建数据文件：%1"_s.arg(QDir::toNativeSeparators(path)), f.errorString());
    }
    const QString name = u"create-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        {
            QSqlDatabase db = openConnection(name, temp, "rw");
            execOn(db, u"BEGIN"_s, {});
            for (const QString& script : scripts)
                for (const QString& statement : StatementsOf(ReadSchemaScript(script)))
                    execOn(db, statement, {});
            lettercase::Mark(NativeHandle(db));
            execOn(db, u"COMMIT"_s, {});
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!QFile::rename(temp, path))
            throw DbError(u"无法创建数据文件：%1"_s.arg(QDir::toNativeSeparators(path)));
    } catch (...) {
        if (QSqlDatabase::contains(name))
            QSqlDatabase::removeDatabase(name);
        removeSideFiles();
        throw;
    }
}

QVariant ReadOnlyScalar(const QString& file, const QString& sql)
{
    const QString name = u"read-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
        db.setDatabaseName(file);
        if (db.open()) {
            HardenConnection(NativeHandle(db));
            lettercase::Register(NativeHandle(db));
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// Checks a finished copy on a connection of its own, read-only, so that nothing is written into it.
static bool CopyIsSound(const QString& file)
{
    return ReadOnlyScalar(file, u"PRAGMA quick_check"_s).toString() == u"ok"_s;
}

const QStringList& CopySideSuffixes()
{
    static const QStringList suffixes{u".new"_s, u".new-journal"_s, u".new-wal"_s, u".new-shm"_s};
    return suffixes;
}

namespace {

} // namespace

// Copies the open data file to target. The copy is written beside the target and renamed over it only
// once it is complete and checked, so a failed copy never destroys the previous one.
CopyResult CopyDataFile(Db& db, const QString& target)
{
    // VACUUM cannot run inside a transaction.
    if (db.inTransaction())
        return CopyResult::Failed;
    if (db.onServer())
        return server::Dump(db.settings().server, target);
    const QString temp = target + CopySideSuffixes().first();

    // VACUUM INTO accepts an existing empty file.
    if (!StartCopyFile(target))
        return DropCopy(target);
    try {
        db.exec(u"VACUUM INTO ?"_s, {temp});
    } catch (const DbError& e) {
        // SQLite says a full disk in its own words; the operator is told so instead of a wrong path.
        const bool full = e.detail().contains(QLatin1StringView(sqlite3_errstr(SQLITE_FULL)), Qt::CaseInsensitive);
        return DropCopy(target, full ? CopyResult::DiskFull : CopyResult::Failed);
    }
    if (!CopyIsSound(temp))
        return DropCopy(target);
    return PlaceCopy(target);
}

QString EscapeLike(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return escaped;
}

QString LikeContains(const QString& text)
{
    if (text.size() > MaxSearchLength)
        throw AppError(u"查询内容太长，最多可以输入%1个字！"_s.arg(MaxSearchLength));
    return u'%' + EscapeLike(text) + u'%';
}
