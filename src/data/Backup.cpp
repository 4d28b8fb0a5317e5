#include "data/Backup.h"

#include "data/DbError.h"
#include "data/ForkGuard.h"
#include "data/LetterCase.h"
#include "data/OwnSchema.h"
#include "data/ServerDb.h"
#include "data/ServerDump.h"
#include "data/SubstringIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QMutex hookMutex;
std::function<void()> stepHook;
std::function<void()> checkHook;

void runHook(const std::function<void()>& which)
{
    std::function<void()> hook;
    {
        const QMutexLocker lock(&hookMutex);
        hook = which;
    }
    if (hook)
        hook();
}

void runStepHook() { runHook(stepHook); }

// A copy or a check runs beside the UI thread, which may fork a reader's copy of the program meanwhile:
// every call into SQLite here holds the fork guard (data/ForkGuard.h).

// A raw connection that is closed on every way out.
struct Connection {
    sqlite3* handle = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        const auto holding = forkguard::HoldForks();
        sqlite3_close_v2(handle);
    }
    bool open(const QString& path, int flags)
    {
        const auto holding = forkguard::HoldForks();
        if (sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr) != SQLITE_OK)
            return false;
        HardenConnection(handle);
        lettercase::Register(handle);
        return true;
    }
    // Read-only for a check, without writing beside the file (OpenForCheck).
    bool openForCheck(const QString& path, QString* error)
    {
        const auto holding = forkguard::HoldForks();
        handle = OpenForCheck(path, error);
        return handle != nullptr;
    }
    bool exec(const char* sql)
    {
        const auto holding = forkguard::HoldForks();
        return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

bool hasStatistics(sqlite3* handle)
{
    sqlite3_stmt* q = nullptr;
    const bool found = sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name IN ('sqlite_stat1', 'sqlite_stat4')",
                                          -1, &q, nullptr) == SQLITE_OK
        && sqlite3_step(q) == SQLITE_ROW;
    sqlite3_finalize(q);
    return found;
}

// Holds the fork guard for a long piece of work on a connection (a check's statement), giving way to a
// waiting fork every 1 000 of its steps; a cancelled check stops there.
class LongWork {
public:
    LongWork(sqlite3* handle, const std::atomic<bool>* cancel)
        : m_hold(forkguard::HoldForks()), m_givingWay(handle, m_hold, cancel)
    {
    }

private:
    forkguard::Hold m_hold;
    const forkguard::GivingWay m_givingWay; // after the hold it gives way with, and gone before it
};

// The rows of a statement's first column, or why it failed. `held` runs first, once the statement's
// work holds what it holds through it (a test holds a check there).
QString rowsOf(sqlite3* handle, const char* sql, QStringList& out, const std::atomic<bool>* cancel = nullptr,
               const std::function<void()>& held = {})
{
    const LongWork work(handle, cancel);
    if (held) {
        held();
        if (cancelled(cancel))
            return CheckCancelled();
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        out.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errstr(rc));
}

// The connections of the checks running now, by their cancel flag, for InterruptChecks.
QMutex checksMutex;
QMultiHash<const std::atomic<bool>*, sqlite3*> runningChecks;

// A check's connection, reachable by InterruptChecks for as long as it lives.
class InterruptibleCheck {
public:
    InterruptibleCheck(const std::atomic<bool>* cancel, sqlite3* handle) : m_cancel(cancel), m_handle(handle)
    {
        if (!m_cancel)
            return;
        const QMutexLocker lock(&checksMutex);
        runningChecks.insert(m_cancel, m_handle);
    }
    ~InterruptibleCheck()
    {
        if (!m_cancel)
            return;
        const QMutexLocker lock(&checksMutex);
        runningChecks.remove(m_cancel, m_handle);
    }
    InterruptibleCheck(const InterruptibleCheck&) = delete;
    InterruptibleCheck& operator=(const InterruptibleCheck&) = delete;

private:
    const std::atomic<bool>* m_cancel;
    sqlite3* m_handle;
};


// Copies source into the open connection dst, step by step. SQLITE_DONE when complete.
int copyPages(sqlite3* src, sqlite3* dst, const CopyOptions& options)
{
    sqlite3_backup* backup = nullptr;
    {
        const auto holding = forkguard::HoldForks();
        backup = sqlite3_backup_init(dst, "main", src, "main");
        if (!backup)
            return sqlite3_errcode(dst);
    }
    int rc = SQLITE_OK;
    int busyRounds = 0;
    for (;;) {
        runStepHook();
        if (cancelled(options.cancel)) {
            rc = SQLITE_INTERRUPT;
            break;
        }
        qint64 total = 0, remaining = 0;
        {
            const auto holding = forkguard::HoldForks();
            rc = sqlite3_backup_step(backup, options.pagesPerStep > 0 ? options.pagesPerStep : -1);
            total = sqlite3_backup_pagecount(backup);
            remaining = sqlite3_backup_remaining(backup);
        }
        if (options.progress)
            options.progress(total - remaining, total);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Another connection is writing: wait a moment and try again, but not for ever.
            if (++busyRounds > 600)
                break;
            QThread::msleep(50);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        busyRounds = 0;
    }
    const auto holding = forkguard::HoldForks();
    const int finished = sqlite3_backup_finish(backup);
    return rc == SQLITE_DONE && finished != SQLITE_OK ? finished : rc;
}

} // namespace

void RemoveCopySideFiles(const QString& target)
{
    for (const QString& suffix : CopySideSuffixes())
        if (QFileInfo(target + suffix).isFile())
            QFile::remove(target + suffix);
}

CopyResult DropCopy(const QString& target, CopyResult result)
{
    RemoveCopySideFiles(target);
    return result;
}

bool StartCopyFile(const QString& target)
{
    RemoveCopySideFiles(target);
    QFile f(target + CopySideSuffixes().first());
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
           && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

const QStringList& JournalSuffixes()
{
    static const QStringList suffixes{u"-journal"_s, u"-wal"_s, u"-shm"_s};
    return suffixes;
}

QString ClearStagedFile(const QString& path)
{
    QStringList names{path};
    for (const QString& suffix : JournalSuffixes() + CopySideSuffixes())
        names.append(path + suffix);
    for (const QString& name : std::as_const(names)) {
        const QFileInfo f(name);
        if (!f.exists() && !f.isSymLink())
            continue;
        // A link goes as the link; a folder is not the program's to remove.
        if ((!f.isFile() && !f.isSymLink()) || !QFile::remove(name))
            return name;
    }
    return {};
}

CopyResult PlaceCopy(const QString& target)
{
    const QString temp = target + CopySideSuffixes().first();
    if (!QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !SyncToDisk(temp, false))
        return DropCopy(target);
    // A journal beside the copy being replaced (a check of it cut off) would be played into the new
    // copy at its first open: it goes with the copy it belongs to.
    for (const QString& suffix : JournalSuffixes())
        if (QFileInfo(target + suffix).isFile())
            QFile::remove(target + suffix);
    // POSIX rename replaces the target in one step; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        return DropCopy(target, errno == ENOSPC ? CopyResult::DiskFull : CopyResult::Failed);
    RemoveCopySideFiles(target);
    return SyncToDisk(QFileInfo(target).absolutePath(), true) ? CopyResult::Done : CopyResult::Failed;
}

CopyResult FinishCopy(const QString& target, const CopyOptions& options)
{
    if (options.check) {
        const QString found = CheckCopy(target + CopySideSuffixes().first(), options.cancel);
        if (!found.isEmpty()) {
            if (options.checkFailure && found != CheckCancelled())
                *options.checkFailure = found;
            return DropCopy(target);
        }
    }
    return PlaceCopy(target);
}

bool SyncToDisk(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void SetCopyStepHook(std::function<void()> hook)
{
    const QMutexLocker lock(&hookMutex);
    stepHook = std::move(hook);
}

void SetCheckHook(std::function<void()> hook)
{
    const QMutexLocker lock(&hookMutex);
    checkHook = std::move(hook);
}

const QString& CheckCancelled()
{
    static const QString text = u"cancelled"_s;
    return text;
}

namespace {

QString checkOnce(const QString& file, const std::atomic<bool>* cancel)
{
    if (!QFileInfo(file).isFile())
        return u"文件不存在"_s;
    if (server::IsDumpFile(file))
        return server::CheckDump(file, cancel);
    {
        // Read-only, so nothing is ever written into the copy being checked (its search indexes aside,
        // below).
        QString error;
        Connection c;
        if (!c.openForCheck(file, &error))
            return error;
        const InterruptibleCheck interruptible(cancel, c.handle);
        // Every index entry against its row, not only every page: an index whose pages are sound but
        // belong to another index (a root page swapped) passes quick_check, and books copied from it
        // take a second customer under a 网名 that is already there. The check runs in the background,
        // so the whole of it costs the operator nothing.
        if (const FileCheck found = CheckOpenFile(c.handle, schema::DbFile::Main, {}, CheckDepth::Everything, cancel); !found.passed())
            return found.text();
    }
    return RepairCopyIndexes(file, cancel);
}

} // namespace

QString CheckCopy(const QString& file, const std::atomic<bool>* cancel)
{
    const QString found = checkOnce(file, cancel);
    // Whatever a stopped check ran into (a statement, or the reading of the copy's schema, cut short)
    // says nothing about the copy.
    return !found.isEmpty() && cancelled(cancel) ? CheckCancelled() : found;
}

void InterruptChecks(const std::atomic<bool>* cancel)
{
    const QMutexLocker lock(&checksMutex);
    for (sqlite3* handle : runningChecks.values(cancel))
        sqlite3_interrupt(handle);
}

namespace {

// The search indexes and planner's figures of a copy, in one transaction on a connection of its own.
QString tendCopyIndexes(const QString& file, const std::atomic<bool>* cancel, bool remake)
{
    Connection c;
    if (!c.open(file, SQLITE_OPEN_READWRITE))
        return QString::fromUtf8(c.handle ? sqlite3_errmsg(c.handle) : "cannot open");
    // The index's own check runs only on a connection that may write. A copy that cannot be written
    // (a read-only medium) is left as it is: a restore from it checks the index of what it puts in place.
    if (sqlite3_db_readonly(c.handle, "main") != 0)
        return {};
    sqlite3_busy_timeout(c.handle, 5000);
    const InterruptibleCheck interruptible(cancel, c.handle);
    try {
        if (!c.exec("BEGIN IMMEDIATE"))
            throw DbError(QString(), QString::fromUtf8(sqlite3_errmsg(c.handle)));
        {
            const LongWork work(c.handle, cancel);
            substring::RegisterTokenizer(c.handle);
            if (remake)
                substring::RemakeIndexes(c.handle);
            else
                substring::RepairIndexes(c.handle);
            // The planner's figures a file brings are its maker's word, not what its tables hold: they
            // go, and the next open makes them by the program's own analysis (Db::openFile).
            if (hasStatistics(c.handle)) {
                if (!c.exec("DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4"))
                    throw DbError(QString(), QString::fromUtf8(sqlite3_errmsg(c.handle)));
                if (!c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (due INTEGER)").arg(QLatin1StringView(FiguresDueTable)).toUtf8().constData()))
                    throw DbError(QString(), QString::fromUtf8(sqlite3_errmsg(c.handle)));
            }
        }
        if (!c.exec("COMMIT"))
            throw DbError(QString(), QString::fromUtf8(sqlite3_errmsg(c.handle)));
    } catch (const DbError& e) {
        c.exec("ROLLBACK");
        if (cancelled(cancel))
            return CheckCancelled();
        return e.detail().isEmpty() ? e.message() : e.detail();
    }
    return {};
}

} // namespace

QString RepairCopyIndexes(const QString& file, const std::atomic<bool>* cancel) { return tendCopyIndexes(file, cancel, false); }

QString RemakeCopyIndexes(const QString& file) { return tendCopyIndexes(file, nullptr, true); }

CopyResult CopyFileOnline(const QString& source, const QString& target, const CopyOptions& options)
{
    if (server::IsServerAddress(source))
        return server::Dump(source, target, options);
    const QString temp = target + CopySideSuffixes().first();

    // SQLite takes the empty file as an empty database.
    if (!StartCopyFile(target))
        return DropCopy(target);
    int rc = SQLITE_OK;
    {
        Connection src;
        Connection dst;
        if (!src.open(source, SQLITE_OPEN_READONLY) || !dst.open(temp, SQLITE_OPEN_READWRITE))
            return DropCopy(target);
        sqlite3_busy_timeout(src.handle, 5000);
        // The copy is only a file until it is renamed: no journal, and one flush of its own below.
        if (!dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"))
            return DropCopy(target);
        if (options.holdSnapshot && !src.exec("BEGIN; SELECT count(*) FROM sqlite_schema"))
            return DropCopy(target);
        rc = copyPages(src.handle, dst.handle, options);
        if (options.holdSnapshot)
            src.exec("COMMIT");
        if (rc == SQLITE_DONE && !dst.exec("PRAGMA journal_mode=DELETE"))
            rc = sqlite3_errcode(dst.handle);
    }
    if (rc != SQLITE_DONE)
        return DropCopy(target, rc == SQLITE_FULL ? CopyResult::DiskFull : CopyResult::Failed);
    return FinishCopy(target, options);
}

QString CheckDataFile(const QString& file, schema::DbFile kind)
{
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return f.errorString();
        static const QByteArray magic("SQLite format 3\0", 16);
        if (f.read(magic.size()) != magic)
            return u"not a SQLite file"_s;
    }
    // A save cut short leaves a journal that a read-only connection cannot put back.
    if (const QString failed = RollBackHotJournal(file); !failed.isEmpty())
        return failed;
    QString error;
    Connection c;
    if (!c.openForCheck(file, &error))
        return error;
    return CheckOpenFile(c.handle, kind, {}, CheckDepth::Everything).text();
}

namespace {

// The table or index a page of the file belongs to, by name: the tree that starts there, or else the
// tree that holds it (SQLite's page statistics, which walk every tree); empty when it cannot be read.
QString TreeName(const QString& file, int page)
{
    if (file.isEmpty())
        return {};
    QString error;
    Connection c;
    if (!c.openForCheck(file, &error))
        return {};
    const auto holding = forkguard::HoldForks();
    QString named;
    for (const char* sql : {"SELECT type, name FROM sqlite_schema WHERE rootpage = ?",
                            "SELECT s.type, s.name FROM dbstat AS d JOIN sqlite_schema AS s ON s.name = d.name WHERE d.pageno = ?"}) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(c.handle, sql, -1, &q, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(q, 1, page);
            if (sqlite3_step(q) == SQLITE_ROW) {
                const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
                named = (type == u"index"_s ? u"索引“%1”"_s : u"数据表“%1”"_s).arg(name);
            }
        }
        sqlite3_finalize(q);
        if (!named.isEmpty())
            break;
    }
    return named;
}

} // namespace

QString SayCheckFinding(const QString& found, const QString& subject, const QString& file)
{
    if (found.isEmpty())
        return {};
    // The program's own refusals and findings are said in Chinese already.
    if (found.front().unicode() >= 0x2e80)
        return found;
    // integrity_check's rows, without its heading.
    QStringList lines = found.split(QRegularExpression(u"; |\n"_s), Qt::SkipEmptyParts);
    lines.removeIf([](const QString& line) { return line.startsWith(u"***"_s); });
    const qsizetype all = lines.size();
    lines = lines.mid(0, 3);
    const QString detail = lines.join(u"; "_s) + (all > lines.size() ? u" …"_s : QString());
    if (found.contains(u"not a database"_s) || found.contains(u"not a SQLite file"_s) || found.contains(u"not a dump"_s))
        return u"%1不是本系统的数据文件：%2"_s.arg(subject, detail);
    if (found.contains(u"database is locked"_s) || found.contains(u"busy"_s))
        return u"%1正被其他站点使用（正在保存数据），请稍后再试。（%2）"_s.arg(subject, detail);

    static const QRegularExpression index(u"(?:missing from index|wrong # of entries in index|non-unique entry in index) (\\S+)"_s);
    static const QRegularExpression column(u"NULL value in ([^.\\s]+)\\.(\\S+)"_s);
    static const QRegularExpression table(u"(?:CHECK constraint failed in|constraint failed in table) (\\S+)"_s);
    // "Tree <root> page <page>", or "On tree page <page>" (the engine's words differ between versions).
    static const QRegularExpression tree(u"^(?:Tree|On tree page) (\\d+)"_s);
    static const QRegularExpression pages(u"never used|reference to page|freelist|Fragmentation|Multiple uses|btreeInitPage|"
                                          u"out of order|overflow|malformed|corrupt|Tree \\d+ page|On tree page|Page \\d+"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList damaged;
    const auto add = [&damaged](const QString& what) {
        if (!damaged.contains(what))
            damaged.append(what);
    };
    for (const QString& line : found.split(QRegularExpression(u"; |\n"_s), Qt::SkipEmptyParts)) {
        if (const QRegularExpressionMatch m = index.match(line); m.hasMatch())
            add(u"索引“%1”"_s.arg(m.captured(1)));
        else if (const QRegularExpressionMatch c = column.match(line); c.hasMatch())
            add(u"数据表“%1”的“%2”列"_s.arg(c.captured(1), c.captured(2)));
        else if (const QRegularExpressionMatch t = table.match(line); t.hasMatch())
            add(u"数据表“%1”"_s.arg(t.captured(1)));
        else if (const QRegularExpressionMatch r = tree.match(line); r.hasMatch() && !TreeName(file, r.captured(1).toInt()).isEmpty())
            add(TreeName(file, r.captured(1).toInt()));
        else if (line.contains(u"freelist"_s, Qt::CaseInsensitive))
            add(u"空闲页的记录"_s);
        else if (pages.match(line).hasMatch())
            add(u"数据文件的页面结构"_s);
    }
    if (damaged.isEmpty())
        return u"%1无法读取或已经损坏。（%2）"_s.arg(subject, detail);
    return u"%1已经损坏：%2。（%3）"_s.arg(subject, damaged.join(u"、"_s), detail);
}

QString AsItStandsUri(const QString& path)
{
    // Bytes 18 and 19 of the header say WAL mode; the log beside such a file holds pages committed
    // after the file's own.
    bool walMode = false;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray header = f.read(20);
            walMode = header.size() == 20 && (header[18] == 2 || header[19] == 2);
        }
    }
    if (!walMode || QFileInfo::exists(path + u"-wal"_s))
        return {};
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) + u"?immutable=1"_s;
}

sqlite3* OpenForCheck(const QString& path, QString* error)
{
    const QString asItStands = AsItStandsUri(path);
    const QString name = asItStands.isEmpty() ? path : asItStands;
    const int flags = SQLITE_OPEN_READONLY | (asItStands.isEmpty() ? 0 : SQLITE_OPEN_URI);
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(name.toUtf8().constData(), &handle, flags, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "cannot open");
        sqlite3_close_v2(handle);
        return nullptr;
    }
    HardenConnection(handle);
    // Another station's save holds the file's lock for a moment: the check waits for it as the books'
    // own connections do. A file read as it stands takes no lock (no station has it open: its log would
    // be beside it), so there is nothing to wait for.
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    return handle;
}

namespace {

// Whether the connection's last statement failed on another station's lock held past the wait.
bool lockedOut(sqlite3* handle) { return (sqlite3_errcode(handle) & 0xFF) == SQLITE_BUSY; }

FileCheck checkOpen(sqlite3* handle, schema::DbFile kind, const QString& shown, CheckDepth depth,
                    const std::atomic<bool>* cancel)
{
    FileCheck found;
    const QString inFile = shown.isEmpty() ? QString() : u' ' + shown + u' ';
    // Every table of the kind first, by name: a file of another program is said to be one. Reading
    // the names runs nothing of the file.
    QStringList tables;
    if (const QString failure = rowsOf(handle, "SELECT name FROM sqlite_schema WHERE type = 'table'", tables, cancel);
        !failure.isEmpty()) {
        // A definition SQLite cannot read is named (ForeignSchemaObjects); anything else is damage.
        if (failure.startsWith(u"malformed database schema"_s)) {
            const auto holding = forkguard::HoldForks();
            found.refusal = ForeignSchemaObjects(handle, kind, shown);
        }
        if (found.refusal.isEmpty())
            found.damage = failure;
        return found;
    }
    QSet<QString> present;
    for (const QString& t : std::as_const(tables))
        present.insert(t.toCaseFolded());
    QStringList missing;
    // A file of an earlier build lacks the tables added since: the next open makes them.
    for (const schema::Table* table : schema::TablesOf(kind))
        if (!present.contains(table->name.toCaseFolded()) && !schema::LaterTables().contains(table->name)
            && table->name != u"数据变更"_s)
            missing.append(table->name);
    if (!missing.isEmpty()) {
        found.damage = u"缺少数据表：%1"_s.arg(missing.join(u"、"_s));
        return found;
    }
    // Then the definitions, before anything reads a table: an index's expression, a CHECK constraint
    // or a generated column of the file runs as soon as a row is read or checked.
    {
        const auto holding = forkguard::HoldForks();
        found.refusal = ForeignSchemaObjects(handle, kind, shown);
    }
    if (!found.passed())
        return found;
    // Known to be the program's own now: the rule its text indexes are ordered by, and the search
    // indexes' tokenizer.
    try {
        const auto holding = forkguard::HoldForks();
        lettercase::Register(handle);
        if (kind == schema::DbFile::Main)
            substring::RegisterTokenizer(handle);
    } catch (const DbError& e) {
        found.damage = e.detail().isEmpty() ? e.message() : e.detail();
        return found;
    }
    const char* check = depth == CheckDepth::Schema ? "PRAGMA quick_check('sqlite_schema')"
                        : depth == CheckDepth::Pages ? "PRAGMA quick_check"
                                                     : "PRAGMA integrity_check";
    QStringList result;
    if (const QString failure = rowsOf(handle, check, result, cancel, [] { runHook(checkHook); }); !failure.isEmpty()) {
        found.damage = failure;
        return found;
    }
    if (result != QStringList{u"ok"_s}) {
        found.damage = result.isEmpty() ? u"quick_check"_s : result.join(u"; "_s);
        return found;
    }
    // A search index with its settings or structure record unreadable would fail every search and
    // every write of its table. It holds nothing but what its table holds: whoever takes the file in
    // makes it afresh (substring::RepairIndexes).
    if (kind == schema::DbFile::Main)
        for (const substring::IndexedTable& t : substring::IndexedTables()) {
            if (!present.contains(t.index.toCaseFolded()))
                continue;
            const auto holding = forkguard::HoldForks();
            if (!substring::Usable(handle, t)) {
                // An index that another station's save kept from being read is not a broken one.
                if (lockedOut(handle)) {
                    found.brokenIndexes.clear();
                    found.refusal = StationSavingText;
                    return found;
                }
                found.brokenIndexes.append(t.index);
            }
        }
    return found;
}

} // namespace

FileCheck CheckOpenFile(sqlite3* handle, schema::DbFile kind, const QString& shown, CheckDepth depth,
                        const std::atomic<bool>* cancel)
{
    FileCheck found = checkOpen(handle, kind, shown, depth, cancel);
    // A lock that another station's save held past the wait says nothing of the file: it is named as
    // what it is, never as damage.
    if (!found.passed() && found.refusal != StationSavingText && lockedOut(handle)) {
        found = {};
        found.refusal = StationSavingText;
    }
    return found;
}

QStringList DamagedSearchIndexes(const QString& file, bool* locked)
{
    if (locked)
        *locked = false;
    QString error;
    sqlite3* handle = OpenForCheck(file, &error);
    if (!handle)
        return {};
    const auto close = qScopeGuard([handle] { sqlite3_close_v2(handle); });
    try {
        const auto holding = forkguard::HoldForks();
        substring::RegisterTokenizer(handle);
        return substring::DamagedIndexes(handle);
    } catch (const DbError& e) {
        if (locked)
            *locked = e.message().startsWith(StationSavingText);
        return {};
    }
}

qint64 ChangeCount(Db& db)
{
    try {
        return db.scalar(u"SELECT 次数 FROM 数据变更 ORDER BY id LIMIT 1"_s).toLongLong();
    } catch (const DbError&) {
        return 0; // a file without the count: every exit backs it up
    }
}
