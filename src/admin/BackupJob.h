#pragma once
// The copies of the main data file that run beside the operator's work: the start copy (made in the
// background once a day, before the day's work) and the integrity checks of copies, which would keep
// a start or an exit waiting on the size of the books. What they find outlives the run: a small state
// beside the start copy in the app dir says on which day the start copy was made, which copies still
// wait for their check, and which checks failed, so that a failure found after the operator left is
// reported at the next start.

#include "data/Db.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <thread>

// Whether today's start copy is still to be made: there is no start copy, or it was not made today.
bool StartCopyDue(const QString& appDir, const QDate& today);
// A copy renamed in place without its check (the exit backup, a manual backup): the next background
// job checks it.
void NoteUncheckedCopy(const QString& appDir, const QString& file);
QStringList UncheckedCopies(const QString& appDir);
// The failed checks recorded so far, one text each for the operator; they are forgotten once taken.
// The damage a start's check found in the books (DamagedBooksText) comes first; without booksDamage it
// is left out and kept: the start that is about to check the books again says what it finds instead,
// and replaces the record (or removes it, when the books are sound by then).
QStringList TakeFailedChecks(const QString& appDir, bool booksDamage = true);
// The operator's text for a check that failed.
QString FailedCheckText(const QString& file, const QString& found);
// The operator's text for books whose start copy failed its check: the data file is damaged (what the
// check found), nothing is saved any more in this run, and the last good backup (the start copy kept
// in the app dir, which passed its check) is the one to restore.
QString DamagedBooksText(const QString& dataFile, const QString& found, const QString& appDir);
// Damage found in the books by the check of a copy of them (an exit or manual backup, the start copy):
// the next start copies and checks the books again, whatever day its start copy was made, and says what
// it finds then; the text is kept until that check ends (TakeFailedChecks).
void NoteBooksDamaged(const QString& appDir, const QString& text);
bool BooksDamageNoted(const QString& appDir);
// The operator's text for a backup that failed ("备份失败！"), with its cause in the same box when known.
QString BackupFailedText(const QString& cause = {});
// The exit backup runs after the window is gone; a mark beside the start copy says it has begun and is
// taken away when it is in place. A mark found at the next start means it was cut short (a power cut, a
// kill): that start copies the books again, whatever day the start copy was made.
void NoteExitBackupRunning(const QString& appDir, bool running);
bool ExitBackupWasCut(const QString& appDir);

class BackupJob : public QObject {
    Q_OBJECT

public:
    struct Plan {
        QString source;            // the main data file, or the server's address
        QString appDir;            // where the start copy and the state live
        QDate today;
        bool copy = true;          // make the start copy (else only the waiting checks)
        bool holdSnapshot = true;  // WAL mode (see CopyOptions)
        int pagesPerStep = 2048;
        bool checkIndexes = true;  // try the data file's search indexes first (DamagedSearchIndexes)
    };

    explicit BackupJob(QObject* parent = nullptr);
    ~BackupJob() override; // stops the work and waits for it

    // Runs the plan on a thread of its own; a job already running is stopped first.
    void start(const Plan& plan);
    bool running() const { return m_running.load(); }
    // Stops the copy or check at its next step and waits; a cancelled copy leaves nothing behind and
    // a cancelled check stays waiting for the next job.
    void cancelAndWait();
    // Asks the work to stop without waiting for it (the exit: the window goes at once, the thread is
    // joined when the job is destroyed).
    void cancel();

Q_SIGNALS:
    // Whole percent of the copy, emitted when it changes (queued to the receiver's thread).
    void progress(int percent);
    // The copy's result (Done also when no copy was planned), the failed checks' texts, and whether the
    // job was stopped before its end.
    void finished(CopyResult copied, const QStringList& failedChecks, bool cancelled);
    // The books' copy failed its check: the data file itself is damaged (DamagedBooksText, which is
    // also among the failed checks). Emitted before finished.
    void booksDamaged(const QString& text);
    // Search indexes of the data file that do not find their rows (substring::DamagedIndexes), found as
    // the job began; the books are to make them afresh. Emitted before finished.
    void searchIndexesDamaged(const QStringList& indexes);

private:
    void run(const Plan& plan);

    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};
