#include "admin/BackupJob.h"

#include "admin/ShellService.h"
#include "common/OwnerFile.h"

#include "data/Backup.h"
#include "data/DateText.h"
#include "data/ServerDb.h"
#include "data/StationLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The state files, beside the start copy. One lock for the process: the job's thread and the UI thread
// (an exit or manual backup noting its copy) both write them.
QMutex stateMutex;

QString startCopy(const QString& appDir) { return StartCopyPath(appDir); }
QString dayFile(const QString& appDir) { return appDir + u"/_qvrl.bak.day"_s; }
QString uncheckedFile(const QString& appDir) { return appDir + u"/_qvrl.check"_s; }
QString failedFile(const QString& appDir) { return appDir + u"/_qvrl.failed"_s; }
QString damagedFile(const QString& appDir) { return appDir + u"/_qvrl.damaged"_s; }
QString exitMark(const QString& appDir) { return appDir + u"/_qvrl.exit"_s; }

// A state file holds a few lines; more is not ours.
constexpr qint64 StateFileLimit = 1024 * 1024;

QStringList readLines(const QString& path)
{
    // Only a state file of ours is read: never what a link planted at its name points at (a pipe
    // there would hold the job for ever).
    const int fd = OpenSideFile(path, O_RDONLY);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QStringList lines;
    for (const QByteArray& line : f.read(StateFileLimit).split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(QString::fromUtf8(line));
    return lines;
}

// Written whole under a temporary name and renamed: a state file is never half written. An empty list
// removes the file.
void writeLines(const QString& path, const QStringList& lines)
{
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    WriteOwnerFile(path, (lines.join(u'\n') + u'\n').toUtf8());
}

void recordFailure(const QString& appDir, const QString& text)
{
    const QMutexLocker lock(&stateMutex);
    QStringList lines = readLines(failedFile(appDir));
    lines.append(QString(text).replace(u'\n', u' '));
    writeLines(failedFile(appDir), lines);
}

} // namespace

bool StartCopyDue(const QString& appDir, const QDate& today)
{
    const QMutexLocker lock(&stateMutex);
    return !QFileInfo(startCopy(appDir)).isFile() || readLines(dayFile(appDir)).value(0) != DateText(today);
}

void NoteUncheckedCopy(const QString& appDir, const QString& file)
{
    const QMutexLocker lock(&stateMutex);
    QStringList lines = readLines(uncheckedFile(appDir));
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    if (!lines.contains(path))
        lines.append(path);
    writeLines(uncheckedFile(appDir), lines);
}

QStringList UncheckedCopies(const QString& appDir)
{
    const QMutexLocker lock(&stateMutex);
    return readLines(uncheckedFile(appDir));
}

QStringList TakeFailedChecks(const QString& appDir, bool booksDamage)
{
    const QMutexLocker lock(&stateMutex);
    QStringList lines;
    if (booksDamage) {
        lines = readLines(damagedFile(appDir));
        QFile::remove(damagedFile(appDir));
    }
    lines += readLines(failedFile(appDir));
    QFile::remove(failedFile(appDir));
    return lines;
}

namespace {

// What is damaged, by name, with the first of the engine's findings after it (SayCheckFinding); a
// finding said in Chinese already is put after its subject.
QString SaidDamage(const QString& found, const QString& subject, const QString& file)
{
    const QString said = SayCheckFinding(found, subject, file);
    return said == found ? u"%1已经损坏（%2）。"_s.arg(subject, found) : said;
}

} // namespace

QString FailedCheckText(const QString& file, const QString& found)
{
    return u"备份文件 %1 检查时发现错误：%2该备份不可用，请重新备份数据！"_s.arg(
        QDir::toNativeSeparators(file), SaidDamage(found, u"备份"_s, file));
}

QString DamagedBooksText(const QString& dataFile, const QString& found, const QString& appDir)
{
    QString restore = u"请用“数据恢复”恢复最近一次完好的备份。"_s;
    const QFileInfo startCopy(StartCopyPath(appDir));
    if (startCopy.isFile())
        restore = u"请用“数据恢复”恢复最近一次完好的备份：%1（%2 备份）。"_s.arg(
            QDir::toNativeSeparators(startCopy.absoluteFilePath()),
            startCopy.lastModified().toString(u"yyyy-MM-dd HH:mm"_s));
    const QString what = SaidDamage(found, u"数据文件 %1 "_s.arg(QDir::toNativeSeparators(dataFile)), dataFile);
    return u"%1为免账目出错，这次运行不再保存任何修改，也不再备份。%2"_s.arg(what, restore);
}

void NoteBooksDamaged(const QString& appDir, const QString& text)
{
    const QMutexLocker lock(&stateMutex);
    writeLines(damagedFile(appDir), {QString(text).replace(u'\n', u' ')});
}

bool BooksDamageNoted(const QString& appDir)
{
    const QMutexLocker lock(&stateMutex);
    return !readLines(damagedFile(appDir)).isEmpty();
}

QString BackupFailedText(const QString& cause)
{
    static const QString failed = u"备份失败！"_s;
    return cause.isEmpty() ? failed : failed + u'\n' + cause;
}

void NoteExitBackupRunning(const QString& appDir, bool running)
{
    const QMutexLocker lock(&stateMutex);
    writeLines(exitMark(appDir), running ? QStringList{u"running"_s} : QStringList());
}

bool ExitBackupWasCut(const QString& appDir)
{
    const QMutexLocker lock(&stateMutex);
    return IsSideFile(exitMark(appDir));
}

BackupJob::BackupJob(QObject* parent) : QObject(parent) {}

BackupJob::~BackupJob() { cancelAndWait(); }

void BackupJob::start(const Plan& plan)
{
    cancelAndWait();
    m_cancel = false;
    m_running = true;
    m_thread = std::thread([this, plan] {
        // It starts while the main window is still being drawn and reads the whole file (the copy, the
        // checks): on a busy machine with few cores it must not take the UI thread's turns.
        RunBelowUiThread();
        run(plan);
    });
}

void BackupJob::cancel()
{
    m_cancel = true;
    InterruptChecks(&m_cancel);
}

void BackupJob::cancelAndWait()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
    m_running = false;
}

void BackupJob::run(const Plan& plan)
{
    CopyResult copied = CopyResult::Done;
    QStringList failures;
    // The data file's search indexes, a few lookups each: one that lost its way to its terms answers
    // every search with nothing, and the copy's check below (which mends the copy only) may not run
    // today at all.
    bool indexesLockedOut = false;
    const auto lookAtIndexes = [this, &plan, &indexesLockedOut] {
        const QStringList damaged = DamagedSearchIndexes(plan.source, &indexesLockedOut);
        if (!damaged.isEmpty())
            Q_EMIT searchIndexesDamaged(damaged);
    };
    if (plan.checkIndexes && !server::IsServerAddress(plan.source))
        lookAtIndexes();
    if (plan.copy) {
        int shown = -1;
        QString found;
        CopyOptions options;
        options.pagesPerStep = plan.pagesPerStep;
        options.check = true;
        options.checkFailure = &found;
        options.holdSnapshot = plan.holdSnapshot;
        options.cancel = &m_cancel;
        options.progress = [this, &shown](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent != shown) {
                shown = percent;
                Q_EMIT progress(percent);
            }
        };
        copied = CopyFileOnline(plan.source, startCopy(plan.appDir), options);
        if (copied == CopyResult::Done) {
            const QMutexLocker lock(&stateMutex);
            writeLines(dayFile(plan.appDir), {DateText(plan.today)});
            // The books are copied again: an exit backup cut short in an earlier run is made good.
            QFile::remove(exitMark(plan.appDir));
            // Damage an earlier start recorded is gone (the books were restored since).
            QFile::remove(damagedFile(plan.appDir));
        } else if (!found.isEmpty()) {
            // The copy was not put in place, and the last good start copy stays. The copy holds the
            // data file's pages as they were: the books themselves are damaged. The finding replaces
            // an earlier start's: the operator is told what is found now, once.
            failures.append(DamagedBooksText(plan.source, found, plan.appDir));
            NoteBooksDamaged(plan.appDir, failures.last());
            Q_EMIT booksDamaged(failures.last());
        }
    }
    // The copies renamed in place unchecked (the exit backups, manual backups), oldest first. A copy
    // that is gone (deleted, on a disk no longer there) is forgotten; a stopped check waits on.
    for (const QString& file : UncheckedCopies(plan.appDir)) {
        if (m_cancel)
            break;
        QString found;
        if (QFileInfo(file).isFile()) {
            found = CheckCopy(file, &m_cancel);
            if (found == CheckCancelled())
                break;
        }
        if (!found.isEmpty()) {
            failures.append(FailedCheckText(file, found));
            recordFailure(plan.appDir, failures.last());
        }
        const QMutexLocker lock(&stateMutex);
        QStringList waiting = readLines(uncheckedFile(plan.appDir));
        waiting.removeAll(file);
        writeLines(uncheckedFile(plan.appDir), waiting);
    }
    // Another station's save kept the look at the indexes out past the wait: a lock says nothing of
    // them. Tried again now; still kept out, the next start looks.
    if (indexesLockedOut && !m_cancel)
        lookAtIndexes();
    const bool stopped = m_cancel.load();
    m_running = false;
    Q_EMIT finished(copied, failures, stopped);
}
