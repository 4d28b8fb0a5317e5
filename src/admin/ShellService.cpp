#include "admin/ShellService.h"

#include "admin/BackupJob.h"
#include "admin/Notes.h"

#include "common/Registry.h"
#include "data/Backup.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/StationLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 MsecsPerDay = 24LL * 60 * 60 * 1000;

// The states of a trade that is still being worked on; the refreshes look at these only, through the
// index on 交易状态, so the start does not slow down as completed trades pile up.
const QString OpenTradesSql = u"SELECT 流水号, 网上成交时间, 交易方式, 警告处理, 撤销警告提示, 处理天 FROM 交易 "
                              "WHERE 交易状态 IN (?, ?, ?)"_s;
const QVariantList OpenStates{u"收款发货"_s, u"联系客户"_s, u"等待完成"_s};

// Trades paid through these services carry their own reminders; an overdue one keeps the mark the
// operator gave it.
bool KeepsOwnMark(const QString& method) { return method == u"支付宝交易"_s || method == u"安付通交易"_s; }

struct OpenTrade {
    qint64 id = 0;
    int age = 0;
    QString method;
    bool flagged = false;
    bool cancelled = false;
    QString days;
};

std::vector<OpenTrade> ReadOpenTrades(Db& db, const QDateTime& now)
{
    std::vector<OpenTrade> trades;
    QSqlQuery q = db.exec(OpenTradesSql, OpenStates);
    while (q.next()) {
        OpenTrade t;
        t.id = q.value(0).toLongLong();
        t.age = TradeAgeDays(q.value(1).toString(), now);
        t.method = q.value(2).toString();
        t.flagged = q.value(3).toInt() != 0;
        t.cancelled = q.value(4).toInt() != 0;
        t.days = q.value(5).toString();
        trades.push_back(std::move(t));
    }
    return trades;
}

QString CleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

constexpr int KeptBackupDays = 10;

// The name of an exit backup: its day, then our own ending.
const QRegularExpression& OwnBackupName()
{
    static const QRegularExpression name(u"^([0-9]{8})_qvrl\\.bak$"_s);
    return name;
}

// Only files that look like our own exit backups, lying in a backup folder, are deleted: a log row can
// be edited by anyone who opens the data file, and it must not become a way to delete other files.
bool IsOwnBackupFile(const QString& file, const QString& folder, const QString& appDir)
{
    const QFileInfo info(file);
    if (!OwnBackupName().match(info.fileName()).hasMatch())
        return false;
    const QString dir = QDir::cleanPath(info.absolutePath());
    return dir == CleanAbsolute(folder) || dir == CleanAbsolute(appDir);
}

// Backups of our own name in the folder, older than the kept days by the day in their name. The log
// alone does not find them all: a backup whose log row could not be written would stay for ever.
void PruneOwnBackups(const QString& folder, const QDate& today)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : files) {
        const QRegularExpressionMatch m = OwnBackupName().match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QDate day = QDate::fromString(m.captured(1), u"yyyyMMdd"_s);
        if (day.isValid() && day.daysTo(today) > KeptBackupDays)
            QFile::remove(f.filePath());
    }
}

// Held shared by every exit backup that writes into a folder, for as long as its side file exists; the
// start takes it exclusively before it removes side files of today, which may be another program's
// backup still being written (the same station finishing its exit, another station on a shared folder).
QString CopyingLockPath(const QString& folder) { return folder + u"/_qvrl.copying"_s; }

} // namespace

QString BackupFolder(Db& db, const QString& appDir)
{
    const QString stored = db.scalar(u"SELECT 备份路径 FROM 基本信息 ORDER BY id LIMIT 1"_s).toString();
    return stored.trimmed().isEmpty() ? appDir : stored;
}

StartSettings ReadStartSettings(Db& db)
{
    StartSettings s;
    QSqlQuery q = db.exec(u"SELECT upgrade, ShowTip, 警告天 FROM 基本信息 ORDER BY id LIMIT 1"_s);
    if (q.next()) {
        s.upgrade = q.value(0).toInt() != 0;
        s.showTip = q.value(1).toInt() != 0;
        s.warnDays = q.value(2).toInt();
        return s;
    }
    s.rowWasMissing = true;
    return s;
}

void AppendSettingsRow(Db& db)
{
    Transaction tx(db);
    db.exec(u"INSERT INTO 基本信息 (标志) VALUES (?)"_s, {u"OK"_s});
    tx.commit();
}

int TradeAgeDays(const QString& dealDate, const QDateTime& now)
{
    QDate day = ParseDateText(dealDate);
    if (!day.isValid())
        day = QDate(1899, 12, 30);
    // Counted on the wall clock, as the deal day was entered, so a change of summer time moves nothing.
    const qint64 msecs = day.daysTo(now.date()) * MsecsPerDay + now.time().msecsSinceStartOfDay();
    return int(msecs / MsecsPerDay); // truncates toward zero, also for a deal day in the future
}

namespace {

// Sets the same values on many trades with few statements (years of open trades took a statement
// each): the rows by their 流水号, a few hundred bound values at a time.
void updateTrades(Db& db, const QString& set, const QVariantList& values, const QList<qint64>& ids)
{
    constexpr qsizetype Chunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += Chunk) {
        const qsizetype n = std::min(Chunk, ids.size() - from);
        QVariantList params = values;
        for (qsizetype i = from; i < from + n; ++i)
            params.append(ids[i]);
        db.exec(u"UPDATE 交易 SET %1 WHERE 流水号 IN (%2)"_s.arg(set, QStringList(n, u"?"_s).join(u',')), params);
    }
}

} // namespace

void RefreshTradeWarnings(Db& db, int warnDays, const QDateTime& now)
{
    // The trades that change, by the mark and days they get: mostly the day's new age for all of them.
    std::map<std::pair<bool, QString>, QList<qint64>> changes;
    // The days and marks are worked out again at every start, so their commit need not wait for the
    // disk: at the first start of a day it rewrites thousands of open trades, and the login waited for
    // that sync (up to a second on a busy disk).
    Transaction tx(db, Transaction::Commit::Relaxed);
    for (const OpenTrade& t : ReadOpenTrades(db, now)) {
        bool flagged = t.flagged;
        if (t.age < warnDays || t.cancelled)
            flagged = false;
        else if (!KeepsOwnMark(t.method))
            flagged = true;
        const QString days = QString::number(t.age) + u"天"_s;
        if (flagged != t.flagged || days != t.days)
            changes[{flagged, days}].append(t.id);
    }
    for (const auto& [values, ids] : changes)
        updateTrades(db, u"警告处理=?, 处理天=?"_s, {values.first ? 1 : 0, values.second}, ids);
    tx.commit();
}

void CancelOverdueWarnings(Db& db, int warnDays, const QDateTime& now)
{
    QList<qint64> overdue;
    Transaction tx(db);
    for (const OpenTrade& t : ReadOpenTrades(db, now))
        if (t.age >= warnDays && !t.flagged && !t.cancelled)
            overdue.append(t.id);
    updateTrades(db, u"撤销警告提示=1"_s, {}, overdue);
    tx.commit();
}

bool DetectOldVersion(Registry& registry)
{
    const QString& key = RegistryKeyPreviousVersion;
    if (!registry.keyExists(key))
        return false;
    if (registry.readString(key, u"Ver"_s).value_or(QString()) != u"1.6"_s)
        return false;
    // Tells the previous version that its data has been found by this one.
    registry.writeString(key, u"upgrade"_s, u"Yes"_s);
    return true;
}

void SetUpgradeDone(Db& db)
{
    Transaction tx(db);
    db.exec(u"UPDATE 基本信息 SET upgrade=1 WHERE id=(SELECT id FROM 基本信息 ORDER BY id LIMIT 1)"_s);
    tx.commit();
}

QString StartCopyPath(const QString& appDir) { return appDir + u"/_qvrl.bak"_s; }

CopyResult MakeStartCopy(Db& db, const QString& appDir)
{
    // A copy taken in the middle of an operation would miss its end.
    if (db.inTransaction())
        return CopyResult::Failed;
    CopyOptions options;
    options.check = true;
    options.holdSnapshot = !db.settings().shared;
    return CopyFileOnline(db.settings().location(), StartCopyPath(appDir), options);
}

// The change count is kept in the data file by triggers on every table except the backup log itself
// (writing the log must not count as a change of the books). Two other signs were weighed and left:
// PRAGMA data_version sees only other connections' commits, and only while its own connection is open,
// so it knows nothing of an earlier run or of what this connection wrote; the change counter in the
// file header (bytes 24..27) is not advanced by every commit in WAL mode, which the local mode uses,
// so it can stay the same while the books change.
bool ExitBackupNeeded(Db& db)
{
    const qint64 count = ChangeCount(db);
    if (count <= 0)
        return true;
    QSqlQuery q = db.exec(u"SELECT 变更次数, 文件 FROM 备份日志 ORDER BY 日期 DESC, id DESC LIMIT 1"_s);
    if (!q.next())
        return true;
    return q.value(0).toLongLong() != count || !QFileInfo(q.value(1).toString()).isFile();
}

CopyResult BackupOnExit(Db& db, const QString& appDir, const QDate& today, const CopyProgressFn& progress,
                        const std::atomic<bool>* cancel, QString* damage)
{
    if (damage)
        damage->clear();
    if (db.inTransaction())
        return CopyResult::Failed;
    const QString folder = BackupFolder(db, appDir);
    const QString file = folder + u'/' + today.toString(u"yyyyMMdd"_s) + u"_qvrl.bak"_s;
    // Read before the copy starts: a change that lands meanwhile may or may not be in the copy, and is
    // then counted as not saved, which costs at most one more backup.
    const qint64 count = ChangeCount(db);
    CopyOptions options;
    options.holdSnapshot = !db.settings().shared;
    options.progress = progress;
    options.cancel = cancel;
    // Checked before its name replaces the day's earlier backup: a copy of books damaged since then
    // would take the place of the last good one (and, once logged, push the older ones out).
    QString found;
    options.check = true;
    options.checkFailure = &found;
    // Only a run that dies inside, or a copy stopped, leaves the mark: the next start then copies the
    // books again.
    NoteExitBackupRunning(appDir, true);
    struct Unmark {
        const QString& appDir;
        const std::atomic<bool>* cancel;
        ~Unmark()
        {
            if (!cancel || !cancel->load())
                NoteExitBackupRunning(appDir, false);
        }
    } unmark{appDir, cancel};
    SideFileLock copying(CopyingLockPath(folder));
    copying.lock(SideFileLock::Mode::Shared); // a folder where it cannot be made cannot take the copy either
    const CopyResult copied = CopyFileOnline(db.settings().location(), file, options);
    copying.unlock();
    if (damage)
        *damage = found;
    if (copied != CopyResult::Done)
        return copied;
    // Checked again in the background of the next start: a copy can be damaged on its disk later.
    NoteUncheckedCopy(appDir, file);
    // Before the log is written, so that a log that fails does not keep old backups for ever.
    PruneOwnBackups(folder, today);

    const QString todayText = DateText(today);
    QStringList doomedFiles;
    {
        Transaction tx(db);
        const QVariant todayRow =
            db.scalar(u"SELECT id FROM 备份日志 WHERE 日期=? ORDER BY id LIMIT 1"_s, {todayText});
        const QString logged = CleanAbsolute(file);
        if (todayRow.isValid())
            db.exec(u"UPDATE 备份日志 SET 日期=?, 文件=?, 变更次数=? WHERE id=?"_s, {todayText, logged, count, todayRow});
        else
            db.exec(u"INSERT INTO 备份日志 (日期, 文件, 变更次数) VALUES (?, ?, ?)"_s, {todayText, logged, count});

        // Zero-padded dates sort as text, so the index finds the old rows; the strict reading below
        // leaves rows with an unreadable date alone.
        std::vector<qint64> doomedRows;
        QSqlQuery q = db.exec(u"SELECT id, 日期, 文件 FROM 备份日志 WHERE 日期 < ?"_s,
                              {DateText(today.addDays(-KeptBackupDays))});
        while (q.next()) {
            const QDate day = ParseDateText(q.value(1).toString());
            if (!day.isValid() || day.daysTo(today) <= KeptBackupDays)
                continue;
            doomedRows.push_back(q.value(0).toLongLong());
            const QString old = q.value(2).toString();
            if (!old.isEmpty() && IsOwnBackupFile(old, folder, appDir))
                doomedFiles.append(old);
        }
        q.finish();
        for (qint64 id : doomedRows)
            db.exec(u"DELETE FROM 备份日志 WHERE id=?"_s, {id});
        tx.commit();
    }
    // Files go only once their rows are gone for good; one that is already missing is no matter.
    for (const QString& old : std::as_const(doomedFiles))
        if (QFileInfo(old).isFile())
            QFile::remove(old);
    return CopyResult::Done;
}

void RemoveCopyLeftovers(Db& db, const QString& appDir, const QDate& today)
{
    // The exit backups' and the start copy's, and the copy of the books a restore keeps.
    static const QRegularExpression sideFile(
        u"^([0-9]{8})?(?:_[0-9]{6}_qvrl_restore|_qvrl)\\.bak\\.new(-journal|-wal|-shm)?$"_s);
    // A state file is written under a name of its own and renamed: a run killed in between leaves that
    // name behind. Only this program writes them, and it holds the app dir.
    static const QRegularExpression stateSideFile(u"^_qvrl\\.(bak\\.day|check|failed|damaged|exit)\\.[A-Za-z0-9]{6}$"_s);
    const QString todayName = today.toString(u"yyyyMMdd"_s);
    const QString home = CleanAbsolute(appDir);
    for (const QFileInfo& f : QDir(home).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (stateSideFile.match(f.fileName()).hasMatch())
            QFile::remove(f.filePath());
    QStringList folders{home};
    const QString backups = CleanAbsolute(BackupFolder(db, appDir));
    if (!folders.contains(backups))
        folders.append(backups);
    for (const QString& folder : std::as_const(folders)) {
        // Today's side files go too when no backup is being written into the folder: a cut copy is
        // as large as the books and would otherwise stay until the next exit.
        SideFileLock copying(CopyingLockPath(folder));
        const bool noneRunning = copying.lock(SideFileLock::Mode::Exclusive);
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch m = sideFile.match(f.fileName());
            if (m.hasMatch() && (noneRunning || m.captured(1) != todayName))
                QFile::remove(f.filePath());
        }
    }
    // A restore cut off leaves its copy beside the data file (and the books' trial of a journal). One
    // that another station runs now cannot put its copy in place while this station has the books open,
    // and it checks its copy before the rename: what goes here only makes it fail.
    if (!db.onServer()) {
        const QFileInfo data(db.settings().path);
        const QString name = QRegularExpression::escape(data.fileName());
        const QRegularExpression restoreSide(u"^%1\\.(?:restore|rollback)(?:\\.new)?(?:-journal|-wal|-shm)?$"_s.arg(name));
        for (const QFileInfo& f : QDir(data.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden))
            if (restoreSide.match(f.fileName()).hasMatch())
                QFile::remove(f.filePath());
    }
}

HomeFigures CountHomeFigures(Db& db, const QDate& today)
{
    const auto count = [&db](const QString& sql, const QVariantList& params = {}) {
        return db.scalar(sql, params).toInt();
    };
    const QString day = DateText(today);
    const QString byState = u"SELECT COUNT(*) FROM 交易 WHERE 交易状态=?"_s;
    HomeFigures f;
    f.todayTrades = count(u"SELECT COUNT(*) FROM 交易 WHERE 网上成交时间=?"_s, {day});
    f.todayDirectSales =
        count(u"SELECT COUNT(*) FROM 交易 WHERE 网上成交时间=? AND 交易方式=?"_s, {day, u"直接销售"_s});
    f.contact = count(byState, {u"联系客户"_s});
    f.paymentShipping = count(byState, {u"收款发货"_s});
    f.waiting = count(byState, {u"等待完成"_s});
    f.belowWarning = count(u"SELECT COUNT(*) FROM 库存 WHERE 库存 <= 警戒库存"_s);
    f.overdue = count(u"SELECT COUNT(*) FROM 交易 WHERE 警告处理=1 AND 撤销警告提示=0"_s);
    return f;
}

std::optional<qint64> TakeDueReminder(Db& db, const QDateTime& now)
{
    constexpr qint64 Window = 30 * 1000;
    // Due is anything up to 30 seconds ahead, also a time that passed while the program was closed:
    // it is shown at the next start, once, instead of being lost. Only pending notes are read (an
    // index serves them); a time that cannot be read never hides a due note.
    std::vector<std::pair<QDateTime, qint64>> due;
    {
        QSqlQuery q = db.exec(u"SELECT 流水号, 提醒时间 FROM 记事本 WHERE 设置提醒=1 AND 已经提醒=0"_s);
        while (q.next()) {
            const QDateTime at = notes::ParseReminderTime(q.value(1).toString());
            if (at.isValid() && now.msecsTo(at) < Window)
                due.emplace_back(at, q.value(0).toLongLong());
        }
    }
    std::sort(due.begin(), due.end());
    // Marked before it is shown, and only by the one who changes the row: another station, or a tick
    // inside a modal loop, then no longer finds it.
    for (const auto& [at, id] : due) {
        Transaction tx(db);
        const int changed =
            db.exec(u"UPDATE 记事本 SET 已经提醒=1 WHERE 流水号=? AND 已经提醒=0"_s, {id}).numRowsAffected();
        tx.commit();
        if (changed > 0)
            return id;
    }
    return std::nullopt;
}
