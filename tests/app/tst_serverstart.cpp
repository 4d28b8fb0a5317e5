// The start against books on a PostgreSQL server, as the program runs it: a server that answers and
// refuses the books is told in the window in the words of quorvel-server, and only a server that cannot
// be reached brings the offer of local mode. Runs where QUORVEL_TEST_SERVER names a server.

#include "ScriptedMsg.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "app/AppDir.h"
#include "app/ProgramUi.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ConnectFailed = u"连接数据库失败，请确认服务器正常开启！"_s;
const QString AskLocal = u"需要将数据设置成本地运用模式吗？"_s;

// A new database on the test server, made by `made` (its name for %1) and then `statements`, dropped
// when the object goes.
struct ServerDatabase {
    const QString maintenance = qEnvironmentVariable("QUORVEL_TEST_SERVER");
    const QString name = u"start_"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QString address;
    ServerDatabase(const QString& made, const QStringList& statements)
    {
        server::RunStatements(maintenance, {made.arg(name)}, u"%1"_s);
        QUrl url(maintenance);
        url.setPath(u'/' + name);
        address = url.toString();
        if (!statements.isEmpty())
            server::RunStatements(address, statements, u"%1"_s);
    }
    ~ServerDatabase()
    {
        try {
            server::RunStatements(maintenance, {u"DROP DATABASE %1 WITH (FORCE)"_s.arg(name)}, u"%1"_s);
        } catch (const DbError&) {
        }
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
};

// What `quorvel-server create` says of the database on its error output.
QString ToolSays(const QString& address)
{
    QProcess p;
    p.start(QString::fromUtf8(QUORVEL_SERVER_TOOL), {u"create"_s, address});
    if (!p.waitForFinished(120000))
        return u"quorvel-server did not end"_s;
    return QString::fromUtf8(p.readAllStandardError()).trimmed();
}

} // namespace

class TestServerStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        ResetProcessState();
        ResetEndRequest();
    }

    // A database whose letters fold otherwise, with the books an earlier build put there, and one
    // without a shop's tables: the start ends with the server's refusal in a box, word for word the
    // line quorvel-server prints (the README's createdb line in it where the folding is the cause), asks
    // nothing and leaves config.ini in network mode. A server that cannot be reached still brings the
    // offer of local mode.
    void serverRefusalShownAsTheToolSaysIt_data()
    {
        QTest::addColumn<QString>("made");       // CREATE DATABASE, %1 its name; empty: no server there
        QTest::addColumn<bool>("shopTables");    // the shop's tables made on it
        QTest::addColumn<QStringList>("says");   // words the refusal holds
        QTest::addColumn<bool>("toolRefuses");   // quorvel-server create refuses it too, in the same line
        QTest::newRow("LC_CTYPE C, an earlier build's books")
            << u"CREATE DATABASE %1 TEMPLATE template0 ENCODING UTF8 LOCALE 'C' LOCALE_PROVIDER libc"_s << true
            << QStringList{u"比较文字的方式与本系统不同"_s, u"LC_CTYPE C"_s, server::FittingDatabaseCommand} << true;
        QTest::newRow("no shop's tables")
            << u"CREATE DATABASE %1 TEMPLATE template0 ENCODING UTF8 LOCALE 'C.UTF-8' LOCALE_PROVIDER libc"_s << false
            << QStringList{u"不是本系统的数据库"_s, u"缺少数据表"_s} << false;
        QTest::newRow("nothing listens") << QString() << false << QStringList{} << false;
    }

    void serverRefusalShownAsTheToolSaysIt()
    {
        QFETCH(QString, made);
        QFETCH(bool, shopTables);
        QFETCH(QStringList, says);
        QFETCH(bool, toolRefuses);
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        std::optional<ServerDatabase> books;
        QString address;
        if (made.isEmpty()) {
            QTemporaryDir none;
            address = u"postgresql:///books?host=%1"_s.arg(none.path());
        } else {
            books.emplace(made, shopTables ? QStringList{u"BEGIN"_s} + server::SchemaStatements() + QStringList{u"COMMIT"_s}
                                           : QStringList{});
            address = books->address;
        }
        const bool refused = !says.isEmpty();
        const QString toolSays = toolRefuses ? ToolSays(address) : QString();

        QTemporaryDir app;
        LayOutAppDir(app.path());
        const QString configPath = app.filePath(u"config.ini"_s);
        {
            IniFile config(configPath);
            QVERIFY(config.load());
            config.setIntValue(u"DateMode"_s, u"Flag"_s, 1);
            QVERIFY(config.setValue(u"DateMode"_s, u"Path"_s, address));
            QVERIFY(config.save());
        }
        QVERIFY(QFile::remove(app.filePath(u"db17.mdb"_s)));
        ScriptedMsg msg;
        msg.answer(true); // local mode, were it offered
        MemoryRegistry registry;
        qputenv("QUORVEL_APPDIR", app.path().toUtf8());
        const int code = RunProgram(*qApp);
        qunsetenv("QUORVEL_APPDIR");
        QCOMPARE(code, 1);
        IniFile after(configPath);
        QVERIFY(after.load());
        if (refused) {
            QCOMPARE(msg.texts().size(), 1);
            for (const QString& words : says)
                QVERIFY2(msg.texts().first().contains(words), qPrintable(msg.texts().first()));
            if (toolRefuses)
                QCOMPARE(msg.texts().first(), toolSays);
            QCOMPARE(after.value(u"DateMode"_s, u"Flag"_s), u"1"_s);
        } else {
            QCOMPARE(msg.texts(), (QStringList{ConnectFailed, AskLocal, u"已经设置成本地运用模式"_s}));
            QCOMPARE(after.value(u"DateMode"_s, u"Flag"_s), u"0"_s);
        }
        QVERIFY(!QFileInfo::exists(app.filePath(u"db17.mdb"_s))); // no empty books made
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
};

QUORVEL_TEST(serverstart, TestServerStart)
#include "tst_serverstart.moc"
