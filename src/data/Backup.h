#pragma once
// Copies of the main data file that do not hold up the operator: SQLite's online backup on connections
// of their own, in steps of pages, so that a copy can run on a worker thread beside the program's own
// connection (or on the UI thread between repaints of a progress bar), and can be stopped between two
// steps. A copy is written beside its target and renamed over it only when complete, as every copy of
// the data file is (Db.h CopyDataFile).

#include "data/Db.h"

#include <QString>

struct sqlite3;

#include <atomic>
#include <functional>

struct CopyOptions {
    // Pages copied in one step; between two steps other connections read and write as usual.
    int pagesPerStep = 2048;
    // Check the finished copy (CheckCopy) before its name replaces the previous one. A copy that
    // is not checked here is checked later, in the background (see BackupJob).
    bool check = false;
    // Filled with what the check found when the copy failed its check.
    QString* checkFailure = nullptr;
    // Hold the source's snapshot for the whole copy. Right for a file in WAL mode: writers go on and
    // the copy shows the books as they were when it began. Wrong in rollback-journal mode, where the
    // held read lock would keep every writer out for the whole copy; there the copy starts again when
    // another connection writes between two steps.
    bool holdSnapshot = true;
    // After every step, on the copying thread: pages done, pages in all.
    std::function<void(qint64 done, qint64 total)> progress;
    // Set from any thread: the copy stops at the next step (or the check at its next moment) and
    // counts as failed; nothing is left under the target's name or beside it.
    const std::atomic<bool>* cancel = nullptr;
};

// Copies the SQLite file source to target; a server address as source writes a dump of its books
// instead (data/ServerDump.h), with the same guarantees. Owner-only permissions; the copy is in rollback-journal
// mode whatever the source's mode, so it is one self-contained file. Failed (DiskFull when the disk
// was full) leaves the previous target as it was and no side file (CopySideSuffixes).
CopyResult CopyFileOnline(const QString& source, const QString& target, const CopyOptions& options = {});

// CheckOpenFile to the depth of every page and index entry, of a copy on a read-only connection of its own (a server's
// dump: its table of contents), then RepairCopyIndexes. Empty when the copy is sound; otherwise what was found (a file that cannot be
// opened counts as unsound). A cancelled check answers CheckCancelled().
QString CheckCopy(const QString& file, const std::atomic<bool>* cancel = nullptr);
const QString& CheckCancelled();
// Stops at once the checks running under this cancel flag (set it first). The engine's check of a file
// is one long step that its progress handler does not see into; an interrupt reaches it.
void InterruptChecks(const std::atomic<bool>* cancel);
// The own check of a data file's search indexes, which quick_check and integrity_check do not look
// into, and a failing index made afresh from its table (substring::RepairIndexes), in one transaction
// on a connection of its own: the one thing a check writes into a copy, and only what its tables
// already say. Empty when the indexes are sound now; otherwise what could not be done (CheckCancelled()
// when cancelled; the file is then as it was).
QString RepairCopyIndexes(const QString& file, const std::atomic<bool>* cancel = nullptr);
// The same for a copy that comes from elsewhere and is about to become the books: its indexes are
// made anew rather than checked (substring::RemakeIndexes).
QString RemakeCopyIndexes(const QString& file);

// How far a check reads a file's pages: its schema's pages only (quick_check of sqlite_schema, the
// start's check of the books), every page (quick_check) or every page and index entry (integrity_check).
enum class CheckDepth { Schema, Pages, Everything };

// What a check found: a refusal for the operator, naming what the file holds that the program does not
// make or cannot read; or damage, in the engine's words. Both empty when the file passed.
struct FileCheck {
    QString refusal;
    QString damage;
    // Search indexes too damaged to answer a search (substring::Usable); not a failure of the file.
    QStringList brokenIndexes;
    bool passed() const { return refusal.isEmpty() && damage.isEmpty(); }
    QString text() const { return refusal.isEmpty() ? damage : refusal; }
};

// Opens a data file read-only for a check, without writing beside it: a file in WAL mode without its
// log beside it is read as it stands (SQLite would make the log and its index beside it, and cannot in
// a folder that may not be written). A file with a log or a journal beside it is read with them, which
// hold committed pages. nullptr and *error when it cannot be opened. Close with sqlite3_close_v2.
sqlite3* OpenForCheck(const QString& path, QString* error);
// The URI that reads such a file as it stands (immutable), for a read-only connection of another kind;
// empty when the path itself serves.
QString AsItStandsUri(const QString& path);

// The one check of a data file that comes in (the start's, a restore's, an upload's, a backup's), on a
// connection from OpenForCheck that nothing else has read through: the definitions first, reading
// sqlite_schema's text only (ForeignSchemaObjects), then every table of the kind, then the pages to
// the depth asked (which evaluates the now known definitions), then whether every search index answers
// (those that do not are listed, for the taker to make afresh). The connection gets the program's
// letter-case rule and tokenizer on the way.
FileCheck CheckOpenFile(sqlite3* handle, schema::DbFile kind, const QString& shown, CheckDepth depth,
                        const std::atomic<bool>* cancel = nullptr);

// Whether file is a sound data file of the kind: SQLite's header, then CheckOpenFile to the depth of
// integrity_check (the full one: the file is about to become the books). Empty when it is; otherwise what is
// wrong. Read-only: nothing is written into the file, except that a save cut short (a hot journal beside
// it) is rolled back first, as SQLite does at any connection that may write (RollBackHotJournal).
QString CheckDataFile(const QString& file, schema::DbFile kind = schema::DbFile::Main);

// The search indexes of a data file that do not answer or do not find their rows
// (substring::DamagedIndexes), tried on a read-only connection of its own, which waits for another
// connection's write as the program's own do. Empty also when the file cannot be read here, and when
// another station's save kept the look out past the wait (*locked then says so: a lock is no damage,
// and the look is worth trying again later).
QStringList DamagedSearchIndexes(const QString& file, bool* locked = nullptr);

// The change count of the books (数据变更.次数, counted by triggers on every table, on every
// connection of every station); 0 when the file has no count.
qint64 ChangeCount(Db& db);

// For tests: called on the copying thread before every step of every copy, so that a test can hold a
// copy half way or act between its steps. Empty = none.
void SetCopyStepHook(std::function<void()> hook);
// For tests: called on the checking thread as every check of a copy begins, holding what the check's
// statement holds, so that a test can make a check as slow as a big file's. Empty = none.
void SetCheckHook(std::function<void()> hook);

// What a check of file found (CheckDataFile, CheckCopy), said to the operator (subject: "所选文件"…):
// in Chinese what is damaged (an index or a table by name, as far as the file's schema can be read;
// the pages of the file; its free-page record), or that it is no data file or another station is
// saving, with the engine's words after it. A finding the program already says in Chinese (a
// refusal, missing tables) is given as it is.
QString SayCheckFinding(const QString& found, const QString& subject, const QString& file = {});

// SQLite's files beside a data file: the rollback journal, the WAL log and its index.
const QStringList& JournalSuffixes();
// Clears a name the program stages a file under before it writes it: whatever an earlier try left
// there (the file, SQLite's journals beside it, a copy's side files) goes, so that nothing of it, least
// of all a hot journal, is taken into the new file. Empty when done; otherwise the name that could not
// be cleared (a folder, a file in a folder that cannot be written).
QString ClearStagedFile(const QString& path);

// Removes the side file of a copy and SQLite's journals beside it, as far as they are files.
void RemoveCopySideFiles(const QString& target);
// Gives up a copy of target: its side files are removed; answers result (how the copy failed).
CopyResult DropCopy(const QString& target, CopyResult result = CopyResult::Failed);
// Makes the empty side file a copy of target is written into ("<target>.new"), owner-only before any
// data goes into it, after removing a leftover of an interrupted copy; false when it cannot be made.
bool StartCopyFile(const QString& target);
// Puts a finished copy (the side file "<target>.new") in place: readable and writable by its owner only,
// its bytes on the disk before its name replaces the previous copy's, and the folder's entry after the
// rename, so that after a power cut there is the old copy or the new one, never a hole. SQLite's
// journals beside the previous copy go before the rename: they would be played into the new one. A copy that
// cannot be put in place leaves no side file; DiskFull when the disk was full.
CopyResult PlaceCopy(const QString& target);
// Finishes a copy written into its side file: checked first when the options ask for it (CheckCopy,
// which knows a server's dump), then put in place (PlaceCopy).
CopyResult FinishCopy(const QString& target, const CopyOptions& options);
// Flushes a file's bytes, or a folder's entries, to the disk.
bool SyncToDisk(const QString& path, bool folder);
