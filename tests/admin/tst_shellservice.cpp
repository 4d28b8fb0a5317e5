// What the main window does to the data at start, at exit and on its timer: settings, overdue marks,
// the start copy, the exit backup with its retention, the home page figures and the reminders.

#include "SyncCount.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/ShellService.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/StationLock.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// The day the ages and retention limits below are reckoned from; 2005-03-10, for example, lies
// exactly 7 days before it.
const QDate Day(2005, 3, 17);

// The serial runs on through the whole program, so trade numbers do not repeat within a database.
// 处理天 starts as 旧, a text that is not a day count, which makes a row the refresh left alone easy
// to tell from one it rewrote.
qint64 AddTrade(Db& db, const QString& state, const QString& dealDate, const QString& method = u"货到付款"_s,
                bool flagged = false, bool cancelled = false)
{
    static int serial = 0;
    db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 网上成交时间, 交易方式, 警告处理, 撤销警告提示, 处理天) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {u"JY-%1"_s.arg(++serial), state, dealDate, method, flagged ? 1 : 0, cancelled ? 1 : 0, u"旧"_s});
    // last_insert_rowid() belongs to the connection, so it has to be read on the same one, before
    // another insert.
    return db.scalar(u"SELECT last_insert_rowid()"_s).toLongLong();
}

// The time is a QVariant so that a test can store NULL as well as text that is no readable time.
qint64 AddNote(Db& db, const QVariant& at, bool set = true, bool given = false)
{
    db.exec(u"INSERT INTO 记事本 (主题, 设置提醒, 已经提醒, 提醒时间) VALUES ('n', ?, ?, ?)"_s,
            {set ? 1 : 0, given ? 1 : 0, at});
    return db.scalar(u"SELECT last_insert_rowid()"_s).toLongLong();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // QVERIFY inside a helper returns from the helper only: the test is marked as failed, but the
    // caller carries on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    // A missing or unreadable file gives empty bytes, which cannot equal the "previous copy" the
    // callers expect.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when group and others have no rights and the owner may both read and write: mode 0600
// passes, 0644 does not.
bool OwnerOnly(const QString& file)
{
    const auto p = QFile::permissions(file);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (p & others) == 0 && (p & QFileDevice::ReadOwner) && (p & QFileDevice::WriteOwner);
}

// One text per log row, the day and the file with a blank between, in the order the rows were
// added, so a single comparison covers content, order and count.
QStringList BackupLog(Db& db)
{
    QStringList rows;
    QSqlQuery q = db.exec(u"SELECT 日期, 文件 FROM 备份日志 ORDER BY id"_s);
    while (q.next())
        rows << q.value(0).toString() + u" "_s + q.value(1).toString();
    return rows;
}

void SetBackupPath(Db& db, const QVariant& path) { db.exec(u"UPDATE 基本信息 SET 备份路径=?"_s, {path}); }

// Fixes the order in which the expected lists of homeFigures are written; a field moved here moves
// its number there.
QList<int> Figures(const HomeFigures& f)
{
    return {f.todayTrades, f.todayDirectSales, f.contact, f.paymentShipping, f.waiting, f.belowWarning, f.overdue};
}

} // namespace

class TestShellService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startSettings()
    {
        TestAppDir dir;
        StartSettings s = ReadStartSettings(dir.db());
        QVERIFY(!s.upgrade && !s.showTip && !s.rowWasMissing);
        QCOMPARE(s.warnDays, 7);

        // The settings row is the only row: the schema refuses a second one.
        QVERIFY_THROWS_EXCEPTION(DbError, dir.db().exec(u"INSERT INTO 基本信息 (标志, 警告天) VALUES ('OK', 3)"_s));
        // Sets the upgrade mark and nothing else: the warning days read back afterwards are still
        // 7.
        SetUpgradeDone(dir.db());
        s = ReadStartSettings(dir.db());
        QVERIFY(s.upgrade);
        QCOMPARE(s.warnDays, 7);
    }

    void missingSettingsRowIsAppended()
    {
        TestAppDir dir;
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        StartSettings s = ReadStartSettings(dir.db());
        QVERIFY(s.rowWasMissing && !s.upgrade && !s.showTip);
        // Without a settings row the warning days are 0, not the 7 of a fresh database.
        QCOMPARE(s.warnDays, 0);
        // Reading writes nothing: the start says the row is missing before it is appended.
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 基本信息"_s).toInt(), 0);
        AppendSettingsRow(dir.db());
        QSqlQuery q = dir.db().exec(u"SELECT 标志, 备份路径, 警告天, upgrade, ShowTip FROM 基本信息"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"OK"_s);
        // The backup path of the appended row is NULL rather than an empty text.
        QVERIFY(q.value(1).isNull());
        QCOMPARE(q.value(2).toInt() + q.value(3).toInt() + q.value(4).toInt(), 0);
        QVERIFY(!q.next());
        q.finish();

        QVERIFY(!ReadStartSettings(dir.db()).rowWasMissing);
    }

    // The age is the time from midnight of the deal day to now in days, cut toward zero. From
    // 2005-03-15 00:00 to 2005-03-17 12:00 is 2.5 days, which gives 2.
    void tradeAge_data()
    {
        QTest::addColumn<QString>("dealDate");
        QTest::addColumn<int>("age");
        // now is 2005-03-17 12:00
        QTest::newRow("2.5 days") << u"2005-03-15"_s << 2;
        QTest::newRow("same day") << u"2005-03-17"_s << 0;
        // Half a day ahead is -0.5 and gives 0. Rounding down would give -1.
        QTest::newRow("half a day ahead truncates to 0") << u"2005-03-18"_s << 0;
        QTest::newRow("1.5 days ahead") << u"2005-03-19"_s << -1;
        // An empty date counts as day zero, 1899-12-30, so a trade without a deal day comes out as
        // very old instead of new.
        QTest::newRow("empty counts from 1899-12-30") << QString() << 38428;
        // A date without its leading zeros is not read leniently: it falls back to the same day
        // zero as an empty one.
        QTest::newRow("unpadded is unreadable") << u"2005-3-15"_s << 38428;
    }

    void tradeAge()
    {
        QFETCH(QString, dealDate);
        QFETCH(int, age);
        QCOMPARE(TradeAgeDays(dealDate, QDateTime(Day, QTime(12, 0))), age);
    }

    // A row gives the trade before the refresh and the flag and day text expected after it, with a
    // limit of 7 days. The times of now are chosen to fall just before, on and well past that
    // limit.
    void refreshWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("dealDate");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("flaggedAfter");
        QTest::addColumn<QString>("daysAfter");

        const QString open = u"联系客户"_s;
        const QString cod = u"货到付款"_s;
        const QString alipay = u"支付宝交易"_s;
        const QDateTime noon(Day, QTime(12, 0));
        // From 2005-03-10 00:00 it is 6 days and 23 hours, which is cut to 6 and stays under the
        // limit.
        QTest::newRow("6 days 23 hours")
            << open << u"2005-03-10"_s << QDateTime(QDate(2005, 3, 16), QTime(23, 0)) << cod << false << false
            << false << u"6天"_s;
        // The flag is taken away again when the age is below the limit, so a corrected deal day or
        // a raised limit clears old flags.
        QTest::newRow("6 days 23 hours, flag removed")
            << u"收款发货"_s << u"2005-03-10"_s << QDateTime(QDate(2005, 3, 16), QTime(23, 0)) << cod << true
            << false << false << u"6天"_s;
        // The limit is inclusive: the trade is flagged from the first moment of its seventh day of
        // age.
        QTest::newRow("exactly 7 days")
            << u"等待完成"_s << u"2005-03-10"_s << QDateTime(Day, QTime(0, 0)) << cod << false << false << true
            << u"7天"_s;
        // A cancelled warning overrides the age: at 16 days the flag is still removed, while the
        // day text goes on being updated.
        QTest::newRow("warning cancelled") << open << u"2005-03-01"_s << noon << cod << true << true << false
                                           << u"16天"_s;
        // An overdue trade of this method keeps a flag it already has. The next row shows that it
        // loses the flag when it is not overdue.
        QTest::newRow("alipay flagged, overdue") << open << u"2005-03-10"_s << noon << alipay << true << false
                                                 << true << u"7天"_s;
        QTest::newRow("alipay flagged, not overdue") << open << u"2005-03-16"_s << noon << alipay << true << false
                                                     << false << u"1天"_s;
        // For this method the age alone does not raise a flag, even at 16 days; only the day text
        // is written.
        QTest::newRow("escrow not flagged, overdue") << open << u"2005-03-01"_s << noon << u"安付通交易"_s << false
                                                     << false << false << u"16天"_s;
        // 1.5 days ahead is cut to -1, and the negative number is written as it is.
        QTest::newRow("deal day ahead") << open << u"2005-03-19"_s << noon << cod << false << false << false
                                        << u"-1天"_s;
        QTest::newRow("empty deal day is very old") << open << QString() << noon << cod << false << false << true
                                                    << u"38428天"_s;
        // A finished trade is left out of the refresh: its day text is still 旧 although it is 16
        // days old.
        QTest::newRow("completed untouched") << u"交易完成"_s << u"2005-03-01"_s << noon << cod << false << false
                                             << false << u"旧"_s;
        // The flag stays set even though the deal day is today, because a trade in this state is
        // not looked at.
        QTest::newRow("cancelled trade untouched") << u"交易取消"_s << u"2005-03-17"_s << noon << cod << true
                                                   << false << true << u"旧"_s;
    }

    void refreshWarnings()
    {
        QFETCH(QString, state);
        QFETCH(QString, dealDate);
        QFETCH(QDateTime, now);
        QFETCH(QString, method);
        QFETCH(bool, flagged);
        QFETCH(bool, cancelled);
        QFETCH(bool, flaggedAfter);
        QFETCH(QString, daysAfter);

        TestAppDir dir;
        const qint64 id = AddTrade(dir.db(), state, dealDate, method, flagged, cancelled);
        RefreshTradeWarnings(dir.db(), 7, now);
        QSqlQuery q = dir.db().exec(u"SELECT 警告处理, 处理天, 撤销警告提示 FROM 交易 WHERE 流水号=?"_s, {id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toBool(), flaggedAfter);
        QCOMPARE(q.value(1).toString(), daysAfter);
        // The refresh reads the operator's cancel mark but must not change it.
        QCOMPARE(q.value(2).toBool(), cancelled);
    }

    void refreshWritesOnlyChanges()
    {
        TestAppDir dir;
        const QDateTime now(Day, QTime(12, 0));
        // Three trades: one of 16 days that gets a flag and a day text, one of 1 day that gets a
        // day text, and a finished one that is left alone. That makes two rows written, since flag
        // and text go in together.
        AddTrade(dir.db(), u"联系客户"_s, u"2005-03-01"_s);
        AddTrade(dir.db(), u"等待完成"_s, u"2005-03-16"_s);
        AddTrade(dir.db(), u"交易完成"_s, u"2005-03-01"_s);
        // Rows written, as the books' change count counts them (total_changes() would count the
        // count's own updates too).
        const auto changes = [&] { return dir.db().scalar(u"SELECT 次数 FROM 数据变更"_s).toInt(); };
        int before = changes();
        RefreshTradeWarnings(dir.db(), 7, now);
        QCOMPARE(changes() - before, 2);
        before = changes();
        RefreshTradeWarnings(dir.db(), 7, now);
        // The second run works out the same values and writes nothing, which keeps a mere start of
        // the program from counting as a change to the books.
        QCOMPARE(changes() - before, 0);

        // Many trades of one age (more than one statement's worth) all get their days.
        {
            // One transaction around the inserts spares a commit for each of the 1234 rows.
            Transaction tx(dir.db());
            for (int i = 0; i < 1234; ++i)
                AddTrade(dir.db(), u"收款发货"_s, u"2005-03-10"_s);
            tx.commit();
        }
        before = changes();
        RefreshTradeWarnings(dir.db(), 7, now.addDays(1));
        // A day later the two open trades from above change as well, from 16 to 17 days and from 1
        // to 2. The finished trade adds nothing to the count.
        QCOMPARE(changes() - before, 1234 + 2);
        // 2005-03-10 to noon on 2005-03-18 is 8.5 days, cut to 8. The exact 1234 shows that no row
        // was lost where one statement ends and the next begins.
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 交易 WHERE 交易状态 = '收款发货' AND 处理天 = '8天' AND 警告处理 = 1"_s).toInt(),
                 1234);
    }

    // The first start of a day rewrites the days of every open trade while the operator waits for the
    // main window: that commit does not wait for the disk (they are worked out again at the next start),
    // and the commits after it wait as before.
    void refreshDoesNotWaitForTheDisk()
    {
        TestAppDir dir;
        const QDateTime now(Day, QTime(12, 0));
        for (int i = 0; i < 20; ++i)
            AddTrade(dir.db(), u"收款发货"_s, u"2005-03-10"_s);
        // The connections are closed before the counter is made, and dir.db() comes after it, so
        // the connection used below is opened with the counter already in place.
        CloseDataConnections();
        SyncCount syncs;
        Db& db = dir.db();
        // The first commit into an emptied log writes the log's header, which waits for the disk in
        // any case (a few bytes, before any page).
        AddTrade(db, u"交易完成"_s, u"2005-03-17"_s);
        // The baseline is taken after the commit that writes the log's header, so that one wait is
        // not charged to the refresh.
        const int atOpen = syncs.onThisThread();
        RefreshTradeWarnings(db, 7, now);
        // Confirms that the refresh really wrote its 20 rows; without this, zero waits could also
        // mean that nothing was done.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 交易 WHERE 处理天 = '7天'"_s).toInt(), 20);
        QCOMPARE(syncs.onThisThread() - atOpen, 0);
        AddTrade(db, u"联系客户"_s, u"2005-03-17"_s);
        // The relaxed commit is for the refresh alone. An ordinary trade saved afterwards on the
        // same connection has to reach the disk again.
        QVERIFY(syncs.onThisThread() > atOpen);
    }

    void cancelOverdueWarnings()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // Midnight makes the ages whole: the trade of 2005-03-10 is exactly 7 days old and
        // overdue, the one of 2005-03-11 is 6 days old and not.
        const QDateTime now(Day, QTime(0, 0));
        const qint64 overdue = AddTrade(db, u"联系客户"_s, u"2005-03-10"_s, u"支付宝交易"_s);
        const qint64 flagged = AddTrade(db, u"收款发货"_s, u"2005-03-01"_s, u"货到付款"_s, true);
        const qint64 young = AddTrade(db, u"等待完成"_s, u"2005-03-11"_s);
        const qint64 done = AddTrade(db, u"交易完成"_s, u"2005-03-01"_s);
        // Marks the trades that are open, overdue and not flagged. The flagged one keeps its
        // warning although it is 16 days old, and the finished one is passed over.
        CancelOverdueWarnings(db, 7, now);
        const auto cancelled = [&](qint64 id) {
            return db.scalar(u"SELECT 撤销警告提示 FROM 交易 WHERE 流水号=?"_s, {id}).toBool();
        };
        QVERIFY(cancelled(overdue));
        QVERIFY(!cancelled(flagged));
        QVERIFY(!cancelled(young));
        QVERIFY(!cancelled(done));

        // The next start leaves the cancelled trade unflagged.
        RefreshTradeWarnings(db, 7, now.addDays(3));
        // Three days later the trade is 10 days old and still has no flag.
        QCOMPARE(db.scalar(u"SELECT 警告处理 FROM 交易 WHERE 流水号=?"_s, {overdue}).toInt(), 0);
    }

    void oldVersion_data()
    {
        QTest::addColumn<QString>("ver");
        QTest::addColumn<bool>("found");
        QTest::newRow("not registered") << QString() << false;
        // The "-" is a sign for the test body: the key is created with a Path but gets no Ver.
        QTest::newRow("key without Ver") << u"-"_s << false;
        QTest::newRow("version 1.5") << u"1.5"_s << false;
        // Of the two versions tried, 1.6 counts as the old program and 1.5 does not.
        QTest::newRow("version 1.6") << u"1.6"_s << true;
    }

    void oldVersion()
    {
        QFETCH(QString, ver);
        QFETCH(bool, found);
        MemoryRegistry registry;
        if (!ver.isEmpty())
            registry.writeString(RegistryKeyPreviousVersion, u"Path"_s, u"/opt/old"_s);
        if (!ver.isEmpty() && ver != u"-"_s)
            registry.writeString(RegistryKeyPreviousVersion, u"Ver"_s, ver);
        QCOMPARE(DetectOldVersion(registry), found);
        const auto upgrade = registry.readString(RegistryKeyPreviousVersion, u"upgrade"_s);
        // The upgrade value is written only when the old version was found; a failed detection
        // leaves the registry without it.
        QCOMPARE(upgrade.has_value(), found);
        if (found)
            QCOMPARE(*upgrade, u"Yes"_s);
    }

    void startCopyReplacesPrevious()
    {
        TestAppDir dir;
        const QString copy = dir.file(u"_qvrl.bak"_s);
        // This text is no database, so the query on the copy below can succeed only if the file
        // was really replaced.
        WriteFile(copy, "previous copy");
        AddTrade(dir.db(), u"联系客户"_s, u"2005-03-17"_s);

        QCOMPARE(MakeStartCopy(dir.db(), dir.path()), CopyResult::Done);
        QCOMPARE(ScalarIn(copy, u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1);
        QVERIFY(OwnerOnly(copy));
        // The pattern would also catch the side files written during copying, hidden ones
        // included. One name left means they were cleaned away.
        QCOMPARE(QDir(dir.path()).entryList({u"_qvrl.bak*"_s}, QDir::AllEntries | QDir::Hidden),
                 QStringList{u"_qvrl.bak"_s});
    }

    void failedStartCopyKeepsPrevious()
    {
        TestAppDir dir;
        const QString copy = dir.file(u"_qvrl.bak"_s);
        WriteFile(copy, "previous copy");

        // The copy cannot be written beside the target; a journal of an earlier failure goes with it.
        QVERIFY(QDir(dir.path()).mkdir(u"_qvrl.bak.new"_s));
        WriteFile(copy + u".new-journal"_s, "journal");
        QCOMPARE(MakeStartCopy(dir.db(), dir.path()), CopyResult::Failed);
        // The new copy is made beside the old one and takes its place only when complete, so a
        // failure leaves the previous copy as it was.
        QCOMPARE(ReadFile(copy), QByteArray("previous copy"));
        QVERIFY(!QFileInfo::exists(copy + u".new-journal"_s));
        // The obstacle is removed here, so that the failure inside the transaction below has the
        // transaction as its cause.
        QVERIFY(QDir(dir.path()).rmdir(u"_qvrl.bak.new"_s));

        // Nor inside an open transaction.
        {
            // Left without a commit: the scope only has to keep a transaction open during the call
            // and end it before the next copy.
            Transaction tx(dir.db());
            QCOMPARE(MakeStartCopy(dir.db(), dir.path()), CopyResult::Failed);
        }
        QCOMPARE(ReadFile(copy), QByteArray("previous copy"));
        QVERIFY(!QFileInfo::exists(copy + u".new"_s));

        // A leftover of an interrupted copy is no obstacle.
        WriteFile(copy + u".new"_s, "half");
        // The half-written side file is replaced, not treated as a sign that another copy is
        // running.
        QCOMPARE(MakeStartCopy(dir.db(), dir.path()), CopyResult::Done);
        QCOMPARE(ScalarIn(copy, u"SELECT 标志 FROM 基本信息"_s).toString(), u"OK"_s);
    }

    // A stored path that is empty or made of blanks counts as no path, and the backup then goes
    // into the app dir.
    void exitBackup_data()
    {
        QTest::addColumn<bool>("ownFolder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("backup folder") << true << QString();
        QTest::newRow("blanks only: app dir") << false << u"  "_s;
        QTest::newRow("empty: app dir") << false << QString();
    }

    void exitBackup()
    {
        QFETCH(bool, ownFolder);
        QFETCH(QString, stored);
        TestAppDir dir;
        QTemporaryDir backups;
        SetBackupPath(dir.db(), ownFolder ? QVariant(backups.path()) : QVariant(stored));
        // The file name starts with the day as yyyymmdd, so one day has one backup name per
        // folder.
        const QString file = (ownFolder ? backups.path() : dir.path()) + u"/20050317_qvrl.bak"_s;
        const QString logged = u"2005-03-17 "_s + file;

        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        QCOMPARE(ScalarIn(file, u"SELECT 标志 FROM 基本信息"_s).toString(), u"OK"_s);
        QVERIFY(OwnerOnly(file));
        QCOMPARE(BackupLog(dir.db()), QStringList{logged});

        // A second exit on the same day replaces the file and keeps one log row.
        AddTrade(dir.db(), u"联系客户"_s, u"2005-03-17"_s);
        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        // The first backup was made before the trade was added, so a count of 1 proves that the
        // second exit replaced the file. The log still has its single row.
        QCOMPARE(ScalarIn(file, u"SELECT COUNT(*) FROM 交易"_s).toInt(), 1);
        QCOMPARE(BackupLog(dir.db()), QStringList{logged});
    }

    void exitBackupRetention()
    {
        TestAppDir dir;
        QTemporaryDir backups;
        QTemporaryDir elsewhere;
        SetBackupPath(dir.db(), backups.path());
        // Ten days is the limit and still kept: 2005-03-07 is 10 days before 2005-03-17, while
        // 2005-03-06 is 11 days before it and goes.
        const QString tenDays = backups.path() + u"/20050307_qvrl.bak"_s;
        const QString elevenDays = backups.path() + u"/20050306_qvrl.bak"_s;
        // The app dir counts as a place for our backups as well, even while another folder is set,
        // so this logged file is deleted.
        const QString inAppDir = dir.path() + u"/20050201_qvrl.bak"_s;
        // A log row alone does not allow a deletion. In a folder that is not ours, or under a name
        // that is not a backup's, the file stays and only the row goes.
        const QString foreignFolder = elsewhere.path() + u"/20050305_qvrl.bak"_s;
        const QString foreignName = backups.path() + u"/notes.txt"_s;
        // Its row below has the day as 2005-1-1, which cannot be read, so the row is kept. The
        // file is judged by the day in its name and goes.
        const QString unreadable = backups.path() + u"/20050101_qvrl.bak"_s;
        for (const QString& f : {tenDays, elevenDays, inAppDir, foreignFolder, foreignName, unreadable})
            WriteFile(f, "old backup");
        const QList<QPair<QString, QString>> rows{
            {u"2005-03-07"_s, tenDays},
            {u"2005-03-06"_s, elevenDays},
            {u"2005-03-05"_s, backups.path() + u"/20050305_qvrl.bak"_s}, // already gone
            {u"2005-02-01"_s, inAppDir},
            {u"2005-03-05"_s, foreignFolder},
            {u"2005-03-04"_s, foreignName},
            {u"2005-1-1"_s, unreadable},
        };
        for (const auto& [day, file] : rows)
            dir.db().exec(u"INSERT INTO 备份日志 (日期, 文件) VALUES (?, ?)"_s, {day, file});

        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Done);
        // Three rows remain, in the order they were added: the one within ten days, the one with
        // the unreadable day, and today's. The row whose file was already gone is removed too.
        QCOMPARE(BackupLog(dir.db()), (QStringList{u"2005-03-07 "_s + tenDays, u"2005-1-1 "_s + unreadable,
                                                   u"2005-03-17 "_s + backups.path() + u"/20050317_qvrl.bak"_s}));
        QVERIFY(QFileInfo::exists(tenDays));
        QVERIFY(!QFileInfo::exists(elevenDays));
        QVERIFY(!QFileInfo::exists(inAppDir));
        QVERIFY(QFileInfo::exists(foreignFolder));
        QVERIFY(QFileInfo::exists(foreignName));
        QVERIFY(!QFileInfo::exists(unreadable)); // its row stays; its name says 2005-01-01
    }

    // Backups of our own name in the backup folder go by the day in their name, logged or not (a log
    // row that could not be written must not keep a backup for ever); other names stay.
    void exitBackupPrunesByOwnName()
    {
        TestAppDir dir;
        QTemporaryDir backups;
        SetBackupPath(dir.db(), backups.path());
        const QStringList gone{u"20050301_qvrl.bak"_s, u"20050306_qvrl.bak"_s};
        // The first two are within ten days. The others come close to a backup's name but have
        // something before it, after it or in place of a part, and so must stay, whatever date
        // they contain.
        const QStringList kept{u"20050307_qvrl.bak"_s, u"20050310_qvrl.bak"_s, u"x20050301_qvrl.bak"_s,
                               u"20050301_qvrl.bak.txt"_s, u"20050301_other.bak"_s, u"notes.txt"_s};
        for (const QString& name : gone + kept)
            WriteFile(backups.filePath(name), "old");
        // Not our backup folder: nothing there is touched.
        WriteFile(dir.file(u"20050301_qvrl.bak"_s), "old");

        // The log cannot be written this time: the old backups go all the same. (The books stay whole:
        // books without the log's table would fail the copy's check, and no copy would be put in place.)
        dir.db().refuseWrites(u"the log cannot be written"_s);
        // The error of the log reaches the caller, yet today's file is in place and the old ones
        // are gone, as the listing below shows.
        QVERIFY_THROWS_EXCEPTION(DbError, BackupOnExit(dir.db(), dir.path(), Day));
        QStringList expected = kept;
        expected << u"20050317_qvrl.bak"_s << u"_qvrl.copying"_s; // the lock a copy into the folder holds
        // The listing comes sorted by name, so the expected names are brought into the same order.
        expected.sort();
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        // Pruning by name applies to the folder that is set. In the app dir an old backup is
        // deleted when the log names it, as in the test before, and this one is not logged.
        QVERIFY(QFileInfo::exists(dir.file(u"20050301_qvrl.bak"_s)));
    }

    // The side files an interrupted copy left behind go at the next start: the start copy's and the
    // exit backups', in the app dir and the backup folder. Today's stays while a backup is being
    // written into the folder (the last run finishing its exit, another station); files of other names
    // and other folders stay.
    void leftoversRemovedAtTheNextStart()
    {
        TestAppDir dir;
        QTemporaryDir backups;
        QTemporaryDir elsewhere;
        SetBackupPath(dir.db(), backups.path());
        // With the side files of the state files that a run killed while writing one left.
        const QStringList appGone{u"_qvrl.bak.new"_s,           u"_qvrl.bak.new-journal"_s, u"20050101_qvrl.bak.new"_s,
                                  u"_qvrl.bak.day.a1B2c3"_s,    u"_qvrl.exit.Zz9yX8"_s,     u"_qvrl.check.q0w9e8"_s,
                                  u"_qvrl.failed.AAAAAA"_s,
                                  // A restore cut off leaves its copy beside the data file (here in the app dir).
                                  u"db17.mdb.restore"_s,        u"db17.mdb.restore-journal"_s, u"db17.mdb.restore.new"_s,
                                  u"db17.mdb.restore.new-journal"_s, u"db17.mdb.rollback"_s, u"db17.mdb.rollback-journal"_s};
        // The state files themselves and near misses: an ending of eight characters instead of
        // six, a letter in front, or a longer ending after restore. A looser pattern would delete
        // these.
        const QStringList appKept{u"_qvrl.exit"_s, u"_qvrl.bak.day"_s, u"_qvrl.exit.toolong1"_s, u"x_qvrl.exit.abcdef"_s,
                                  u"db17.mdb.restore.txt"_s, u"db17.mdb.restored"_s};
        for (const QString& name : appKept)
            WriteFile(dir.file(name), "state");
        // Unfinished copies of earlier days, of exit backups and of the copies whose names carry a
        // time and restore. Their journal and wal files go with them.
        const QStringList backupGone{u"20050316_qvrl.bak.new"_s, u"20050316_qvrl.bak.new-journal"_s,
                                     u"20040229_qvrl.bak.new-wal"_s, u"20050316_093000_qvrl_restore.bak.new"_s,
                                     u"20050316_093000_qvrl_restore.bak.new-journal"_s};
        // Finished backups stay whatever their day. The two unfinished ones dated 2005-03-17 stay
        // only in the first round, while the lock is held.
        const QStringList backupKept{u"20050317_qvrl.bak.new"_s, u"20050316_qvrl.bak"_s, u"my_qvrl.bak.new"_s,
                                     u"notes.new"_s, u"20050316_qvrl.bak.new.txt"_s,
                                     u"20050316_093000_qvrl_restore.bak"_s, u"20050317_093000_qvrl_restore.bak.new"_s};
        for (const QString& name : appGone)
            WriteFile(dir.file(name), "half");
        for (const QString& name : backupGone + backupKept)
            WriteFile(backups.filePath(name), "half");
        WriteFile(elsewhere.filePath(u"20050316_qvrl.bak.new"_s), "half");

        {
            // Holds the lock as a running backup would, in shared mode. The scope releases it, so
            // the second call below finds the folder idle.
            SideFileLock copying(backups.filePath(u"_qvrl.copying"_s));
            QVERIFY(copying.lock(SideFileLock::Mode::Shared));
            // Earlier days' leftovers go even now: a backup running today writes under today's
            // name, so the lock protects only those files.
            RemoveCopyLeftovers(dir.db(), dir.path(), Day);
        }
        for (const QString& name : appGone)
            QVERIFY2(!QFileInfo::exists(dir.file(name)), qPrintable(name));
        for (const QString& name : appKept)
            QVERIFY2(QFileInfo::exists(dir.file(name)), qPrintable(name));
        QStringList expected = backupKept;
        // The lock file itself is not a leftover and remains in the folder after the lock is
        // released.
        expected << u"_qvrl.copying"_s;
        expected.sort();
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);

        // No copy running any more: today's half copy goes too.
        RemoveCopyLeftovers(dir.db(), dir.path(), Day);
        expected.removeOne(u"20050317_qvrl.bak.new"_s);
        expected.removeOne(u"20050317_093000_qvrl_restore.bak.new"_s);
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
        QVERIFY(QFileInfo::exists(elsewhere.filePath(u"20050316_qvrl.bak.new"_s)));
        // The restore leftovers begin with the data file's own name, so this makes sure that the
        // data file was not swept up with them.
        QVERIFY(QFileInfo::exists(dir.file(u"db17.mdb"_s)));
    }

    void failedExitBackupLogsNothing()
    {
        TestAppDir dir;
        QTemporaryDir backups;
        // The folder does not exist. The backup fails instead of creating it, which the empty
        // parent folder confirms at the end.
        SetBackupPath(dir.db(), backups.path() + u"/missing"_s);
        const QString old = dir.path() + u"/20050101_qvrl.bak"_s;
        WriteFile(old, "old backup");
        dir.db().exec(u"INSERT INTO 备份日志 (日期, 文件) VALUES ('2005-01-01', ?)"_s, {old});

        QCOMPARE(BackupOnExit(dir.db(), dir.path(), Day), CopyResult::Failed);
        // The old backup is more than two months old and would be due for deletion. It stays, file
        // and row, because pruning must not take old backups away when no new one was made.
        QCOMPARE(BackupLog(dir.db()), QStringList{u"2005-01-01 "_s + old});
        QVERIFY(QFileInfo::exists(old));
        QVERIFY(QDir(backups.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void exitBackupLogErrorKeepsFile()
    {
        TestAppDir dir;
        dir.db().refuseWrites(u"the log cannot be written"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, BackupOnExit(dir.db(), dir.path(), Day));
        // The file is put in place before the log is written, so an error in the log costs the row
        // but not the backup.
        QVERIFY(QFileInfo::exists(dir.file(u"20050317_qvrl.bak"_s)));
    }

    void homeFigures()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // A fresh database gives zeros throughout, not an error.
        QCOMPARE(Figures(CountHomeFigures(db, Day)), (QList<int>{0, 0, 0, 0, 0, 0, 0}));

        AddTrade(db, u"交易完成"_s, u"2005-03-17"_s, u"直接销售"_s);
        AddTrade(db, u"联系客户"_s, u"2005-03-17"_s, u"支付宝交易"_s);
        AddTrade(db, u"收款发货"_s, u"2005-03-16"_s, u"直接销售"_s, true);
        // Flagged, but with the warning cancelled: it counts among the waiting trades and not
        // among the overdue ones.
        AddTrade(db, u"等待完成"_s, u"2005-03-01"_s, u"货到付款"_s, true, true);
        AddTrade(db, u"等待完成"_s, u"2005-03-01"_s, u"货到付款"_s, true);
        // Pairs of amount and warning level. The level itself counts as low, so 5/5, 0/0, -2/0 and
        // 3/10 are counted and 6/5 is not, which gives 4.
        const QList<QPair<int, int>> stock{{5, 5}, {0, 0}, {-2, 0}, {6, 5}, {3, 10}};
        int code = 0;
        for (const auto& [amount, level] : stock)
            db.exec(u"INSERT INTO 库存 (商品编号, 库存, 警戒库存) VALUES (?, ?, ?)"_s,
                    {u"SP%1"_s.arg(++code), amount, level});

        // Two trades are dated today and one of them is a direct sale; the other direct sale is
        // from the day before. Three trades are flagged, one of them cancelled, which leaves 2
        // overdue.
        QCOMPARE(Figures(CountHomeFigures(db, Day)), (QList<int>{2, 1, 1, 1, 2, 4, 2}));
    }

    // A reminder is due when it lies less than 30 seconds ahead, or at any distance in the past.
    // Exactly 30 seconds ahead is not yet due.
    void reminderWindow_data()
    {
        QTest::addColumn<int>("nowMsecs");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("shown");
        QTest::newRow("29 s ahead") << 0 << 29 << true;
        QTest::newRow("29 s past") << 0 << -29 << true;
        QTest::newRow("30 s ahead") << 0 << 30 << false;
        QTest::newRow("30 s past") << 0 << -30 << true;
        // now is 10:00:00.500 and the reminder 10:00:30, which is 29.5 seconds. The milliseconds
        // count here: cut to whole seconds it would be 30 and not shown.
        QTest::newRow("29.5 s ahead") << 500 << 30 << true;
        // Three hours late is still shown, so a reminder that came due while the program was
        // closed is not lost.
        QTest::newRow("passed while closed") << 0 << -3 * 3600 << true;
        QTest::newRow("31 s ahead") << 0 << 31 << false;
    }

    void reminderWindow()
    {
        QFETCH(int, nowMsecs);
        QFETCH(int, offset);
        QFETCH(bool, shown);
        TestAppDir dir;
        const QDateTime base(Day, QTime(10, 0));
        const qint64 id = AddNote(dir.db(), DateTimeText(base.addSecs(offset)));
        const QDateTime now = base.addMSecs(nowMsecs);

        QCOMPARE(TakeDueReminder(dir.db(), now), shown ? std::optional<qint64>(id) : std::nullopt);
        // Taking a reminder also marks it as given, in the same call. One that is not due must
        // stay unmarked, or it would never be shown.
        QCOMPARE(dir.db().scalar(u"SELECT 已经提醒 FROM 记事本 WHERE 流水号=?"_s, {id}).toBool(), shown);
        // Shown once.
        QCOMPARE(TakeDueReminder(dir.db(), now), std::optional<qint64>());
    }

    void reminderOrderAndBadTimes()
    {
        TestAppDir dir;
        Db& db = dir.db();
        const QDateTime now(Day, QTime(10, 0));
        // Notes that must not be taken: an empty time, NULL, a time with other text after it, and
        // one 40 seconds ahead.
        const QList<qint64> waiting{
            AddNote(db, QString(u""_s)),
            AddNote(db, QVariant()),
            AddNote(db, u"2005-03-17 10:00:00 明天"_s),
            AddNote(db, u"2005-03-17 10:00:40"_s), // not yet due
        };
        const qint64 later = AddNote(db, u"2005-03-17 10:00:20"_s);
        // Compared as text, "2005-3-17" would sort after "2005-03-17". It is taken before the note
        // of 10:00:20, so the order follows the time that was read.
        const qint64 unpadded = AddNote(db, u"2005-3-17 10:0:10"_s); // as older programs wrote it
        const qint64 earlier = AddNote(db, u"2005-03-17 09:59:50"_s);
        const qint64 stale = AddNote(db, u"2005-03-17 09:00:00"_s); // passed while the program was closed
        // This one has no reminder set, and the next has already been given. Both times are due,
        // so only the marks keep them out.
        AddNote(db, u"2005-03-17 10:00:00"_s, false);
        AddNote(db, u"2005-03-17 10:00:00"_s, true, true);

        // A call hands out one note, the earliest first, and the following calls work through the
        // rest until nothing is due.
        QCOMPARE(TakeDueReminder(db, now), std::optional<qint64>(stale));
        QCOMPARE(TakeDueReminder(db, now), std::optional<qint64>(earlier));
        QCOMPARE(TakeDueReminder(db, now), std::optional<qint64>(unpadded));
        QCOMPARE(TakeDueReminder(db, now), std::optional<qint64>(later));
        QCOMPARE(TakeDueReminder(db, now), std::optional<qint64>());
        // The unreadable times were passed over without being marked as given, and they did not
        // keep the readable ones from being found.
        for (qint64 id : waiting)
            QCOMPARE(db.scalar(u"SELECT 已经提醒 FROM 记事本 WHERE 流水号=?"_s, {id}).toInt(), 0);
    }
};

QUORVEL_TEST(shellservice, TestShellService)
#include "tst_shellservice.moc"
