// Copies of the data file beside the operator's work: online copies that stay consistent while the
// program writes, that leave nothing half written, the start copy once a day, the exit backup only
// after a change, and the checks that run later and are told at the next start.

#include "ForkedReads.h"
#include "IndexCheck.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/BackupJob.h"
#include "admin/Maintenance.h"
#include "admin/ShellService.h"
#include "data/Backup.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QWaitCondition>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate Day(2005, 3, 17);

// Enough trades for a copy of many steps at a few pages a step.
void AddTrades(Db& db, int count)
{
    Transaction tx(db);
    for (int i = 0; i < count; ++i)
        db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 客户要求) VALUES (?, '联系客户', ?)"_s,
                {u"JY-%1"_s.arg(i), QString(300, QChar(u'货'))});
    tx.commit();
}

QStringList SideFiles(const QString& target)
{
    QStringList found;
    for (const QString& suffix : CopySideSuffixes())
        if (QFileInfo::exists(target + suffix))
            found << suffix;
    return found;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy damaged on its disk: garbage over a page in its middle.
void Damage(const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(4096 * 2));
    f.write(QByteArray(4096 * 4, char(0xAB)));
}

// Runs a background job to its end; its report.
struct JobReport {
    CopyResult copied = CopyResult::Failed;
    QStringList failed;
    bool cancelled = true;
};
JobReport RunJob(const BackupJob::Plan& plan)
{
    BackupJob job;
    JobReport report;
    bool done = false;
    QObject receiver;
    QObject::connect(&job, &BackupJob::finished, &receiver,
                     [&](CopyResult copied, const QStringList& failed, bool cancelled) {
                         report = {copied, failed, cancelled};
                         done = true;
                     });
    job.start(plan);
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qWarning("the background job did not finish");
    return report;
}

BackupJob::Plan StartPlan(Db& db, const QString& appDir, const QDate& today, bool copy)
{
    BackupJob::Plan plan;
    plan.source = db.settings().path;
    plan.appDir = appDir;
    plan.today = today;
    plan.copy = copy;
    return plan;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SetCopyStepHook({}); }

    // The copy shows the books as they were when it began, however the program writes between its
    // steps, and nothing lies under the target's name before it is complete.
    void copyIsConsistentWhileTheProgramWrites()
    {
        TestAppDir dir;
        Db& db = dir.db();
        AddTrades(db, 1500);
        const QString target = dir.file(u"copy.bak"_s);
        QSemaphore halfWay;
        QSemaphore goOn;
        int steps = 0;
        SetCopyStepHook([&] {
            if (++steps == 3) {
                halfWay.release();
                goOn.tryAcquire(1, 20000);
            }
        });
        CopyOptions options;
        options.pagesPerStep = 4;
        CopyResult result = CopyResult::Failed;
        std::thread copying([&] { result = CopyFileOnline(db.settings().path, target, options); });
        QVERIFY(halfWay.tryAcquire(1, 20000));
        const bool halfWritten = QFileInfo::exists(target + u".new"_s) && !QFileInfo::exists(target);
        {
            Transaction tx(db);
            db.exec(u"UPDATE 交易 SET 收货人='changed'"_s);
            db.exec(u"DELETE FROM 交易 WHERE 流水号 % 3 = 0"_s);
            db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('JY-NEW')"_s);
            tx.commit();
        }
        goOn.release();
        copying.join();
        QVERIFY(halfWritten);
        QCOMPARE(result, CopyResult::Done);
        QVERIFY(steps > 3);
        QCOMPARE(CheckCopy(target), QString());
        QCOMPARE(ScalarIn(target, u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1500);
        QCOMPARE(ScalarIn(target, u"SELECT COUNT(*) FROM 交易 WHERE 收货人='changed'"_s).toInt(), 0);
        QCOMPARE(ScalarIn(target, u"PRAGMA journal_mode"_s).toString(), u"delete"_s);
        QVERIFY(!(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther)));
        QCOMPARE(SideFiles(target), QStringList());
        // The program's own file is as the program wrote it.
        QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1001);
    }

    void failureMidCopyLeavesNothing_data()
    {
        QTest::addColumn<bool>("previous");
        QTest::newRow("no previous copy") << false;
        QTest::newRow("previous copy kept") << true;
    }

    void failureMidCopyLeavesNothing()
    {
        QFETCH(bool, previous);
        TestAppDir dir;
        AddTrades(dir.db(), 500);
        const QString target = dir.file(u"copy.bak"_s);
        if (previous) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("previous copy");
        }
        std::atomic<bool> stop{false};
        int steps = 0;
        SetCopyStepHook([&] {
            if (++steps == 3)
                stop = true;
        });
        CopyOptions options;
        options.pagesPerStep = 4;
        options.cancel = &stop;
        QCOMPARE(CopyFileOnline(dir.db().settings().path, target, options), CopyResult::Failed);
        QCOMPARE(QFileInfo::exists(target), previous);
        if (previous)
            QCOMPARE(ReadFile(target), QByteArray("previous copy"));
        QCOMPARE(SideFiles(target), QStringList());
    }

    // The start copy is made once a day; the next day's first start makes it again, and so does a start
    // that finds it gone.
    void startCopyOncePerDay()
    {
        TestAppDir dir;
        const QString copy = StartCopyPath(dir.path());
        QVERIFY(StartCopyDue(dir.path(), Day));
        const JobReport report = RunJob(StartPlan(dir.db(), dir.path(), Day, true));
        QCOMPARE(report.copied, CopyResult::Done);
        QCOMPARE(report.failed, QStringList());
        QVERIFY(!report.cancelled);
        QCOMPARE(ScalarIn(copy, u"SELECT 标志 FROM 基本信息"_s).toString(), u"OK"_s);

        QVERIFY(!StartCopyDue(dir.path(), Day));
        QVERIFY(StartCopyDue(dir.path(), Day.addDays(1)));
        QFile::remove(copy);
        QVERIFY(StartCopyDue(dir.path(), Day));
    }

    // The exit backup is made when the books changed since the last logged backup, through this
    // connection or any other; writing the log is no change; a last backup that is gone is no backup.
    void exitBackupOnlyAfterAChange()
    {
        TestAppDir dir;
        Db& db = dir.db();
        QVERIFY(ExitBackupNeeded(db)); // never backed up
        QCOMPARE(BackupOnExit(db, dir.path(), Day), CopyResult::Done);
        QVERIFY(!ExitBackupNeeded(db));

        const QList<QPair<QString, QString>> changes{
            {u"insert"_s, u"INSERT INTO 客户 (网名) VALUES ('wang')"_s},
            {u"update"_s, u"UPDATE 基本信息 SET 警告天=3"_s},
            {u"delete"_s, u"DELETE FROM 收支项目 WHERE 项目='直接销售'"_s},
        };
        QDate day = Day;
        for (const auto& [what, sql] : changes) {
            db.exec(sql);
            QVERIFY2(ExitBackupNeeded(db), qPrintable(what));
            day = day.addDays(1);
            QCOMPARE(BackupOnExit(db, dir.path(), day), CopyResult::Done);
            QVERIFY2(!ExitBackupNeeded(db), qPrintable(what));
        }
        // Another station, on a connection of its own.
        {
            Db other(db.settings(), u"other-station"_s);
            other.exec(u"INSERT INTO 记事本 (主题) VALUES ('note')"_s);
        }
        QVERIFY(ExitBackupNeeded(db));
        QCOMPARE(BackupOnExit(db, dir.path(), day), CopyResult::Done);
        QVERIFY(!ExitBackupNeeded(db));
        // The file of the last backup was deleted by hand.
        QVERIFY(QFile::remove(dir.file(day.toString(u"yyyyMMdd"_s) + u"_qvrl.bak"_s)));
        QVERIFY(ExitBackupNeeded(db));
    }

    // Every table of the books counts its changes: a table added without the triggers would let an
    // exit skip a backup of changed data.
    void everyTableCountsItsChanges()
    {
        TestAppDir dir;
        for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main)) {
            if (t->name == u"备份日志"_s || t->name == u"数据变更"_s)
                continue;
            QStringList triggers;
            QSqlQuery q = dir.db().exec(
                u"SELECT name FROM sqlite_schema WHERE type='trigger' AND tbl_name=? ORDER BY name"_s, {t->name});
            while (q.next())
                triggers << q.value(0).toString();
            for (const QString& kind : {u"del"_s, u"ins"_s, u"upd"_s})
                QVERIFY2(triggers.contains(u"tr_%1_%2"_s.arg(t->name, kind)), qPrintable(t->name + u' ' + kind));
        }
    }

    // The exit backup is put in place unchecked; the next start's job checks it. A damaged one is
    // recorded, and the record is there for the start after it too until it is taken.
    void exitBackupCheckedAtTheNextStart()
    {
        TestAppDir dir;
        Db& db = dir.db();
        AddTrades(db, 200);
        QCOMPARE(BackupOnExit(db, dir.path(), Day), CopyResult::Done);
        const QString file = QDir::cleanPath(dir.file(u"20050317_qvrl.bak"_s));
        QCOMPARE(UncheckedCopies(dir.path()), QStringList{file});

        // Sound: checked and forgotten.
        JobReport report = RunJob(StartPlan(db, dir.path(), Day.addDays(1), false));
        QCOMPARE(report.failed, QStringList());
        QCOMPARE(UncheckedCopies(dir.path()), QStringList());
        QCOMPARE(TakeFailedChecks(dir.path()), QStringList());

        // Damaged on its disk before the next start.
        QCOMPARE(BackupOnExit(db, dir.path(), Day), CopyResult::Done);
        Damage(file);
        report = RunJob(StartPlan(db, dir.path(), Day.addDays(1), true));
        QCOMPARE(report.copied, CopyResult::Done); // the start copy of a sound data file is made all the same
        QCOMPARE(report.failed.size(), 1);
        QVERIFY2(report.failed.at(0).startsWith(u"备份文件 "_s + file + u" 检查时发现错误"_s), qPrintable(report.failed.at(0)));
        QCOMPARE(UncheckedCopies(dir.path()), QStringList());
        QCOMPARE(TakeFailedChecks(dir.path()), report.failed);
        QCOMPARE(TakeFailedChecks(dir.path()), QStringList()); // told once
    }

    // Books damaged after the day's first backup (an index holding another index's pages, which the
    // books' own open does not read): the exit backup and a manual backup are checked before they take a
    // backup's place. The damaged copy is not put in place and leaves no side file, the check's finding
    // names the index, and the earlier backup stays as it was (the exit's log still says a backup is
    // due). Both kinds of journal.
    void damagedCopyNeverReplacesAGoodBackup_data()
    {
        QTest::addColumn<bool>("exitBackup");
        QTest::addColumn<bool>("shared");
        QTest::newRow("exit, local (WAL)") << true << false;
        QTest::newRow("exit, shared path (rollback journal)") << true << true;
        QTest::newRow("manual, local (WAL)") << false << false;
        QTest::newRow("manual, shared path (rollback journal)") << false << true;
    }

    void damagedCopyNeverReplacesAGoodBackup()
    {
        QFETCH(bool, exitBackup);
        QFETCH(bool, shared);
        TestAppDir dir;
        ConnectionSettings settings = dir.db().settings();
        settings.shared = shared;
        SetDataConnections(settings, dir.ref().settings());
        dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('aaa', '甲'), ('bbb', '乙')"_s);
        const QString backup = exitBackup ? dir.file(u"20050317_qvrl.bak"_s) : dir.file(u"db.mdb"_s);
        const auto backUp = [&](QString* damage) {
            return exitBackup ? BackupOnExit(dir.db(), dir.path(), Day, {}, nullptr, damage)
                              : BackupDataTo(dir.db(), backup, dir.path(), {}, damage);
        };
        QString found;
        QCOMPARE(backUp(&found), CopyResult::Done);
        QCOMPARE(found, QString());
        const QByteArray good = ReadFile(backup);

        dir.db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('ccc', '丙')"_s);
        CloseDataConnections();
        QCOMPARE(indextest::SwapIndexRoots(settings.path, u"ux_客户_网名"_s, u"ix_客户_姓名"_s), QString());
        SetDataConnections(settings, dir.ref().settings());
        QCOMPARE(backUp(&found), CopyResult::Failed);
        QVERIFY2(found.contains(u"ux_客户_网名"_s), qPrintable(found));
        QVERIFY(ReadFile(backup) == good);
        QCOMPARE(SideFiles(backup), QStringList());
        QCOMPARE(ScalarIn(backup, u"SELECT group_concat(网名) FROM 客户"_s).toString(), u"aaa,bbb"_s);
        if (exitBackup)
            QVERIFY(ExitBackupNeeded(dir.db()));
    }

    // A backup whose search index lost a page is found by the background check, which makes the
    // index afresh in the copy: the copy is sound again and nothing is reported.
    void damagedIndexRebuiltByTheCheck()
    {
        TestAppDir dir;
        Db& db = dir.db();
        AddTrades(db, 200);
        QCOMPARE(BackupOnExit(db, dir.path(), Day), CopyResult::Done);
        const QString file = QDir::cleanPath(dir.file(u"20050317_qvrl.bak"_s));
        QCOMPARE(indextest::DamageIndex(file, u"交易_fts"_s), QString());
        QVERIFY(!indextest::IndexProblem(file).isEmpty());

        const JobReport report = RunJob(StartPlan(db, dir.path(), Day.addDays(1), false));
        QCOMPARE(report.failed, QStringList());
        QCOMPARE(UncheckedCopies(dir.path()), QStringList());
        QCOMPARE(indextest::IndexProblem(file), QString());
        QCOMPARE(ScalarIn(file, u"SELECT count(*) FROM 交易"_s).toInt(), 200);
    }

    // The check of a large copy (a long single step of the database engine, which looks at its progress
    // handler only after it) stops as soon as the operator leaves; the copy waits for the next job.
    void checkStopsAtOnceWhenTheOperatorLeaves()
    {
        TestAppDir dir;
        const QString big = dir.file(u"big_qvrl.bak"_s);
        CreateDataFile(big, schema::DbFile::Main);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"big"_s);
            db.setDatabaseName(big);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Small pages make many of them: the check walks every page. A copy of the books holds
            // only the program's tables, filled here without their change count.
            for (const QString& sql : {u"PRAGMA page_size = 512"_s, u"VACUUM"_s, u"PRAGMA journal_mode = OFF"_s,
                                       u"DROP TRIGGER tr_图例_ins"_s,
                                       u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                                       "INSERT INTO 图例 (编号) SELECT hex(randomblob(20)) FROM n"_s})
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"big"_s);
        QElapsedTimer whole;
        whole.start();
        QCOMPARE(CheckCopy(big), QString());
        const qint64 wholeCheck = whole.elapsed();

        NoteUncheckedCopy(dir.path(), big);
        BackupJob job;
        job.start(StartPlan(dir.db(), dir.path(), Day, false));
        QTest::qWait(int(wholeCheck / 5)); // well inside the check
        QElapsedTimer leaving;
        leaving.start();
        job.cancelAndWait();
        const qint64 waited = leaving.elapsed();
        // Stopped at the end of the check, the wait would be four fifths of it; at once, a small part of
        // it, and more of it on a busy machine, where waking the job's thread takes its time (205 ms of a
        // 759 ms check was seen beside other test programs).
        QVERIFY2(waited * 2 < wholeCheck, qPrintable(u"waited %1 ms of a %2 ms check"_s.arg(waited).arg(wholeCheck)));
        QCOMPARE(UncheckedCopies(dir.path()), QStringList{QFileInfo(big).absoluteFilePath()});
    }

    // A check of a sound copy stopped at any moment (the operator leaves) says that it stopped, never
    // that the copy is damaged: the stop can land while the engine reads the copy's schema, between
    // the statements, or in the index check.
    void checkStoppedAnywhereIsNoFailure()
    {
        TestAppDir dir;
        AddTrades(dir.db(), 200);
        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        const QString copy = UncheckedCopies(dir.path()).value(0);
        QElapsedTimer whole;
        whole.start();
        QCOMPARE(CheckCopy(copy), QString());
        const qint64 wholeNs = std::max<qint64>(whole.nsecsElapsed(), 1000000);
        QStringList failures;
        constexpr int Moments = 400;
        for (int i = 0; i < Moments; ++i) {
            std::atomic<bool> stop{false};
            const qint64 at = wholeNs * i / Moments;
            std::thread leaving([&stop, at] {
                QElapsedTimer t;
                t.start();
                while (t.nsecsElapsed() < at) {
                }
                stop = true;
                InterruptChecks(&stop);
            });
            const QString found = CheckCopy(copy, &stop);
            leaving.join();
            if (!found.isEmpty() && found != CheckCancelled())
                failures << u"%1 ns: %2"_s.arg(at).arg(found);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(u"; "_s)));
        QCOMPARE(CheckCopy(copy), QString());
    }

    // The job starts while the main window is drawn and reads the whole file: on a machine with few
    // cores its thread gives way to the UI thread, also in a program started at a lower priority than
    // usual (where a fixed priority for the job would put it ahead of the window).
    void jobRunsBelowTheUiThread_data()
    {
        QTest::addColumn<int>("started");
        QTest::newRow("as usual") << 0;
        QTest::newRow("started lower") << 15;
    }
    void jobRunsBelowTheUiThread()
    {
        QFETCH(int, started);
        const auto self = static_cast<id_t>(gettid());
        const int before = getpriority(PRIO_PROCESS, self);
        if (started > before) {
            // Only root may raise the priority again afterwards, for the rest of this program's tests.
            if (geteuid() != 0)
                QSKIP("raising this test's priority again needs root");
            QCOMPARE(setpriority(PRIO_PROCESS, self, started), 0);
        }
        const auto restore = qScopeGuard([&] { setpriority(PRIO_PROCESS, self, before); });
        const int ui = getpriority(PRIO_PROCESS, self);
        TestAppDir dir;
        AddTrades(dir.db(), 50);
        std::atomic<int> niceness{-100};
        SetCopyStepHook([&] { niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
        const JobReport report = RunJob(StartPlan(dir.db(), dir.path(), Day, true));
        QCOMPARE(report.copied, CopyResult::Done);
        // At the lowest priority there is none lower to give.
        QVERIFY2(niceness > ui || niceness == 19,
                 qPrintable(u"the job's thread runs at nice %1, the UI thread at %2"_s.arg(niceness.load()).arg(ui)));
    }

    // A free query reads in a forked copy of the program: one forked while the job's thread is in the
    // middle of a copy step or a check reads all the same.
    void readersCopyForkedDuringTheJobRead()
    {
        TestAppDir dir;
        AddTrades(dir.db(), 9000);
        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        BackupJob job;
        BackupJob::Plan plan = StartPlan(dir.db(), dir.path(), Day, true);
        plan.pagesPerStep = 1;
        // The job goes at the forks' pace, whatever else the machine runs: a few pages a fork, all of
        // them copied while the fork waits, forks or reads.
        constexpr int StepsPerFork = 10;
        QSemaphore started;
        QMutex pace;
        QWaitCondition forked;
        int steps = 0, forks = 0;
        bool forksDone = false;
        SetCopyStepHook([&] {
            started.release();
            QMutexLocker lock(&pace);
            ++steps;
            while (!forksDone && steps > (forks + 1) * StepsPerFork)
                forked.wait(&pace, 20000);
        });
        const auto unpace = [&] {
            {
                QMutexLocker lock(&pace);
                forksDone = true;
            }
            forked.wakeAll();
        };
        const auto unpaced = qScopeGuard(unpace);
        job.start(plan);
        QVERIFY(started.tryAcquire(1, 20000));
        const ForkedReads reads = CountTradesInForksWhile(dir.file(u"db17.mdb"_s), 9000, 20, [&] {
            QMutexLocker lock(&pace);
            ++forks;
            forked.wakeAll();
            return job.running();
        });
        QVERIFY2(reads.failure.isEmpty(), qPrintable(reads.failure));
        QVERIFY2(reads.forks >= 5, qPrintable(u"the job ended after %1 forks"_s.arg(reads.forks)));
        unpace();
        job.cancelAndWait();
    }

    // A job stopped half way (the operator leaves) leaves no start copy and no day mark, and the
    // waiting checks wait on.
    void stoppedJobStartsAgainNextTime()
    {
        TestAppDir dir;
        AddTrades(dir.db(), 500);
        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        QSemaphore started;
        SetCopyStepHook([&] { started.release(); });
        BackupJob job;
        BackupJob::Plan plan = StartPlan(dir.db(), dir.path(), Day, true);
        plan.pagesPerStep = 1;
        job.start(plan);
        QVERIFY(started.tryAcquire(1, 20000));
        job.cancelAndWait();
        QVERIFY(!QFileInfo::exists(StartCopyPath(dir.path())));
        QCOMPARE(SideFiles(StartCopyPath(dir.path())), QStringList());
        QVERIFY(StartCopyDue(dir.path(), Day));
        QCOMPARE(UncheckedCopies(dir.path()).size(), 1);
    }
};

QUORVEL_TEST(backup, TestBackup)
#include "tst_backup.moc"
