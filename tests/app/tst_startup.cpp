// The start-up configuration, case by case, and the program's run when a file is missing.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestDoubles.h"
#include "SecondProcess.h"
#include "SlicedFill.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "admin/BackupJob.h"
#include "admin/TForm_firstrun.h"
#include "app/AppDir.h"
#include "app/ProgramUi.h"
#include "app/StartupConfig.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/WidgetMsg.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/SortKeys.h"
#include "data/SubstringIndex.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QIcon>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QUuid>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString Missing = u"<missing>"_s;
const QString ConnectFailed = u"连接数据库失败，请确认服务器正常开启！"_s;
const QString AskLocal = u"需要将数据设置成本地运用模式吗？"_s;
const QString LocalSet = u"已经设置成本地运用模式"_s;
const QString UseServer = u"多台电脑共用一个网络共享的数据文件时，数据可能损坏。请改用数据库服务器（PostgreSQL），方法见使用说明。"_s;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The books of an earlier build, without the search indexes: `trades` trades, every other one of
// 王芳.
void writeEarlierBooks(const QString& path, int trades)
{
    Db db({path, false}, u"earlier"_s);
    Transaction tx(db);
    for (int i = 0; i < trades; ++i)
        db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名) VALUES (?, ?)"_s, {u"JY-%1"_s.arg(i), i % 2 ? u"王芳"_s : u"李四"_s});
    for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s}) {
        db.exec(u"DROP TABLE "_s + index);
        db.exec(u"DROP TABLE %1_fill"_s.arg(index));
    }
    tx.commit();
}

// Takes from books what the sort keys added to them: the key columns, their indexes and version.
void dropSortKeys(const QString& path)
{
    const QString name = u"plain-"_s + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QStringList indexes;
        QVERIFY(q.exec(u"SELECT name FROM sqlite_schema WHERE type = 'index' AND name LIKE '%zhkey'"_s));
        while (q.next())
            indexes << q.value(0).toString();
        for (const QString& index : indexes)
            QVERIFY(q.exec(u"DROP INDEX \"%1\""_s.arg(index)));
        for (const sortkeys::KeyColumn& k : sortkeys::KeyColumns())
            QVERIFY(q.exec(u"ALTER TABLE \"%1\" DROP COLUMN \"%2\""_s.arg(k.table, sortkeys::KeyColumnOf(k.column))));
        QVERIFY(q.exec(u"DROP TABLE zhkey_version"_s));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Calls back for every event of one type that any object of the application receives.
class EventWatch : public QObject {
public:
    EventWatch(QEvent::Type type, std::function<void(QObject*)> seen) : m_type(type), m_seen(std::move(seen))
    {
        qApp->installEventFilter(this);
    }
    ~EventWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen(watched);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QObject*)> m_seen;
};

// The engine's page caches of the whole process, in bytes: what the open has read so far.
qint64 pagesInCache()
{
    sqlite3_int64 now = 0, highest = 0;
    sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &now, &highest, 0);
    return now;
}

// How many trades of 王芳 the search index finds in the file.
int indexedWangFang(const QString& path)
{
    Db db({path, false}, u"again"_s);
    return db
        .scalar(u"SELECT count(*) FROM 交易 WHERE rowid IN (SELECT rowid FROM 交易_fts WHERE 交易_fts MATCH ?) "
                "AND 客户姓名 LIKE '%王芳%'"_s,
                {substring::MatchQuery(u"王芳"_s)})
        .toInt();
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        ResetModalDriver();
        ResetProcessState();
        ResetEndRequest();
    }

    void config_data()
    {
        QTest::addColumn<QString>("config");    // %NET% stands for the shared file's path
        QTest::addColumn<bool>("sharedExists");
        QTest::addColumn<bool>("zipExists");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("networkDb"); // DbPath is the shared file, else AppDir/db17.mdb
        QTest::addColumn<QString>("flagAfter");

        QTest::newRow("missing config.ini") << Missing << false << true << QList<bool>{}
            << QStringList{u"配置文件不存在！"_s} << true << false << QString();
        QTest::newRow("Flag absent") << u"[DateMode]\nPath=%NET%\n"_s << true << true << QList<bool>{}
            << QStringList{} << false << false << QString();
        QTest::newRow("Flag letters") << u"[DateMode]\nFlag=abc\nPath=%NET%\n"_s << true << true << QList<bool>{}
            << QStringList{} << false << false << u"abc"_s;
        QTest::newRow("Flag 0") << u"[DateMode]\nFlag=0\nPath=%NET%\n"_s << true << true << QList<bool>{}
            << QStringList{} << false << false << u"0"_s;
        QTest::newRow("Flag 1, shared file there") << u"[DateMode]\nFlag=1\nPath=%NET%\n"_s << true << true
            << QList<bool>{} << QStringList{UseServer} << false << true << u"1"_s;
        QTest::newRow("Flag 2 is network mode too") << u"[datemode]\nflag=2\npath=%NET%\n"_s << true << true
            << QList<bool>{} << QStringList{UseServer} << false << true << u"2"_s;
        // A server that cannot be reached is a missing shared file: the same messages and offer.
        QTest::newRow("server unreachable, OK") << u"[DateMode]\nFlag=1\nPath=postgresql:///books?host=/nonexistent/quorvel-socket\n"_s
            << false << true << QList<bool>{true} << QStringList{ConnectFailed, AskLocal, LocalSet} << true << false << u"0"_s;
        // An address the program does not take is no server out of reach: said as it is, without the
        // offer of local mode.
        QTest::newRow("server address with a password")
            << u"[DateMode]\nFlag=1\nPath=postgresql://shop:secret@localhost/books\n"_s << false << true
            << QList<bool>{} << QStringList{u"数据库服务器的地址有误：地址里不能写口令，请写在 ~/.pgpass 中"_s} << true << true << u"1"_s;
        QTest::newRow("shared file missing, OK") << u"[DateMode]\nFlag=1\nPath=%NET%\n"_s << false << true
            << QList<bool>{true} << QStringList{ConnectFailed, AskLocal, LocalSet} << true << false << u"0"_s;
        QTest::newRow("shared file missing, Cancel") << u"[DateMode]\nFlag=1\nPath=%NET%\n"_s << false << true
            << QList<bool>{false} << QStringList{ConnectFailed, AskLocal} << true << true << u"1"_s;
        QTest::newRow("Path empty, Cancel") << u"[DateMode]\nFlag=1\nPath=\n"_s << false << true
            << QList<bool>{false} << QStringList{ConnectFailed, AskLocal} << true << true << u"1"_s;
        QTest::newRow("reference file missing") << u"[DateMode]\nFlag=0\n"_s << false << false << QList<bool>{}
            << QStringList{u"数据文件不存在！"_s} << true << false << u"0"_s;
    }

    void config()
    {
        QFETCH(QString, config);
        QFETCH(bool, sharedExists);
        QFETCH(bool, zipExists);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, messages);
        QFETCH(bool, ends);
        QFETCH(bool, networkDb);
        QFETCH(QString, flagAfter);

        QTemporaryDir app;
        QTemporaryDir share;
        const QString shared = share.filePath(u"共享 数据.mdb"_s);
        if (sharedExists)
            writeFile(shared, "x");
        if (zipExists)
            writeFile(app.filePath(u"zip"_s), "x");
        const QString configPath = app.filePath(u"config.ini"_s);
        if (config != Missing)
            writeFile(configPath, QString(config).replace(u"%NET%"_s, shared).toUtf8());

        ScriptedMsg msg;
        for (bool a : answers)
            msg.answer(a);
        MemoryRegistry registry;
        LoadStartupConfig(app.path(), u"/opt/quorvel/quorvel"_s);

        QCOMPARE(msg.texts(), messages);
        for (const ScriptedMsg::Shown& s : msg.shown())
            QCOMPARE(s.caption, s.kind == u"info"_s ? u"Quorvel"_s : u"请确认"_s);
        QCOMPARE(EndRequested(), ends);
        QCOMPARE(AppDir, app.path());
        const QString path = config.section(u"ath="_s, 1).section(u'\n', 0, 0).replace(u"%NET%"_s, shared);
        const QString expectedDb = networkDb ? path : app.filePath(u"db17.mdb"_s);
        QCOMPARE(DbPath, expectedDb);
        QCOMPARE(ConnStr.path, DbPath);
        QCOMPARE(ConnStr.shared, networkDb);
        QCOMPARE(RefDbPath, app.filePath(u"zip"_s)); // never from Path
        QCOMPARE(RefConnStr.path, RefDbPath);
        if (config != Missing) {
            IniFile ini(configPath);
            QVERIFY(ini.load());
            QCOMPARE(ini.value(u"DateMode"_s, u"Flag"_s), flagAfter);
        } else {
            QVERIFY(!QFileInfo::exists(configPath)); // never created
        }
    }

    // Permissions of existing files stay as their owner set them, also for a file outside the app dir.
    void readOnlyFilesKeepTheirPermissions()
    {
        QTemporaryDir app;
        QTemporaryDir share;
        const QString shared = share.filePath(u"db.mdb"_s);
        writeFile(app.filePath(u"config.ini"_s), u"[DateMode]\nFlag=1\nPath=%1\n"_s.arg(shared).toUtf8());
        const QStringList files{app.filePath(u"config.ini"_s), app.filePath(u"zip"_s), shared};
        writeFile(app.filePath(u"zip"_s), "x");
        writeFile(shared, "x");
        QList<QFileDevice::Permissions> before;
        for (const QString& f : files) {
            QVERIFY(QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
            before << QFile::permissions(f);
        }
        ScriptedMsg msg;
        MemoryRegistry registry;
        LoadStartupConfig(app.path(), u"/opt/quorvel/quorvel"_s);
        QCOMPARE(msg.texts(), QStringList{UseServer});
        for (qsizetype i = 0; i < files.size(); ++i)
            QCOMPARE(QFile::permissions(files[i]), before[i]);
    }

    void registryWrittenAtEveryStart()
    {
        QTemporaryDir app;
        writeFile(app.filePath(u"config.ini"_s), "[DateMode]\nFlag=0\n");
        writeFile(app.filePath(u"zip"_s), "x");
        ScriptedMsg msg;
        MemoryRegistry registry;
        registry.writeString(RegistryKeyThisVersion, u"Ver"_s, u"1.7"_s);
        registry.writes = 0;
        for (int start = 1; start <= 2; ++start) {
            LoadStartupConfig(app.path(), u"/opt/quorvel/quorvel"_s);
            QCOMPARE(registry.writes, 2 * start);
        }
        QCOMPARE(registry.readString(RegistryKeyThisVersion, u"Path"_s), u"/opt/quorvel/quorvel"_s);
        QCOMPARE(registry.readString(RegistryKeyThisVersion, u"Ver"_s), u"1.7"_s);

        // The stand-in on disk: one section per key path, found again by the next run.
        QTemporaryDir home;
        IniRegistry onDisk(home.filePath(u"Brimwell/registry.ini"_s));
        onDisk.writeString(RegistryKeyThisVersion, u"Ver"_s, u"1.7"_s);
        QCOMPARE(IniRegistry(home.filePath(u"Brimwell/registry.ini"_s)).readString(RegistryKeyThisVersion, u"ver"_s),
                 u"1.7"_s);
        QVERIFY(onDisk.keyExists(RegistryKeyThisVersion));
        QVERIFY(!onDisk.keyExists(RegistryKeyPreviousVersion));
        // A value with a line break is refused, not planted as lines of its own.
        QVERIFY_THROWS_EXCEPTION(AppError, onDisk.writeString(RegistryKeyThisVersion, u"Path"_s, u"a\n[x]\nVer=9"_s));
        QCOMPARE(onDisk.readString(RegistryKeyThisVersion, u"Ver"_s), u"1.7"_s);

        // A write killed before its rename left its side file: the next write (every start makes one)
        // clears it. One written a moment ago may be another program's write in progress: it stays.
        const QString killed = home.filePath(u"Brimwell/registry.ini.Ab12Cd"_s);
        const QString running = home.filePath(u"Brimwell/registry.ini.Ef34Gh"_s);
        for (const QString& side : {killed, running})
            writeFile(side, "[x]\n");
        {
            QFile f(killed);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        onDisk.writeString(RegistryKeyThisVersion, u"Ver"_s, u"1.7"_s);
        QCOMPARE(QDir(home.filePath(u"Brimwell"_s)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"registry.ini"_s, u"registry.ini.Ef34Gh"_s}));
    }

    void unwritableRegistryEndsTheStart()
    {
        QTemporaryDir app;
        writeFile(app.filePath(u"config.ini"_s), "[DateMode]\nFlag=0\n");
        writeFile(app.filePath(u"zip"_s), "x");
        writeFile(app.filePath(u"blocker"_s), "x");
        ScriptedMsg msg;
        IniRegistry blocked(app.filePath(u"blocker/registry.ini"_s)); // its folder is a file
        InstallRegistry(&blocked);
        QVERIFY_THROWS_EXCEPTION(AppError, LoadStartupConfig(app.path(), u"/opt/quorvel/quorvel"_s));
        InstallRegistry(nullptr);
    }

    // The whole run ends cleanly, with the reason shown, when a file is missing.
    void programEndsWhenAFileIsMissing_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("message");
        QTest::newRow("config.ini") << u"config.ini"_s << u"配置文件不存在！"_s;
        QTest::newRow("db17.mdb") << u"db17.mdb"_s << u"数据文件不存在"_s;
        QTest::newRow("zip") << u"zip"_s << u"数据文件不存在！"_s;
    }

    void programEndsWhenAFileIsMissing()
    {
        QFETCH(QString, removed);
        QFETCH(QString, message);
        QTemporaryDir app;
        LayOutAppDir(app.path());
        QVERIFY(QFile::remove(app.filePath(removed)));
        const QByteArray mainBefore = bytesOf(app.filePath(u"db17.mdb"_s));
        ScriptedMsg msg;
        MemoryRegistry registry;
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        const int code = RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QCOMPARE(code, 1); // the program could not start
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().first().startsWith(message), qPrintable(msg.infoTexts().first()));
        QVERIFY(!QFileInfo::exists(app.filePath(removed))); // nothing created in its place
        // A folder refused as an app dir is not claimed: nothing of the run stays in it.
        QCOMPARE(QFileInfo::exists(app.filePath(u".quorvel-running"_s)), removed != u"config.ini"_s);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        // After the end was requested no data file was opened: the fresh file keeps its rollback
        // journal mark (opening it would switch it to WAL).
        QCOMPARE(bytesOf(app.filePath(u"db17.mdb"_s)), mainBefore);
    }

    // Anyone who can write the app dir or the data file's folder can plant something at the name of a
    // lock file: a pipe must not hold the start (the open would wait for a writer for ever), a link
    // must not make the program create the file it points at. The start ends at once, naming the
    // file, and leaves nothing behind.
    void plantedLockFilesEndTheStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const QString& name : {u"db17.mdb-stations"_s, u".quorvel-running"_s})
            for (const QString& kind : {u"pipe"_s, u"dangling link"_s})
                QTest::addRow("%s %s", qPrintable(name), qPrintable(kind)) << name << kind;
    }

    void plantedLockFilesEndTheStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(name);
        const QString target = app.filePath(u"planted"_s);
        if (kind == u"pipe"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(target, path));
        const QByteArray mainBefore = bytesOf(app.filePath(u"db17.mdb"_s));
        // Should the open wait on the pipe after all, a writer comes beyond the time allowed and lets
        // it go, so that the test fails instead of hanging.
        std::atomic<bool> done{false};
        std::thread release([&] {
            const QDeadlineTimer limit(testsupport::WorkTime::wallMarginMs(5000) + 10000);
            while (!done && !limit.hasExpired())
                QThread::msleep(20);
            if (!done && kind == u"pipe"_s) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        const auto join = qScopeGuard([&] {
            done = true;
            release.join();
        });
        ScriptedMsg msg;
        MemoryRegistry registry;
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        testsupport::WorkTime clock;
        const int code = RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QVERIFY_WITHIN(clock, 5000, u"start"_s);
        QCOMPARE(code, 1);
        // The data file's refusal adds what failed on a line of its own.
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().first().startsWith(SideFileRefusedText(path)), qPrintable(msg.infoTexts().first()));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(path).isSymLink() || !QFileInfo(path).isFile());
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QCOMPARE(bytesOf(app.filePath(u"db17.mdb"_s)), mainBefore);
    }

    // Qt's own dialogs speak Chinese whatever the desktop's language (the tests run under C.UTF-8), and
    // every window shows the program's icon, not Qt's: both hold from the program's start on.
    void qtDialogsInChineseWithTheProgramsIcon()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        QVERIFY(QFile::remove(app.filePath(u"config.ini"_s))); // the run ends at once
        ScriptedMsg msg;
        MemoryRegistry registry;
        QApplication::setWindowIcon(QIcon());
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");

        QFileDialog dialog(nullptr, u"数据备份"_s, app.path(), u"*.mdb"_s);
        dialog.setOption(QFileDialog::DontUseNativeDialog); // what every desktop without its own dialog shows
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QString& english : {u"Look in:"_s, u"File &name:"_s, u"Files of type:"_s, u"&Save"_s, u"Cancel"_s})
            QVERIFY2(!texts.contains(english), qPrintable(texts.join(u" | "_s)));
        for (const QString& label : {u"Look in:"_s, u"File &name:"_s})
            QVERIFY2(QCoreApplication::translate("QFileDialog", label.toLatin1().constData()) != label, qPrintable(label));
        QVERIFY(QCoreApplication::translate("QPrintDialog", "Print") != u"Print"_s);
        QVERIFY(QCoreApplication::translate("QFontDialog", "Select Font") != u"Select Font"_s);

        for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(256, 256)})
            QVERIFY2(dialog.windowIcon().availableSizes().contains(size), qPrintable(QString::number(size.width())));
    }

    // The file dialogs the program opens list a folder's type and a file's time in Chinese too (the
    // tests run under C.UTF-8, whose dates read "15 Dec 2026"), as the program writes dates.
    void fileListInChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"备份"_s));
        QFile file(dir.filePath(u"a.mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'x'));
        file.close();
        QHash<QString, QStringList> rows; // name -> the texts of its columns
        OnNextModal([&rows](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            QVERIFY(dialog);
            auto* list = Child<QAbstractItemView>(dialog, "treeView");
            QVERIFY(list);
            // Qt reads the folder in the background.
            const bool listed = QTest::qWaitFor([&] {
                rows.clear();
                const QAbstractItemModel* model = list->model();
                for (int r = 0; r < model->rowCount(list->rootIndex()); ++r) {
                    QStringList texts;
                    for (int c = 0; c < model->columnCount(list->rootIndex()); ++c)
                        texts << model->index(r, c, list->rootIndex()).data().toString();
                    rows.insert(texts.value(0), texts);
                }
                return rows.contains(u"a.mdb"_s) && !rows.value(u"备份"_s).value(2).isEmpty();
            });
            dialog->reject();
            QVERIFY(listed);
        });
        WidgetMessageGateway gateway;
        QCOMPARE(gateway.openFileName(u"导入"_s, dir.path(), u"*.mdb"_s), QString());
        QVERIFY(AllModalsHandled());
        QCOMPARE(rows.value(u"备份"_s).value(2), u"文件夹"_s);
        const QString time = QLocale().toString(QFileInfo(file).lastModified(), QLocale::ShortFormat);
        QVERIFY2(!time.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(time));
        QCOMPARE(rows.value(u"a.mdb"_s).value(3), time);
    }

    // A data file the program cannot use ends the start before any window shows, with its own message
    // naming it; the file keeps its bytes and permissions.
    void programRefusesAnUnusableFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only data file") << u"db17.mdb"_s << u"0444"_s << u"是只读的，不能写入。"_s;
        QTest::newRow("empty reference file") << u"zip"_s << u"empty"_s << u"不是本系统的数据文件"_s;
        QTest::newRow("random reference file") << u"zip"_s << u"random"_s << u"不是本系统的数据文件"_s;
    }

    void programRefusesAnUnusableFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, change);
        QFETCH(QString, message);
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(file);
        if (change == u"0444"_s)
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        else
            writeFile(path, change == u"empty"_s ? QByteArray() : QByteArray(5000, '\x17'));
        const QByteArray before = bytesOf(path);
        const QFileDevice::Permissions permissions = QFile::permissions(path);
        ScriptedMsg msg;
        MemoryRegistry registry;
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().first().contains(message), qPrintable(msg.infoTexts().first()));
        QVERIFY2(msg.infoTexts().first().contains(QDir::toNativeSeparators(path)), qPrintable(msg.infoTexts().first()));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QFile::permissions(path), permissions);
    }

    // A second program started on an app dir that another program runs on says so and stops before it
    // opens anything; once the first is gone the app dir is free again.
    void secondProgramOnOneAppDir()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QByteArray mainBefore = bytesOf(app.filePath(u"db17.mdb"_s));
        QProcess first;
        const QString said = StartSecondProcess(first, u"QUORVEL_HOLD_APPDIR"_s, app.path(),
                                                {u"startup"_s, u"holdAppDir"_s}, u"held"_s);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));

        ScriptedMsg msg;
        MemoryRegistry registry;
        bool loginShown = false;
        OnNextModal([&loginShown](QWidget* w) {
            loginShown = true;
            w->close();
        });
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QVERIFY(!loginShown);
        QCOMPARE(msg.infoTexts(), QStringList{u"本程序已经在这个程序目录中运行："_s + QDir::toNativeSeparators(app.path())
                                              + u"\n同一个程序目录不能同时运行两个程序。"_s});
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QCOMPARE(bytesOf(app.filePath(u"db17.mdb"_s)), mainBefore);

        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(60000));
        QVERIFY(ClaimAppDir(app.path()) != nullptr);
    }

    // The first program of secondProgramOnOneAppDir: claims the app dir and keeps it until its input ends.
    void holdAppDir()
    {
        const QString path = qEnvironmentVariable("QUORVEL_HOLD_APPDIR");
        if (path.isEmpty())
            QSKIP("started by secondProgramOnOneAppDir only");
        const std::unique_ptr<SideFileLock> claim = ClaimAppDir(path);
        QVERIFY(claim);
        std::printf("held\n");
        std::fflush(stdout);
        char line[16];
        while (std::fgets(line, sizeof line, stdin)) {
        }
    }

    // A start while the last program on the app dir still holds it, making its exit backup after its
    // window has gone: the start says what it waits for in a window, asks the copy to give way, and
    // goes on (here to the super user's dialog of fresh books) once the last program has left.
    void startWaitsForTheLastExitCopy()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        NoteExitBackupRunning(app.path(), true); // the mark of an exit backup being written
        QProcess exiting;
        const QString said = StartSecondProcess(exiting, u"QUORVEL_EXIT_COPY"_s, app.path(),
                                                {u"startup"_s, u"exitCopyThatGivesWay"_s}, u"held"_s);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));

        ScriptedMsg msg;
        MemoryRegistry registry;
        QStringList shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()
                    && !shown.contains(progress->labelText()))
                    shown << progress->labelText();
        });
        watch.start(0);
        bool asked = false;
        OnNextModal([&asked](QWidget* w) {
            asked = qobject_cast<TForm_firstrun*>(w) != nullptr;
            Child<QPushButton>(w, "BitBtnCancel")->click();
        });
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        watch.stop();
        QVERIFY2(!shown.isEmpty(), "no window while the start waited");
        QCOMPARE(shown.first(), u"上次退出时的数据备份正在结束，请稍候...\n（这次启动后将在后台重新备份数据）"_s);
        QVERIFY(asked);
        QVERIFY(msg.infoTexts().isEmpty());
        // Ended while the start waited (then it is known as ended already).
        QVERIFY(exiting.state() == QProcess::NotRunning || exiting.waitForFinished(20000));
        QCOMPARE(exiting.exitStatus(), QProcess::NormalExit);
        QCOMPARE(exiting.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(ExitCopyYieldPath(app.path())));
    }

    // The last program of startWaitsForTheLastExitCopy: holds the app dir as its exit backup runs,
    // until a start asks it to give way.
    void exitCopyThatGivesWay()
    {
        const QString path = qEnvironmentVariable("QUORVEL_EXIT_COPY");
        if (path.isEmpty())
            QSKIP("started by startWaitsForTheLastExitCopy only");
        const std::unique_ptr<SideFileLock> claim = ClaimAppDir(path);
        QVERIFY(claim);
        std::printf("held\n");
        std::fflush(stdout);
        QDeadlineTimer limit(30000);
        while (!QFileInfo::exists(ExitCopyYieldPath(path)) && !limit.hasExpired())
            QThread::msleep(10);
        QVERIFY(!limit.hasExpired());
    }

    // A newcomer's first start on a folder of their own: it is laid out, the program says so once, and
    // the first start asks for the super user.
    void newFolderIsLaidOutAndAsksForTheSuperUser_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing folder") << false;
        QTest::newRow("empty folder") << true;
    }

    void newFolderIsLaidOutAndAsksForTheSuperUser()
    {
        QFETCH(bool, exists);
        QTemporaryDir parent;
        const QString shop = parent.filePath(u"shop"_s);
        if (exists)
            QVERIFY(QDir().mkpath(shop));
        ScriptedMsg msg;
        MemoryRegistry registry;
        bool asked = false;
        QLocale::Language language = QLocale::C;
        OnNextModal([&asked, &language](QWidget* w) {
            asked = qobject_cast<TForm_firstrun*>(w) != nullptr;
            language = QLocale().language();
            Child<QPushButton>(w, "BitBtnCancel")->click();
        });
        // The program speaks Chinese on a desktop in any language.
        QLocale::setDefault(QLocale::c());
        qputenv("QUORVEL_APPDIR", shop.toUtf8());
        const int code = RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QCOMPARE(code, 0);
        QVERIFY(AllModalsHandled());
        QVERIFY(asked);
        QCOMPARE(language, QLocale::Chinese);
        QCOMPARE(msg.infoTexts(), QStringList{u"已建立新的程序目录："_s + QDir::toNativeSeparators(shop)});
        for (const QString& name : {u"config.ini"_s, u"mail.ini"_s, u"db17.mdb"_s, u"zip"_s})
            QVERIFY2(QFileInfo::exists(QDir(shop).filePath(name)), qPrintable(name));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The first start on books of an earlier build shows the upgrade's window; 取消 there stops the
    // work, the operator is told that it stopped and goes on at the next start (not that the file
    // cannot be opened), and the next open finishes it: the searches find what LIKE finds.
    void upgradeStoppedWithItsCancelButton()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(u"db17.mdb"_s);
        writeEarlierBooks(path, 500);
        ScriptedMsg msg;
        MemoryRegistry registry;
        bool shown = false;
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&shown] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
                    shown = true;
                    if (auto* button = progress->findChild<QPushButton*>(); button && button->text() == u"取消"_s)
                        button->click();
                }
        });
        cancel.start(0);
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        cancel.stop();
        QVERIFY(shown);
        QCOMPARE(msg.infoTexts(), QStringList{u"数据文件的升级已停止，下次打开时继续。"_s});
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        QCOMPARE(indexedWangFang(path), 250);
    }

    // The first start on books of an earlier build: its window is painted before the open does
    // anything that grows with the books (filling a table's keys reads and writes all of it), with the
    // first step already named; 取消 there stops the work before it begins.
    void upgradeWindowBeforeWorkThatGrows()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(u"db17.mdb"_s);
        {
            Db db({path, false}, u"earlier"_s);
            Transaction tx(db);
            const QString remark(400, u'备');
            for (int i = 0; i < 20000; ++i)
                db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 客户要求) VALUES (?, ?, ?)"_s,
                        {u"JY-%1"_s.arg(i), i % 2 ? u"王芳"_s : u"李四"_s, remark});
            tx.commit();
        }
        dropSortKeys(path);
        const qint64 fileSize = QFileInfo(path).size();
        QVERIFY(fileSize > 16 * 1024 * 1024);
        ScriptedMsg msg;
        MemoryRegistry registry;
        QString firstStep;
        qint64 readAtFirst = -1;
        const qint64 readBefore = pagesInCache();
        // Taken when the window is first painted: what the operator sees.
        EventWatch painted(QEvent::Paint, [&](QObject* object) {
            auto* progress = qobject_cast<QProgressDialog*>(object);
            if (!progress || readAtFirst >= 0)
                return;
            readAtFirst = pagesInCache() - readBefore;
            firstStep = progress->labelText();
            QTimer::singleShot(0, progress, [progress] { progress->cancel(); });
        });
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QCOMPARE(firstStep, u"正在升级数据文件：计算排序键（交易）"_s);
        // The schema and a few pages: a small part of the trades' pages.
        QVERIFY2(readAtFirst < fileSize / 8, qPrintable(u"%1 of %2 bytes"_s.arg(readAtFirst).arg(fileSize)));
        QCOMPARE(msg.infoTexts(), QStringList{u"数据文件的升级已停止，下次打开时继续。"_s});
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The first start on books of an earlier build on a busy machine, where the window is painted
    // seconds after it was shown (here this thread sleeps in its first paint): the work that grows
    // with the books starts no thread before the window is painted, whatever the wait.
    void upgradeThreadsWaitForTheWindow()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(u"db17.mdb"_s);
        writeEarlierBooks(path, 500);
        dropSortKeys(path);
        ScriptedMsg msg;
        MemoryRegistry registry;
        const auto threads = [] {
            return QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        const qsizetype before = threads();
        qsizetype atPaint = -1;
        EventWatch painted(QEvent::Paint, [&](QObject* object) {
            auto* progress = qobject_cast<QProgressDialog*>(object);
            if (!progress || atPaint >= 0)
                return;
            QThread::sleep(3);
            atPaint = threads();
            QTimer::singleShot(0, progress, [progress] { progress->cancel(); });
        });
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        // The open's own thread, waiting for the window.
        QCOMPARE(atPaint, before + 1);
        QCOMPARE(msg.infoTexts(), QStringList{u"数据文件的升级已停止，下次打开时继续。"_s});
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The first start on books of an earlier build with a long table: the open leaves that table's
    // search index to be filled while the program is in use. It fills while the first dialog (here
    // the one that makes the super user) is on screen and answering, and what it filled finds what
    // LIKE finds.
    void longTableIndexedWhileTheFirstDialogShows()
    {
        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString path = app.filePath(u"db17.mdb"_s);
        writeEarlierBooks(path, 3000);
        // Held until the dialog shows: the fill's own thread would otherwise be done before it.
        const auto atOnceAgain = FillAfterTheOpen(0, 0);
        ScriptedMsg msg;
        MemoryRegistry registry;
        bool fillingAtFirst = false;
        bool filledMeanwhile = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || !dialog->isModal() || !dialog->isVisible())
                    continue;
                if (!fillingAtFirst && !filledMeanwhile) {
                    fillingAtFirst = substring::Filling(MainDb());
                    substring::FillForTests(0, -1);
                }
                if (!substring::Filling(MainDb())) {
                    filledMeanwhile = true;
                    dialog->reject(); // the program ends
                }
            }
        });
        watch.start(1);
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        watch.stop();
        QVERIFY(fillingAtFirst);
        QVERIFY(filledMeanwhile);
        QCOMPARE(msg.infoTexts(), QStringList());
        QVERIFY(QApplication::topLevelWidgets().isEmpty());

        {
            Db db({path, false}, u"filled"_s);
            QVERIFY(!db.exists(u"SELECT 1 FROM 交易_fts_fill"_s));
        }
        QCOMPARE(indexedWangFang(path), 1500);
    }
};

QUORVEL_TEST(startup, TestStartup)
#include "tst_startup.moc"
