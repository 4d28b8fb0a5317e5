#pragma once
// What the main window does to the data at its start and end, and on its timer: the settings read
// once per run, the overdue marks of open trades, the start copy and the exit backup of the main data
// file, today's figures of the home page and the reminders of the notebook.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "data/Db.h"

class Registry;

struct StartSettings {
    bool upgrade = false;   // 基本信息.upgrade: the version 1.6 offer is not made again
    bool showTip = false;   // 基本信息.ShowTip
    int warnDays = 0;       // 基本信息.警告天
    bool rowWasMissing = false; // there is no settings row: AppendSettingsRow writes one
};

// Reads the settings row; when there is none, the values count as not set and rowWasMissing is true.
StartSettings ReadStartSettings(Db& db);
// Appends the settings row a start found missing: 标志 "OK", every other column empty. The start says
// that the row was missing before it writes it.
void AppendSettingsRow(Db& db);

// Whole days from the deal day (yyyy-MM-dd, taken at its midnight) to now, truncated toward zero; an
// empty or unreadable day counts as 1899-12-30.
int TradeAgeDays(const QString& dealDate, const QDateTime& now);

// The overdue marks (警告处理, 处理天) of the open trades, refreshed at every start. One transaction.
void RefreshTradeWarnings(Db& db, int warnDays, const QDateTime& now);
// At the end of a run: an open trade that is overdue but not marked keeps its warning cancelled
// (撤销警告提示). One transaction.
void CancelOverdueWarnings(Db& db, int warnDays, const QDateTime& now);

// True when a version 1.6 installation is registered (its key holds Ver "1.6"); then writes
// upgrade = "Yes" into that key.
bool DetectOldVersion(Registry& registry);
// 基本信息.upgrade := true, so that the offer is not made again.
void SetUpgradeDone(Db& db);

// The folder of the exit backups: 基本信息.备份路径, or the app dir when that is blank.
QString BackupFolder(Db& db, const QString& appDir);

// The start copy's file: AppDir/_qvrl.bak, one for the app dir, replaced by each day's first start.
QString StartCopyPath(const QString& appDir);

// The start copy made at once: the main data file copied (online, see data/Backup.h) and checked, then
// renamed to StartCopyPath, replacing the previous copy only when the new one is complete and sound.
// Failed or DiskFull when the copy failed (the previous copy is then kept), also inside a transaction.
// The main window makes the same copy in the background (BackupJob), once a day.
CopyResult MakeStartCopy(Db& db, const QString& appDir);

// Pages done and pages in all, after every step of a copy.
using CopyProgressFn = std::function<void(qint64 done, qint64 total)>;

// Whether the exit backup has anything to save: false only when the books' change count (data/Backup.h
// ChangeCount) is the one the latest logged backup was made at and that backup's file is still there.
// The count lives in the data file and is kept by triggers, so it sees the changes of every station
// and connection, and of this run as of earlier ones; a file without the count is always backed up.
bool ExitBackupNeeded(Db& db);

// The exit backup: the main data file copied to <folder>/yyyyMMdd_qvrl.bak, folder = 基本信息.备份路径
// or appDir when that is blank; logged in 备份日志 (one row per day, with the change count the copy
// was made at); logged backups more than 10 days old are deleted with their rows, and so are backups
// of our own name in the folder that are more than 10 days old by their name, logged or not. The copy
// is online, in steps (progress after each), checked as the start copy is (CheckCopy) and renamed in
// place only when complete and sound, then noted for a second check by the next start's background job.
// A copy that fails its check is not put in place: the day's earlier backup stays, Failed is answered
// and *damage (when given) says what the check found. While it copies, a mark in appDir (BackupJob.h
// NoteExitBackupRunning) says so; a run cut short there leaves it for the next start. Failed or DiskFull when the copy failed (nothing logged or
// deleted then). Throws DbError when the log cannot be written (the backup file is in place then).
// Setting `cancel` (from the progress callback or any thread) stops the copy at its next step: it
// counts as failed and leaves the mark, so that the next start copies the books.
CopyResult BackupOnExit(Db& db, const QString& appDir, const QDate& today, const CopyProgressFn& progress = {},
                        const std::atomic<bool>* cancel = nullptr, QString* damage = nullptr);

// At the start: the side files an interrupted copy left (the start copy's and the exit backups') in the
// app dir and the backup folder. Only files of our own names go, and a side file of today only when no
// exit backup is being written into its folder (one may be in progress: this station's last run
// finishing its exit, another station's on a shared backup folder). Also the side files of the state
// files (the start copy's day, the checks, the damage found, the exit mark) that a run killed while writing one left,
// the side files of the copy a restore keeps of the books it replaces, and what a restore cut off left
// beside the data file (its copy and that copy's journals, the books' trial of a journal).
void RemoveCopyLeftovers(Db& db, const QString& appDir, const QDate& today);

// The figures of the home page, each one COUNT.
struct HomeFigures {
    int todayTrades = 0;      // deal day today
    int todayDirectSales = 0; // of which direct sales
    int contact = 0;          // in "联系客户"
    int paymentShipping = 0;  // in "收款发货"
    int waiting = 0;          // in "等待完成"
    int belowWarning = 0;     // stock rows with 库存 <= 警戒库存
    int overdue = 0;          // 警告处理 set and 撤销警告提示 not set
};
HomeFigures CountHomeFigures(Db& db, const QDate& today);

// The earliest note whose reminder is set, not yet given and due (提醒时间 less than 30 seconds ahead of
// now, or already past); it is marked as given before its number is returned, so it is shown once.
std::optional<qint64> TakeDueReminder(Db& db, const QDateTime& now);
