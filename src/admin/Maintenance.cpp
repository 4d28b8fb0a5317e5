#include "admin/Maintenance.h"

#include "admin/BackupJob.h"
#include "admin/TableBrowser.h"
#include "common/Helpers.h"
#include "data/Backup.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/StationLock.h"
#include "data/ServerDump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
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

} // namespace

CopyResult BackupDataTo(Db& db, const QString& target, const QString& appDir, const CopyProgressFn& progress)
{
    if ((!db.onServer() && IsDataFileOrJournal(target, db.settings().path)) || db.inTransaction())
        return CopyResult::Failed;
    CopyOptions options;
    options.holdSnapshot = !db.settings().shared;
    options.progress = progress;
    const CopyResult copied = CopyFileOnline(db.settings().location(), target, options);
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
    outcome.problem = server::CheckDump(file);
    if (!outcome.problem.isEmpty())
        return outcome;
    const QString kept = BackupFolder(MainDb(), appDir) + u'/' + now.toString(u"yyyyMMdd_HHmmss"_s)
        + u"_qvrl_restore.bak"_s;
    if (MainDb().inTransaction() || CopyFileOnline(address, kept) != CopyResult::Done) {
        outcome.problem = u"copy of the current books"_s;
        return outcome;
    }
    // The program's own connections go first: they must not hold the tables being replaced.
    CloseDataConnections();
    outcome.problem = server::Restore(address, file);
    outcome.done = outcome.problem.isEmpty();
    if (outcome.done)
        outcome.keptAs = kept;
    return outcome;
}

} // namespace

RestoreOutcome RestoreDataFile(const QString& file, const QString& appDir, const QDateTime& now)
{
    RestoreOutcome outcome;
    const ConnectionSettings settings = MainDb().settings();
    if (settings.isServer())
        return RestoreServer(file, appDir, now);
    const QString dataFile = settings.path;
    if (IsDataFileOrJournal(file, dataFile)) {
        outcome.problem = u"the data file itself"_s;
        return outcome;
    }
    outcome.problem = CheckDataFile(file);
    if (!outcome.problem.isEmpty())
        return outcome;

    // Beside the data file, so that the final rename is one step on one file system.
    const QString staged = dataFile + u".restore"_s;
    const auto fail = [&](const QString& why) {
        QFile::remove(staged);
        outcome.problem = why;
        return outcome;
    };
    CopyOptions fromFile;
    if (CopyFileOnline(file, staged, fromFile) != CopyResult::Done)
        return fail(u"copy beside the data file"_s);
    // The search indexes are not part of integrity_check, and their own check misses some damage: made
    // anew on the copy, so that the books put in place search as they should.
    if (const QString why = RemakeCopyIndexes(staged); !why.isEmpty())
        return fail(u"search index: "_s + why);

    // The books being replaced are kept, dated, where the backups are.
    const QString kept = BackupFolder(MainDb(), appDir) + u'/' + now.toString(u"yyyyMMdd_HHmmss"_s)
        + u"_qvrl_restore.bak"_s;
    CopyOptions keep;
    keep.holdSnapshot = !settings.shared;
    if (MainDb().inTransaction() || CopyFileOnline(dataFile, kept, keep) != CopyResult::Done)
        return fail(u"copy of the current data file"_s);

    const std::unique_ptr<SideFileLock> alone = CloseForReplacement(dataFile);
    if (!alone)
        return fail(u"the data file is open elsewhere"_s);
    if (!Rename(staged, dataFile))
        return fail(u"rename over the data file"_s);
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
    for (const QString& old : {temp, bak})
        if (QFileInfo(old).isFile())
            QFile::remove(old);
    // Compacted, checked and renamed to temp.mdb only when complete (CopyDataFile): the live file has
    // not been touched yet.
    if (CopyDataFile(MainDb(), temp) != CopyResult::Done)
        return false;
    {
        const std::unique_ptr<SideFileLock> alone = CloseForReplacement(dataFile);
        if (!alone || CopyFileOnline(dataFile, bak) != CopyResult::Done || !Rename(temp, dataFile)) {
            QFile::remove(temp);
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
