// The maintenance of the data file: the manual backup, the restore that refuses unfit files and keeps
// what it replaces, the compaction that never loses the data file, the picture clean-up and the
// mnemonic codes.

#include "IndexCheck.h"
#include "TestAppDir.h"
#include "SecondProcess.h"
#include "TestRegistry.h"
#include "WatchedFile.h"

#include "admin/BackupJob.h"
#include "admin/Maintenance.h"
#include "admin/TableBrowser.h"
#include "data/Backup.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime Now(QDate(2005, 3, 17), QTime(9, 30, 0));

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Digest(const QString& path) { return QCryptographicHash::hash(Bytes(path), QCryptographicHash::Sha256); }

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Column(const QString& file, const QString& sql)
{
    const QString name = u"read-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next())
                    values << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

QStringList Customers(Db& db)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 网名 FROM 客户 ORDER BY 网名"_s);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void AddCustomer(Db& db, const QString& netName, const QString& name = {})
{
    db.exec(u"INSERT INTO 客户 (网名, 姓名) VALUES (?, ?)"_s, {netName, name});
}

// Notes enough to fill pages: a commit of them writes many pages of the file.
void AddNotes(Db& db, const QString& subject, int count)
{
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            u"INSERT INTO 记事本 (主题, 内容) SELECT ? || i, hex(zeroblob(300)) FROM n"_s,
            {count, subject});
}

// The books of a data file as the next start finds them: the program's own check of a file that comes
// in, then the net names.
QString CheckedCustomers(const QString& file)
{
    if (const QString found = CheckDataFile(file); !found.isEmpty())
        return u"check: "_s + found;
    return Column(file, u"SELECT 网名 FROM 客户 ORDER BY 网名"_s).join(u',');
}

// Where a second station is told (QUORVEL_STATION) which file to open, and in which journal mode.
QString StationValue(const ConnectionSettings& settings)
{
    return (settings.shared ? u"shared:"_s : u"local:"_s) + settings.path;
}

ConnectionSettings StationSettings(const QString& value)
{
    return {value.section(u':', 1), value.startsWith(u"shared:"_s)};
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void manualBackup()
    {
        TestAppDir dir;
        QTemporaryDir out;
        AddCustomer(dir.db(), u"wang"_s);
        const QString target = out.filePath(u"db.mdb"_s);
        WriteFile(target, "an older file of that name");
        QCOMPARE(BackupDataTo(dir.db(), target, dir.path()), CopyResult::Done);
        QCOMPARE(Column(target, u"SELECT 网名 FROM 客户"_s), QStringList{u"wang"_s});
        QCOMPARE(UncheckedCopies(dir.path()), QStringList{QDir::cleanPath(target)});

        // The data file is never its own backup.
        const QByteArray before = Digest(dir.file(u"db17.mdb"_s));
        QCOMPARE(BackupDataTo(dir.db(), dir.file(u"db17.mdb"_s), dir.path()), CopyResult::Failed);
        QCOMPARE(BackupDataTo(dir.db(), dir.file(u"db17.mdb-wal"_s), dir.path()), CopyResult::Failed);
        QCOMPARE(Digest(dir.file(u"db17.mdb"_s)), before);
        QCOMPARE(Customers(dir.db()), QStringList{u"wang"_s});
    }

    void restoreRefusesUnfitFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << u"text"_s;
        QTest::newRow("SQLite file of other tables") << u"foreign"_s;
        QTest::newRow("truncated copy") << u"truncated"_s;
        QTest::newRow("the data file itself") << u"self"_s;
        // The books' own copy, carrying a trigger that would run the operator's next save for good.
        QTest::newRow("copy with a trigger of its own") << u"trigger"_s;
    }

    void restoreRefusesUnfitFiles()
    {
        QFETCH(QString, kind);
        TestAppDir dir;
        QTemporaryDir out;
        AddCustomer(dir.db(), u"wang"_s);
        QString file = out.filePath(u"db.mdb"_s);
        if (kind == u"text"_s) {
            WriteFile(file, "姓名,网名\nwang,wang\n");
        } else if (kind == u"foreign"_s) {
            const QString name = u"foreign"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(u"CREATE TABLE other (a TEXT)"_s));
                QVERIFY(q.exec(u"INSERT INTO other VALUES ('x')"_s));
            }
            QSqlDatabase::removeDatabase(name);
        } else if (kind == u"truncated"_s) {
            QCOMPARE(BackupDataTo(dir.db(), file, dir.path()), CopyResult::Done);
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(f.size() * 2 / 3));
        } else if (kind == u"trigger"_s) {
            QCOMPARE(BackupDataTo(dir.db(), file, dir.path()), CopyResult::Done);
            const QString name = u"foreign"_s;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(u"CREATE TRIGGER tr_runaway AFTER UPDATE ON 数据变更 BEGIN SELECT max(x) FROM (WITH RECURSIVE "
                               "c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 20000000000) SELECT x FROM c); END"_s));
            }
            QSqlDatabase::removeDatabase(name);
        } else {
            file = dir.file(u"db17.mdb"_s);
        }
        const QByteArray before = Digest(dir.file(u"db17.mdb"_s));
        const RestoreOutcome outcome = RestoreDataFile(file, dir.path(), Now);
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.problem.isEmpty());
        if (kind == u"trigger"_s)
            QCOMPARE(outcome.problem, u"数据文件含有本系统不建立的触发器“tr_runaway”。"_s);
        QCOMPARE(Digest(dir.file(u"db17.mdb"_s)), before);
        QCOMPARE(Customers(dir.db()), QStringList{u"wang"_s});
        QCOMPARE(QDir(dir.path()).entryList({u"*restore*"_s}, QDir::Files), QStringList());
    }

    void goodRestoreReplacesTheDataAndKeepsTheOld()
    {
        TestAppDir dir;
        QTemporaryDir out;
        AddCustomer(dir.db(), u"before"_s);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);
        AddCustomer(dir.db(), u"after"_s);

        const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY2(outcome.done, qPrintable(outcome.problem));
        QCOMPARE(outcome.keptAs, dir.file(u"20050317_093000_qvrl_restore.bak"_s));
        QCOMPARE(Customers(dir.db()), QStringList{u"before"_s}); // the connection opens again on the restored file
        QCOMPARE(Column(outcome.keptAs, u"SELECT 网名 FROM 客户 ORDER BY 网名"_s), (QStringList{u"after"_s, u"before"_s}));
        QCOMPARE(QDir(dir.path()).entryList({u"db17.mdb.restore*"_s}, QDir::Files), QStringList());
        // The restored books are written to as usual.
        AddCustomer(dir.db(), u"later"_s);
        QCOMPARE(Customers(dir.db()), (QStringList{u"before"_s, u"later"_s}));
    }

    // A backup whose search index lost a page: the restored books get the index made afresh, so the
    // searches find what is in them.
    void restoreRebuildsADamagedIndex()
    {
        TestAppDir dir;
        QTemporaryDir out;
        for (const QString& name : {u"wang"_s, u"wangfang"_s, u"li"_s})
            AddCustomer(dir.db(), name);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);
        QCOMPARE(indextest::DamageIndex(backup, u"客户_fts"_s), QString());
        QVERIFY(!indextest::IndexProblem(backup).isEmpty());

        const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY2(outcome.done, qPrintable(outcome.problem));
        QCOMPARE(indextest::IndexProblem(dir.file(u"db17.mdb"_s)), QString());
        QCOMPARE(dir.db().scalar(u"SELECT group_concat(网名) FROM 客户 WHERE rowid IN "
                                 u"(SELECT rowid FROM 客户_fts WHERE 客户_fts MATCH ?)"_s,
                                 {substring::MatchQuery(u"wang"_s)})
                     .toString(),
                 u"wang,wangfang"_s);
    }

    // Backups whose search index got a few random bytes (a failing disk): each is restored, and its
    // searches find what its table holds, whether the bytes hit the index's leaves, its structure
    // record, or a place the index's own check does not look at.
    void restoreOfRandomlyDamagedIndexes()
    {
        TestAppDir dir;
        QTemporaryDir out;
        {
            Transaction tx(dir.db());
            for (int i = 0; i < 400; ++i)
                AddCustomer(dir.db(), u"wang%1li%2"_s.arg(i).arg(i * 7919 % 1000), i % 4 ? u"王五"_s : u"李四"_s);
            tx.commit();
        }
        const QString sound = out.filePath(u"sound.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), sound, dir.path()), CopyResult::Done);
        const QStringList blocks = Column(sound, u"SELECT id || ' ' || length(block) FROM 客户_fts_data"_s);
        int unopenable = 0, unseen = 0;
        for (int seed = 1; seed <= 30; ++seed) {
            const QString backup = out.filePath(u"db%1.mdb"_s.arg(seed));
            QVERIFY(QFile::copy(sound, backup));
            QRandomGenerator random(seed);
            QStringList damage;
            for (int b = 1 + random.bounded(6); b > 0; --b) {
                const QStringList block = blocks.at(random.bounded(blocks.size())).split(u' ');
                const int at = 1 + random.bounded(block.at(1).toInt());
                damage << u"UPDATE 客户_fts_data SET block = substr(block, 1, %1) || x'%2' || substr(block, %3) WHERE id = %4"_s
                              .arg(at - 1).arg(int(random.bounded(256)), 2, 16, QChar(u'0')).arg(at + 1).arg(block.at(0));
            }
            QCOMPARE(indextest::RunOn(backup, damage, false), QString());
            const QString found = indextest::IndexProblem(backup);
            unopenable += found.contains(u"vtable constructor"_s);
            unseen += found.isEmpty();

            const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
            QVERIFY2(outcome.done, qPrintable(u"seed %1: %2"_s.arg(seed).arg(outcome.problem)));
            QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 客户 WHERE rowid IN (SELECT rowid FROM 客户_fts WHERE 客户_fts MATCH ?)"_s,
                                     {substring::MatchQuery(u"李四"_s)}).toInt(),
                     100);
            QCOMPARE(indextest::IndexProblem(dir.file(u"db17.mdb"_s)), QString());
        }
        // The seeds reach each kind of damage.
        QVERIFY2(unopenable > 0 && unseen > 0, qPrintable(u"%1 unopenable, %2 unseen by the check"_s.arg(unopenable).arg(unseen)));
    }

    void restoreWhileTheTableBrowserReads()
    {
        // The table browser's read-only connection holds the data file's journal open; the restore
        // closes it with the program's own connections instead of refusing.
        TestAppDir dir;
        QTemporaryDir out;
        AddCustomer(dir.db(), u"before"_s);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);
        AddCustomer(dir.db(), u"after"_s);
        delete admin::RunFreeQuery(dir.db().settings().path, u"SELECT 网名 FROM 客户"_s, nullptr);

        const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY2(outcome.done, qPrintable(outcome.problem));
        QCOMPARE(Customers(dir.db()), QStringList{u"before"_s});
    }

    // A restore killed inside its last step (the commit of the copy's search indexes) leaves its copy
    // and a hot journal of it under the staged name. The next restore, of another backup, takes
    // nothing of them in: the books in place pass the program's own check and are that backup's.
    void restoreCutOffLeavesNothingForTheNext_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("shared path (rollback journal)") << true;
        QTest::newRow("local (WAL)") << false;
    }

    void restoreCutOffLeavesNothingForTheNext()
    {
        QFETCH(bool, shared);
        TestAppDir dir;
        QTemporaryDir out;
        ConnectionSettings settings = dir.db().settings();
        settings.shared = shared;
        SetDataConnections(settings, dir.ref().settings());
        // The one cut off is the bigger: its journal, played into the smaller copy, would reach past it.
        AddCustomer(dir.db(), u"bigger"_s);
        AddNotes(dir.db(), u"note "_s, 3000);
        const QString bigger = out.filePath(u"bigger.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), bigger, dir.path()), CopyResult::Done);
        dir.db().exec(u"DELETE FROM 记事本"_s);
        dir.db().exec(u"UPDATE 客户 SET 网名 = 'smaller'"_s);
        const QString smaller = out.filePath(u"smaller.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), smaller, dir.path()), CopyResult::Done);

        QProcess restorer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_STATION"_s, StationValue(settings));
        env.insert(u"QUORVEL_RESTORE_FROM"_s, bigger);
        restorer.setProcessEnvironment(env);
        restorer.setProcessChannelMode(QProcess::ForwardedChannels);
        restorer.start(QCoreApplication::applicationFilePath(), {u"maintenance"_s, u"restoreKilledInItsLastStep"_s});
        QVERIFY(restorer.waitForFinished(120000));
        QCOMPARE(restorer.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(settings.path + u".restore-journal"_s).size() > 0);

        const RestoreOutcome outcome = RestoreDataFile(smaller, dir.path(), Now);
        QVERIFY2(outcome.done, qPrintable(outcome.problem));
        CloseDataConnections();
        QCOMPARE(CheckedCustomers(settings.path), u"smaller"_s);
        QCOMPARE(Column(settings.path, u"SELECT count(*) FROM 记事本"_s), QStringList{u"0"_s});
        QCOMPARE(QDir(dir.path()).entryList({u"db17.mdb.restore*"_s}, QDir::Files), QStringList());
        // The next start's copy of the books passes its check.
        CopyOptions checked;
        checked.check = true;
        QCOMPARE(CopyFileOnline(settings.path, out.filePath(u"start.bak"_s), checked), CopyResult::Done);
    }

    // The restorer of restoreCutOffLeavesNothingForTheNext: restores a backup and is killed at the first
    // page its last step writes into the copy beside the data file.
    void restoreKilledInItsLastStep()
    {
        const QString from = qEnvironmentVariable("QUORVEL_RESTORE_FROM");
        if (from.isEmpty())
            QSKIP("started by restoreCutOffLeavesNothingForTheNext only");
        const ConnectionSettings settings = StationSettings(qEnvironmentVariable("QUORVEL_STATION"));
        const QString appDir = QFileInfo(settings.path).absolutePath();
        SetDataConnections(settings, {appDir + u"/zip"_s, false});
        const WatchedFile killed(settings.path + u".restore"_s, WatchedFile::Moment::FirstWrite, [] { std::raise(SIGKILL); });
        const RestoreOutcome outcome = RestoreDataFile(from, appDir, Now);
        QFAIL(qPrintable(u"the restore was not cut off: "_s + outcome.problem));
    }

    // Another station is killed inside a save while the books are being restored or compacted, after
    // they were read for their kept copy: its journal holds pages of the books being replaced. None of
    // it reaches the books put in place; the kept copy holds what that station had saved, and not its
    // cut save.
    void stationKilledInsideASaveDuringTheReplacement_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore, shared path (rollback journal)") << true << true;
        QTest::newRow("restore, local (WAL)") << false << true;
        QTest::newRow("compaction, shared path (rollback journal)") << true << false;
        QTest::newRow("compaction, local (WAL)") << false << false;
    }

    void stationKilledInsideASaveDuringTheReplacement()
    {
        QFETCH(bool, shared);
        QFETCH(bool, restore);
        TestAppDir dir;
        QTemporaryDir out;
        ConnectionSettings settings = dir.db().settings();
        settings.shared = shared;
        SetDataConnections(settings, dir.ref().settings());
        AddCustomer(dir.db(), u"before"_s);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);

        QProcess station;
        const QString said = StartSecondProcess(station, u"QUORVEL_STATION"_s, StationValue(settings),
                                                {u"maintenance"_s, u"dieInsideASave"_s}, u"open"_s);
        QVERIFY2(said.contains(u"open"_s), qPrintable(said));

        // The station dies as this station lets go of the books (the kept copy read, or the program's
        // own connection closed for the rename).
        CloseDataConnections();
        bool killed = false;
        RestoreOutcome outcome;
        bool compacted = false;
        {
            WatchedFile watch(settings.path, WatchedFile::Moment::Close, [&station, &killed] {
                station.write("go\n");
                station.closeWriteChannel();
                killed = station.waitForFinished(120000) && station.exitStatus() == QProcess::CrashExit;
            }, false);
            // The program's connection is opened under the watch, so that its close is seen.
            QCOMPARE(Customers(dir.db()), (QStringList{u"before"_s, u"station saved"_s}));
            watch.arm();
            if (restore)
                outcome = RestoreDataFile(backup, dir.path(), Now);
            else
                compacted = CompactDataFile(dir.path());
            CloseDataConnections();
            QVERIFY(watch.acted());
        }
        QVERIFY(killed);
        const QString kept = restore ? outcome.keptAs : dir.file(u"bak"_s);
        if (!shared && !(restore ? outcome.done : compacted)) {
            // The cut save's log is still beside the books: refused, saying why, the books as they were.
            QVERIFY2(!restore || outcome.problem.contains(u"其他站点"_s), qPrintable(outcome.problem));
            QCOMPARE(CheckedCustomers(settings.path), u"before,station saved"_s);
            return;
        }
        QVERIFY2(restore ? outcome.done : compacted, qPrintable(outcome.problem));
        QVERIFY(!QFileInfo::exists(settings.path + u"-journal"_s));
        QCOMPARE(CheckedCustomers(settings.path), restore ? u"before"_s : u"before,station saved"_s);
        QCOMPARE(Column(settings.path, u"SELECT count(*) FROM 记事本"_s), QStringList{u"0"_s});
        QCOMPARE(CheckedCustomers(kept), u"before,station saved"_s);
        QCOMPARE(Column(kept, u"SELECT count(*) FROM 记事本"_s), QStringList{u"0"_s});
        // The next start opens the books as they were put in place.
        QCOMPARE(Customers(dir.db()), restore ? QStringList{u"before"_s} : (QStringList{u"before"_s, u"station saved"_s}));
    }

    // The station of stationKilledInsideASaveDuringTheReplacement: opens the books, saves, waits for a
    // line on its input, then is killed inside a save that has written pages into the file.
    void dieInsideASave()
    {
        const QString value = qEnvironmentVariable("QUORVEL_STATION");
        if (value.isEmpty() || qEnvironmentVariableIsSet("QUORVEL_RESTORE_FROM"))
            QSKIP("started by stationKilledInsideASaveDuringTheReplacement only");
        Db db(StationSettings(value), u"station"_s);
        AddCustomer(db, u"station saved"_s);
        std::printf("open\n");
        std::fflush(stdout);
        char line[16];
        QVERIFY(std::fgets(line, sizeof line, stdin));
        // A page cache too small for the save: its pages go into the file before the commit.
        db.exec(u"PRAGMA cache_size=8"_s);
        Transaction tx(db);
        AddNotes(db, u"cut "_s, 2000);
        std::raise(SIGKILL);
    }

    // A copy of the books whose own check was cut off inside its commit leaves a hot journal beside
    // it. The next copy of that name takes nothing of it in: the copy passes the check and holds the
    // books as they are now.
    void copyOverACutOffChecksJournal()
    {
        TestAppDir dir;
        QTemporaryDir out;
        AddCustomer(dir.db(), u"older"_s);
        AddNotes(dir.db(), u"note "_s, 2000);
        const QString target = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), target, dir.path()), CopyResult::Done);

        QProcess checker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_REMAKE_KILLED"_s, target);
        checker.setProcessEnvironment(env);
        checker.setProcessChannelMode(QProcess::ForwardedChannels);
        checker.start(QCoreApplication::applicationFilePath(), {u"maintenance"_s, u"remakeKilledAtTheFirstWrite"_s});
        QVERIFY(checker.waitForFinished(120000));
        QCOMPARE(checker.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo(target + u"-journal"_s).size() > 0);

        dir.db().exec(u"DELETE FROM 记事本"_s);
        dir.db().exec(u"UPDATE 客户 SET 网名 = 'newer'"_s);
        QCOMPARE(BackupDataTo(dir.db(), target, dir.path()), CopyResult::Done);
        QCOMPARE(CheckedCustomers(target), u"newer"_s);
        QCOMPARE(Column(target, u"SELECT count(*) FROM 记事本"_s), QStringList{u"0"_s});
    }

    // The checker of copyOverACutOffChecksJournal: remakes a copy's search indexes and is killed at the
    // first page it writes into the copy.
    void remakeKilledAtTheFirstWrite()
    {
        const QString file = qEnvironmentVariable("QUORVEL_REMAKE_KILLED");
        if (file.isEmpty())
            QSKIP("started by copyOverACutOffChecksJournal only");
        const WatchedFile killed(file, WatchedFile::Moment::FirstWrite, [] { std::raise(SIGKILL); });
        QFAIL(qPrintable(u"the remake was not cut off: "_s + RemakeCopyIndexes(file)));
    }

    // What the restore cannot take beside the books is refused with the reason in Chinese, and the
    // books stay as they were: a journal beside them that is not theirs (played into them, it would cut
    // them to another file's size), a folder where the restore writes its copy or that copy's journal.
    void restoreRefusesWhatItCannotTakeBesideTheBooks_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QString>("said");
        QTest::newRow("a journal of another file") << u"-journal"_s << u"日志"_s;
        QTest::newRow("a folder at the copy's name") << u".restore"_s << u"db17.mdb.restore"_s;
        QTest::newRow("a folder at the copy's journal") << u".restore-journal"_s << u"db17.mdb.restore-journal"_s;
    }

    void restoreRefusesWhatItCannotTakeBesideTheBooks()
    {
        QFETCH(QString, beside);
        QFETCH(QString, said);
        TestAppDir dir;
        QTemporaryDir out;
        ConnectionSettings settings = dir.db().settings();
        settings.shared = true;
        SetDataConnections(settings, dir.ref().settings());
        AddCustomer(dir.db(), u"before"_s);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);
        AddNotes(dir.db(), u"note "_s, 1000);
        const QString planted = settings.path + beside;
        if (beside == u"-journal"_s) {
            // A station killed inside a save of another file left this journal: a copy of the backup
            // that went its own way (customers where the books have notes).
            const QString other = out.filePath(u"other.mdb"_s);
            QVERIFY(QFile::copy(backup, other));
            {
                Db otherBooks({other, true}, u"other"_s);
                otherBooks.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                                u"INSERT INTO 客户 (网名, 附注) SELECT 'other ' || i, hex(zeroblob(300)) FROM n"_s);
            }
            QProcess station;
            const QString opened = StartSecondProcess(station, u"QUORVEL_STATION"_s, u"shared:"_s + other,
                                                      {u"maintenance"_s, u"dieInsideASave"_s}, u"open"_s);
            QVERIFY2(opened.contains(u"open"_s), qPrintable(opened));
            station.write("go\n");
            station.closeWriteChannel();
            QVERIFY(station.waitForFinished(120000));
            QCOMPARE(station.exitStatus(), QProcess::CrashExit);
            QVERIFY(QFileInfo(other + u"-journal"_s).size() > 0);
            QVERIFY(QFile::rename(other + u"-journal"_s, planted));
        } else {
            QVERIFY(QDir().mkpath(planted + u"/in-the-way"_s));
        }
        const QByteArray before = Digest(settings.path);
        const QByteArray plantedBytes = Bytes(planted);

        const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.problem.contains(said), qPrintable(outcome.problem));
        QCOMPARE(Digest(settings.path), before);
        if (beside == u"-journal"_s) {
            QCOMPARE(Bytes(planted), plantedBytes);
            QVERIFY(QFile::remove(planted));
        } else {
            QVERIFY(QFileInfo(planted).isDir());
        }
        QCOMPARE(Column(settings.path, u"SELECT count(*) FROM 记事本"_s), QStringList{u"1000"_s});
        QCOMPARE(Customers(dir.db()), QStringList{u"before"_s});
    }

    // A second station has the books open in shared-file mode (rollback journal: no file beside the data
    // file tells). Restore and compaction are refused while it does, and what it writes afterwards is in
    // the books; once it is gone the restore runs.
    void anotherStationKeepsItsBooks()
    {
        TestAppDir dir;
        QTemporaryDir out;
        ConnectionSettings shared = dir.db().settings();
        shared.shared = true;
        SetDataConnections(shared, dir.ref().settings());
        AddCustomer(dir.db(), u"before"_s);
        const QString backup = out.filePath(u"db.mdb"_s);
        QCOMPARE(BackupDataTo(dir.db(), backup, dir.path()), CopyResult::Done);

        QProcess station;
        const QString said = StartSecondProcess(station, u"QUORVEL_HOLD_BOOKS"_s, shared.path,
                                                {u"maintenance"_s, u"holdBooks"_s}, u"open"_s);
        QVERIFY2(said.contains(u"open"_s), qPrintable(said));
        QVERIFY(!QFileInfo::exists(shared.path + u"-wal"_s));

        const QByteArray held = Digest(shared.path);
        const RestoreOutcome refused = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY(!refused.done);
        QVERIFY2(refused.problem.contains(u"其他站点"_s), qPrintable(refused.problem));
        QVERIFY(!CompactDataFile(dir.path()));
        QCOMPARE(Digest(shared.path), held);

        station.write("go\n");
        station.closeWriteChannel();
        QVERIFY(station.waitForFinished(60000));
        QCOMPARE(station.exitCode(), 0);
        QCOMPARE(Customers(dir.db()), (QStringList{u"before"_s, u"station after"_s, u"station before"_s}));

        const RestoreOutcome outcome = RestoreDataFile(backup, dir.path(), Now);
        QVERIFY2(outcome.done, qPrintable(outcome.problem));
        QCOMPARE(Customers(dir.db()), QStringList{u"before"_s});
    }

    // The second station of anotherStationKeepsItsBooks: opens the books, writes, waits for a line on its
    // input, writes again.
    void holdBooks()
    {
        const QString path = qEnvironmentVariable("QUORVEL_HOLD_BOOKS");
        if (path.isEmpty())
            QSKIP("started by anotherStationKeepsItsBooks only");
        Db db({path, true}, u"station"_s);
        AddCustomer(db, u"station before"_s);
        std::printf("open\n");
        std::fflush(stdout);
        char line[16];
        QVERIFY(std::fgets(line, sizeof line, stdin));
        AddCustomer(db, u"station after"_s);
    }

    void compactionKeepsTheOldFileAndCleansPictures()
    {
        TestAppDir dir;
        QTemporaryDir pictures;
        AddCustomer(dir.db(), u"wang"_s);
        const QString present = pictures.filePath(u"a.jpg"_s);
        WriteFile(present, "jpeg");
        const QList<QPair<QString, QString>> rows{
            {u"present"_s, present},
            {u"deleted"_s, pictures.filePath(u"gone.jpg"_s)},
            {u"share not mounted"_s, pictures.filePath(u"share/b.jpg"_s)},
        };
        for (const auto& [code, path] : rows)
            dir.db().exec(u"INSERT INTO 图例 (编号, 路径, flag) VALUES (?, ?, 0)"_s, {code, path});

        QVERIFY(CompactDataFile(dir.path()));
        QCOMPARE(Customers(dir.db()), QStringList{u"wang"_s});
        QCOMPARE(Column(dir.file(u"bak"_s), u"SELECT 网名 FROM 客户"_s), QStringList{u"wang"_s});
        QVERIFY(!QFileInfo::exists(dir.file(u"temp.mdb"_s)));
        QStringList left;
        QSqlQuery q = dir.db().exec(u"SELECT 编号, flag FROM 图例 ORDER BY id"_s);
        while (q.next())
            left << q.value(0).toString() + u'=' + q.value(1).toString();
        QCOMPARE(left, (QStringList{u"present=1"_s, u"share not mounted=0"_s}));
    }

    void failedCompactionLeavesTheDataFile()
    {
        TestAppDir dir;
        AddCustomer(dir.db(), u"wang"_s);
        // The compacted copy cannot take its name.
        QVERIFY(QDir(dir.path()).mkpath(u"temp.mdb/in-the-way"_s));
        const QByteArray before = Digest(dir.file(u"db17.mdb"_s));
        QVERIFY(!CompactDataFile(dir.path()));
        QCOMPARE(Digest(dir.file(u"db17.mdb"_s)), before);
        QCOMPARE(Customers(dir.db()), QStringList{u"wang"_s});
        QVERIFY(!QFileInfo::exists(dir.file(u"bak"_s)));
    }

    void mnemonicCodes()
    {
        TestAppDir dir;
        Db& db = dir.db();
        AddCustomer(db, u"张三丰"_s, u"王小明"_s);
        AddCustomer(db, u"李四"_s); // no 姓名: the empty code, whatever the net name
        db.exec(u"UPDATE 客户 SET 助记码='old'"_s);
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称) VALUES ('G1', '红色衬衫')"_s);
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称) VALUES ('G1', '蓝色短裤')"_s);
        QList<int> tables;
        int rows = 0;
        RefreshMnemonicCodes(db, [&](int n) { tables << n; }, [&] { ++rows; });
        QCOMPARE(tables, (QList<int>{2, 1, 1}));
        QCOMPARE(rows, 4);
        QCOMPARE(db.scalar(u"SELECT 助记码 FROM 客户 WHERE 网名='张三丰'"_s).toString(), u"WXM"_s);
        QCOMPARE(db.scalar(u"SELECT 助记码 FROM 客户 WHERE 网名='李四'"_s).toString(), QString());
        QCOMPARE(db.scalar(u"SELECT 助记码 FROM 商品目录"_s).toString(), u"HSCS"_s);
        QCOMPARE(db.scalar(u"SELECT 助记码 FROM 库存"_s).toString(), u"LSDK"_s);
    }
};

QUORVEL_TEST(maintenance, TestMaintenance)
#include "tst_maintenance.moc"
