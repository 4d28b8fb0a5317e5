#pragma once
// The maintenance of the main data file: the manual backup, the restore from a backup, the compaction
// with its picture clean-up, and the refresh of the mnemonic codes. Each either does all of its work
// or leaves the data file as it was; the windows ask and tell (MaintenanceUi).

#include "admin/ShellService.h"
#include "data/Db.h"

#include <QDateTime>
#include <QString>

#include <functional>

// The manual backup: the main data file copied online to target, replacing a file of that name; the
// copy is written beside it and renamed in when complete, so the previous file of that name survives a
// failure. The data file itself (or a journal of it) is refused as a target (Failed). The copy is
// checked (CheckCopy) before it is renamed in: one that fails is not, Failed is answered and *damage
// (when given) says what the check found. A second check runs in the background of the next start.
CopyResult BackupDataTo(Db& db, const QString& target, const QString& appDir, const CopyProgressFn& progress = {},
                        QString* damage = nullptr);

struct RestoreOutcome {
    bool done = false;
    QString keptAs;  // the replaced data file, kept as a dated copy in the backup folder
    QString problem; // why nothing was changed, in Chinese for the operator (under the window's own line)
};

// The restore: file must open as SQLite, pass integrity_check and hold every table of the main data
// file; otherwise nothing changes. A good file is copied beside the data file under a name of its own
// (RestoreCopyPath, cleared of what a cut-off restore left there first), its search indexes are made
// anew there, and the copy must pass the same check. Then the connections are closed and the stations
// lock is taken: a save another station was killed inside is rolled back into the current books (a
// journal that is not theirs is refused), the books are kept as a dated copy in the backup folder, no
// journal of theirs is left beside the file, the copy is renamed over it, and the connections open again
// on their next use. Whoever runs background copies of the data file stops them first. On a server, file
// must be a dump of the books (pg_dump's custom format, as the backups there are); the current books are
// kept as a dump, and the dump's replace them in one transaction.
RestoreOutcome RestoreDataFile(const QString& file, const QString& appDir, const QDateTime& now);

// Where a restore stages its copy beside the data file, and where a journal found beside the books is
// tried before it is rolled back into them. Only a restore or a compaction writes there; what a cut-off
// one left is cleared before the name is written again, and by the next start (RemoveCopyLeftovers).
QString RestoreCopyPath(const QString& dataFile);
QString RolledBackBooksPath(const QString& dataFile);

// The compaction: the data file compacted (VACUUM INTO) into temp.mdb beside it, that copy checked,
// the connections closed, a save another station was killed inside rolled back as the restore does,
// the current file kept as appDir/bak and the compacted one renamed over it, unless another station
// saved after the compacted copy was made; then the picture clean-up. False when the compaction failed: the data file is then as it was. On a
// server: VACUUM (ANALYZE) in place, then the picture clean-up.
bool CompactDataFile(const QString& appDir);

// The picture rows (图例): flag 1 when the picture file is there, 0 when it is gone, and the gone ones
// deleted. A row whose folder is missing is left alone: an unmounted share is not a deleted picture.
// One transaction; the number of rows deleted.
int CleanUpPictureRows(Db& db);

// The mnemonic codes (助记码 = PinyinInitials) of 客户 from 姓名, of 商品目录 and 库存 from 商品名称,
// in that order; one transaction per table. tableStarts gets the table's row count before its rows,
// rowDone is called after every row.
void RefreshMnemonicCodes(Db& db, const std::function<void(int rows)>& tableStarts,
                          const std::function<void()>& rowDone);
