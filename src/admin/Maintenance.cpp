#include "admin/Maintenance.h"

#include "admin/BackupJob.h"
#include "admin/TableBrowser.h"
#include "common/Helpers.h"
#include "data/Backup.h"
#include "data/DbError.h"
#include "data/OwnSchema.h"
#include "data/Schema.h"
#include "data/StationLock.h"
#include "data/ServerDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The data file, or a file SQLite keeps beside it: replacing one of them under the open connections
// would destroy the books.
bool IsDataFileOrJournal(const QString& path, const QString& dataFile)
{
    const QString p = QFileInfo(path).canonicalFilePath().isEmpty() ? Clean(path) : QFileInfo(path).canonicalFilePath();
    const QString d = QFileInfo(dataFile).canonicalFilePath().isEmpty() ? Clean(dataFile)
                                                                         : QFileInfo(dataFile).canonicalFilePath();
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        if (p == d + suffix)
            return true;
    return false;
}

bool Rename(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

const QString& OpenElsewhere()
{
    static const QString text = u"数据文件正在被其他站点或程序使用：请先在其他站点退出本系统，再试一次。"_s;
    return text;
}

// Closes the connections for a file replacement and takes the stations lock exclusively; the file may
// be replaced while the returned lock is held. Nothing when another station (or another program) has the
// books open: it holds the lock shared, in either journal mode, and its later writes would go to the
// replaced file and be lost. A WAL log still beside the file after the close says the same of a program
// that takes no lock.
std::unique_ptr<SideFileLock> CloseForReplacement(const QString& dataFile)
{
    CloseDataConnections();
    auto alone = std::make_unique<SideFileLock>(StationsLockPath(dataFile));
    if (!alone->lock(SideFileLock::Mode::Exclusive) || QFileInfo::exists(dataFile + u"-wal"_s))
        return nullptr;
    return alone;
}

// A rollback journal that SQLite would play into its file at the next open: its header is there.
bool IsHotJournal(const QString& journal)
{
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile f(journal);
    return f.open(QIODevice::ReadOnly) && f.read(magic.size()) == magic;
}

// Whether a process holds one of SQLite's locks on the file now (the bytes it locks past the first
// gigabyte): a save in progress by a program that takes no stations lock.
bool LockedBySqlite(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;
    probe.l_len = 2 + 510;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// With the stations lock held exclusively and the program's connections closed, before the books being
// replaced are kept: a journal a station killed inside a save left beside them is rolled back into
// them, as their next open would, so that the kept copy holds what was committed and nothing of the
// journal stays beside the file put in their place. The journal is tried on a copy of the books first,
// which must then pass the check of a file coming in: one that belongs to another file (it would cut
// the books to that file's size and write its pages into them) is refused, and the books stay as they
// are. Empty when the books are settled; otherwise why not, for the operator.
QString SettleBooks(const QString& dataFile)
{
    const QString journal = dataFile + u"-journal"_s;
    const QFileInfo j(journal);
    if (!j.exists() && !j.isSymLink())
        return {};
    if (!j.isFile() || j.isSymLink())
        return u"数据文件旁边的“%1”不是日志文件：请移走它，再试一次。"_s.arg(Shown(journal));
    if (!IsHotJournal(journal))
        return {};
    if (LockedBySqlite(dataFile))
        return OpenElsewhere();
    const QString trial = RolledBackBooksPath(dataFile);
    const auto refused = [&trial](const QString& why) {
        ClearStagedFile(trial);
        return why;
    };
    if (const QString blocked = ClearStagedFile(trial); !blocked.isEmpty())
        return u"无法清除数据文件旁边的“%1”：请移走它，再试一次。"_s.arg(Shown(blocked));
    if (!QFile::copy(dataFile, trial) || !QFile::copy(journal, trial + u"-journal"_s))
        return refused(u"无法在数据文件旁边写入“%1”（磁盘已满，或文件夹不能写入）。"_s.arg(Shown(trial)));
    QString found = RollBackHotJournal(trial);
    if (found.isEmpty())
        found = CheckDataFile(trial);
    if (!found.isEmpty())
        return refused(u"数据文件旁边的日志文件“%1”不能还原到数据文件里，它可能属于另一个文件：数据没有改变。请移走这个日志文件，"
                       u"再试一次。（%2）"_s.arg(Shown(journal), found));
    ClearStagedFile(trial);
    if (const QString failed = RollBackHotJournal(dataFile); !failed.isEmpty() || IsHotJournal(journal))
        return u"无法还原数据文件旁边的日志文件“%1”：%2"_s.arg(Shown(journal), failed);
    return {};
}

// Before the rename: nothing of the replaced books' journals may stay beside the file put in their
// place, where its next open would play it. What is left now holds nothing (SettleBooks, the WAL log
// checkpointed by the last close): it goes. Empty when the way is clear.
QString ClearReplacedJournals(const QString& dataFile)
{
    if (QFileInfo(dataFile + u"-wal"_s).size() > 0 || IsHotJournal(dataFile + u"-journal"_s))
        return OpenElsewhere();
    for (const QString& suffix : JournalSuffixes()) {
        const QFileInfo side(dataFile + suffix);
        if ((side.exists() || side.isSymLink()) && !QFile::remove(side.filePath()))
            return u"无法删除数据文件旁边的“%1”：请移走它，再试一次。"_s.arg(Shown(side.filePath()));
    }
    return {};
}

// The change count of a data file (数据变更.次数); invalid when it cannot be read.
QVariant ChangeCountOf(const QString& file)
{
    return ReadOnlyScalar(file, u"SELECT 次数 FROM 数据变更 ORDER BY id LIMIT 1"_s);
}

} // namespace

CopyResult BackupDataTo(Db& db, const QString& target, const QString& appDir, const CopyProgressFn& progress,
                        QString* damage)
{
    if (damage)
        damage->clear();
    if ((!db.onServer() && IsDataFileOrJournal(target, db.settings().path)) || db.inTransaction())
        return CopyResult::Failed;
    CopyOptions options;
    options.holdSnapshot = !db.settings().shared;
    options.progress = progress;
    // Checked before its name replaces the earlier backup: a copy of damaged books must not take the
    // place of a good one.
    QString found;
    options.check = true;
    options.checkFailure = &found;
    const CopyResult copied = CopyFileOnline(db.settings().location(), target, options);
    if (damage)
        *damage = found;
    // Checked again in the background of the next start: a copy can be damaged on its disk later.
    if (copied == CopyResult::Done)
        NoteUncheckedCopy(appDir, target);
    return copied;
}

namespace {

// The books on a server are replaced by a dump's in one transaction, after a dump of the books being
// replaced is kept where the backups are.
RestoreOutcome RestoreServer(const QString& file, const QString& appDir, const QDateTime& now)
{
    RestoreOutcome outcome;
    const QString address = MainDb().settings().server;
    // The tools' words (pg_restore's) follow the operator's, as in the refusals of a data file.
    outcome.problem = SayCheckFinding(server::CheckDump(file), u"所选文件"_s);
    if (!outcome.problem.isEmpty())
        return outcome;
    const QString kept = BackupFolder(MainDb(), appDir) + u'/' + now.toString(u"yyyyMMdd_HHmmss"_s)
        + u"_qvrl_restore.bak"_s;
    if (MainDb().inTransaction() || CopyFileOnline(address, kept) != CopyResult::Done) {
        outcome.problem = u"现有的数据没能先备份到备份文件夹，没有恢复。（copy of the current books）"_s;
        return outcome;
    }
    // The program's own connections go first: they must not hold the tables being replaced.
    CloseDataConnections();
    // The dump goes in in one transaction: a failure leaves the books as they were.
    if (const QString failed = server::Restore(address, file); !failed.isEmpty())
        outcome.problem = failed.front().unicode() >= 0x2e80
            ? failed
            : u"服务器没能恢复所选文件，现有的数据没有改变。（%1）"_s.arg(failed.split(u'\n', Qt::SkipEmptyParts).mid(0, 3).join(u"; "_s));
    outcome.done = outcome.problem.isEmpty();
    if (outcome.done)
        outcome.keptAs = kept;
    return outcome;
}

} // namespace

QString RestoreCopyPath(const QString& dataFile) { return dataFile + u".restore"_s; }

QString RolledBackBooksPath(const QString& dataFile) { return dataFile + u".rollback"_s; }

RestoreOutcome RestoreDataFile(const QString& file, const QString& appDir, const QDateTime& now)
{
    RestoreOutcome outcome;
    const ConnectionSettings settings = MainDb().settings();
    if (settings.isServer())
        return RestoreServer(file, appDir, now);
    const QString dataFile = settings.path;
    if (IsDataFileOrJournal(file, dataFile)) {
        outcome.problem = u"所选文件是正在使用的数据文件本身（或它的日志），不能用来恢复。"_s;
        return outcome;
    }
    outcome.problem = SayCheckFinding(CheckDataFile(file), u"所选文件"_s, file);
    if (!outcome.problem.isEmpty())
        return outcome;

    // Beside the data file, so that the final rename is one step on one file system.
    const QString staged = RestoreCopyPath(dataFile);
    const auto fail = [&](const QString& why) {
        ClearStagedFile(staged);
        outcome.problem = why;
        return outcome;
    };
    // What a restore cut off left under that name goes first: its hot journal would be played into
    // the copy at its first open.
    if (const QString blocked = ClearStagedFile(staged); !blocked.isEmpty()) {
        outcome.problem = u"恢复用的副本要写入“%1”，但那里有一个文件夹或不能删除的文件：请移走它，再试一次。"_s.arg(Shown(blocked));
        return outcome;
    }
    CopyOptions fromFile;
    if (CopyFileOnline(file, staged, fromFile) != CopyResult::Done)
        return fail(u"无法在数据文件旁边写入恢复用的副本“%1”（磁盘已满，或文件夹不能写入）。"_s.arg(Shown(staged)));
    // The search indexes are not part of integrity_check, and their own check misses some damage: made
    // anew on the copy, so that the books put in place search as they should.
    if (const QString why = RemakeCopyIndexes(staged); !why.isEmpty())
        return fail(u"无法在恢复用的副本里重建搜索索引：%1"_s.arg(why));
    // The books put in place pass the check the chosen file passed.
    if (const QString found = CheckDataFile(staged); !found.isEmpty())
        return fail(SayCheckFinding(found, u"恢复用的副本"_s, staged));

    if (MainDb().inTransaction())
        return fail(u"数据正在保存，请稍后再试。"_s);
    const std::unique_ptr<SideFileLock> alone = CloseForReplacement(dataFile);
    if (!alone)
        return fail(OpenElsewhere());
    if (const QString why = SettleBooks(dataFile); !why.isEmpty())
        return fail(why);
    // The books being replaced are kept, dated, where the backups are (BackupFolder): as they are now
    // that no station can write them. Nothing read them before they were settled: a read on a connection
    // that may write plays a journal beside them, whoever's it is.
    const QString folder = ReadOnlyScalar(dataFile, u"SELECT 备份路径 FROM 基本信息 ORDER BY id LIMIT 1"_s).toString();
    const QString kept = (folder.trimmed().isEmpty() ? appDir : folder) + u'/' + now.toString(u"yyyyMMdd_HHmmss"_s)
        + u"_qvrl_restore.bak"_s;
    CopyOptions keep;
    keep.holdSnapshot = !settings.shared;
    if (CopyFileOnline(dataFile, kept, keep) != CopyResult::Done)
        return fail(u"无法保存现有数据的副本“%1”（磁盘已满，或备份文件夹不能写入）。"_s.arg(Shown(kept)));
    if (const QString why = ClearReplacedJournals(dataFile); !why.isEmpty())
        return fail(why);
    if (!Rename(staged, dataFile))
        return fail(u"无法用恢复用的副本替换数据文件“%1”。"_s.arg(Shown(dataFile)));
    ClearStagedFile(staged);
    outcome.done = true;
    outcome.keptAs = kept;
    outcome.problem.clear();
    return outcome;
}

bool CompactDataFile(const QString& appDir)
{
    // A server compacts in place; nothing is copied or renamed.
    if (MainDb().onServer()) {
        MainDb().exec(u"VACUUM (ANALYZE)"_s);
        try {
            CleanUpPictureRows(MainDb());
        } catch (const DbError&) {
        }
        return true;
    }
    const QString dataFile = MainDb().settings().path;
    const QString temp = QFileInfo(dataFile).absolutePath() + u"/temp.mdb"_s;
    const QString bak = appDir + u"/bak"_s;
    // What an earlier compaction left under these names goes, with the journals beside them.
    for (const QString& old : {temp, bak})
        if (!ClearStagedFile(old).isEmpty())
            return false;
    // Compacted, checked and renamed to temp.mdb only when complete (CopyDataFile): the live file has
    // not been touched yet.
    if (CopyDataFile(MainDb(), temp) != CopyResult::Done)
        return false;
    {
        const std::unique_ptr<SideFileLock> alone = CloseForReplacement(dataFile);
        // The books as committed, then kept; a station that saved after the compacted copy was made
        // (and has gone since) would lose that save: the compaction is given up instead.
        if (!alone || !SettleBooks(dataFile).isEmpty() || !ChangeCountOf(dataFile).isValid()
            || ChangeCountOf(dataFile) != ChangeCountOf(temp)
            || CopyFileOnline(dataFile, bak) != CopyResult::Done || !ClearReplacedJournals(dataFile).isEmpty()
            || !Rename(temp, dataFile)) {
            ClearStagedFile(temp);
            return false;
        }
    }
    try {
        CleanUpPictureRows(MainDb());
    } catch (const DbError&) {
        // The compaction is done; the picture rows are looked at again next time.
    }
    return true;
}

int CleanUpPictureRows(Db& db)
{
    Transaction tx(db);
    std::vector<qint64> present;
    std::vector<qint64> gone;
    {
        QSqlQuery q = db.exec(u"SELECT id, 路径 FROM 图例"_s);
        while (q.next()) {
            const QFileInfo picture(q.value(1).toString());
            if (picture.exists())
                present.push_back(q.value(0).toLongLong());
            else if (!q.value(1).toString().isEmpty() && !QFileInfo(picture.absolutePath()).isDir())
                continue; // its folder is not there (an unmounted share): nothing is known
            else
                gone.push_back(q.value(0).toLongLong());
        }
    }
    for (qint64 id : present)
        db.exec(u"UPDATE 图例 SET flag=1 WHERE id=?"_s, {id});
    for (qint64 id : gone)
        db.exec(u"DELETE FROM 图例 WHERE id=?"_s, {id});
    tx.commit();
    return int(gone.size());
}

void RefreshMnemonicCodes(Db& db, const std::function<void(int rows)>& tableStarts,
                          const std::function<void()>& rowDone)
{
    const QList<QPair<QString, QString>> tables{
        {u"客户"_s, u"姓名"_s}, {u"商品目录"_s, u"商品名称"_s}, {u"库存"_s, u"商品名称"_s}};
    for (const auto& [table, source] : tables) {
        // Names from the schema description only; the values are bound.
        const QString key = schema::FindTable(table)->keyColumn();
        const QString update = u"UPDATE %1 SET 助记码=? WHERE %2=?"_s.arg(table, key);
        std::vector<std::pair<qint64, QString>> rows;
        {
            QSqlQuery q = db.exec(u"SELECT %3, %1 FROM %2"_s.arg(source, table, key));
            while (q.next())
                rows.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
        }
        if (tableStarts)
            tableStarts(int(rows.size()));
        Transaction tx(db);
        for (const auto& [id, name] : rows) {
            db.exec(update, {PinyinInitials(name), id});
            if (rowDone)
                rowDone();
        }
        tx.commit();
    }
}
