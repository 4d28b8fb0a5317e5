// "关于" and "电子商情": what they show comes from the [Web] settings, links go through the one opener,
// and the news page is loaded only when the window is shown, only over https; a hostile page costs
// what its bounds allow.

#include "HeapPeak.h"
#include "HostilePeer.h"
#include "LoopbackCertificate.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "admin/AboutNews.h"
#include "admin/TForm_AD.h"
#include "admin/TForm_About.h"
#include "common/Globals.h"
#include "common/HttpFetch.h"
#include "common/IniFile.h"
#include "common/ShellWidget.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::Literals::StringLiterals;

namespace {

void SetWeb(TestAppDir& dir, const QString& key, const QString& value)
{
    IniFile config(dir.file(u"config.ini"_s));
    QVERIFY(config.load());
    QVERIFY(config.setValue(u"Web"_s, key, value));
    QVERIFY(config.save());
}

QLabel* Label(QWidget& w, const char* name)
{
    auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label)
        qFatal("no label %s", name);
    return label;
}

// An https server on loopback that answers every request with one page, under the tests' loopback
// certificate.
class NewsServer {
public:
    explicit NewsServer(QByteArray page) : m_page(std::move(page))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(testsupport::LoopbackCertificate)));
        tls.setPrivateKey(QSslKey(QByteArray(testsupport::LoopbackKey), QSsl::Rsa));
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: "
                                  + QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page);
                    socket->disconnectFromHost();
                });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QSslServer m_server;
    QByteArray m_page;
    QByteArray m_request;
};

// The client trusts the test certificate while it lives.
class TrustTestCertificate {
public:
    TrustTestCertificate() { HttpFetch::setTrustedCertificatesForTests(testsupport::LoopbackCertificate); }
    ~TrustTestCertificate() { HttpFetch::setTrustedCertificatesForTests({}); }
    TrustTestCertificate(const TrustTestCertificate&) = delete;
    TrustTestCertificate& operator=(const TrustTestCertificate&) = delete;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SetShellHook({}); }

    void aboutShowsVersionEngineAndSettings()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        QStringList opened;
        SetShellHook([&](const QString& call) { opened << call; });
        {
            TForm_About box;
            QCOMPARE(box.windowTitle(), u"关于"_s);
            QCOMPARE(Label(box, "Label5")->text(), u"Quorvel（标准版） 版本：%1"_s.arg(QString::fromUtf16(AppVersion)));
            // The engine the books are really kept in, with its version.
            const bool server = dir.db().onServer();
            const QString version = dir.db()
                                        .scalar(server ? u"SHOW server_version"_s : u"SELECT sqlite_version()"_s)
                                        .toString()
                                        .section(u' ', 0, 0);
            QVERIFY(version.contains(QRegularExpression(u"^\\d+\\.\\d+"_s)));
            QCOMPARE(Label(box, "Label9")->text(),
                     (server ? u"后台数据库:PostgreSQL "_s : u"后台数据库:SQLite "_s) + version);
            // A fresh installation names no address: the labels say where it is set, in which file, and
            // hold nothing to open.
            QCOMPARE(Label(box, "suiURLLabel1")->text(), u"（未设置：config.ini 的 [Web] Site）"_s);
            QCOMPARE(Label(box, "suiURLLabel2")->text(), u"（未设置：config.ini 的 [Web] Mail）"_s);
            for (const char* name : {"suiURLLabel1", "suiURLLabel2"})
                QCOMPARE(QFileInfo(Label(box, name)->toolTip()), QFileInfo(dir.file(u"config.ini"_s)));
            QVERIFY(Label(box, "suiURLLabel3")->isHidden());
            QVERIFY(opened.isEmpty());
        }
        SetWeb(dir, u"Site"_s, u"https://shop.example.cn/"_s);
        SetWeb(dir, u"Mail"_s, u"a@example.cn; <b>x</b>@example.cn ;b@example.cn"_s);
        TForm_About box;
        QVERIFY(Label(box, "suiURLLabel1")->text().contains(u"href=\"https://shop.example.cn\""_s));
        QVERIFY(Label(box, "suiURLLabel2")->text().contains(u"href=\"mailto:a@example.cn\""_s));
        QVERIFY(Label(box, "suiURLLabel3")->text().contains(u"href=\"mailto:b@example.cn\""_s));
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
            QVERIFY(box.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/about.png"_s));
        Q_EMIT Label(box, "suiURLLabel3")->linkActivated(u"mailto:b@example.cn"_s);
        Q_EMIT Label(box, "suiURLLabel1")->linkActivated(u"https://shop.example.cn"_s);
        QCOMPARE(opened, (QStringList{u"open mailto:b@example.cn"_s, u"open https://shop.example.cn"_s}));
        QVERIFY(msg.infoTexts().isEmpty());
    }

    void mailAddresses_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("two, either separator")
            << u" a@example.cn , b@example.cn;c@example.cn"_s
            << QStringList{u"a@example.cn"_s, u"b@example.cn"_s, u"c@example.cn"_s};
        QTest::newRow("not addresses dropped")
            << u"no-at-sign;a b@example.cn;mailto:x@example.cn;x@y?subject=hi;ok@example.cn"_s
            << QStringList{u"ok@example.cn"_s};
    }

    void mailAddresses()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, addresses);
        QCOMPARE(about::ParseMailAddresses(setting), addresses);
    }

    void newsAddress_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << u"  "_s << false;
        QTest::newRow("https") << u" https://news.example.cn/AD "_s << true;
        QTest::newRow("http") << u"http://news.example.cn/AD"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("no host") << u"https:///AD"_s << false;
        QTest::newRow("bare host") << u"news.example.cn/AD"_s << false;
    }

    void newsAddress()
    {
        QFETCH(QString, setting);
        QFETCH(bool, accepted);
        const about::NewsAddress news = about::CheckNewsAddress(setting);
        QCOMPARE(news.problem.isEmpty(), accepted);
        QCOMPARE(news.url.isValid(), accepted);
        if (accepted)
            QCOMPARE(news.url.toString(), setting.trimmed());
        else if (setting.trimmed().isEmpty())
            QCOMPARE(news.problem, u"没有设置商情页面的地址（config.ini 的 [Web] News）。"_s);
        else
            QVERIFY(news.problem.startsWith(u"商情页面的地址必须以 https:// 开头"_s));
    }

    void newsLoadsOnlyWhenShownAndEachTime()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        const auto browser = [](TForm_AD& w) { return w.findChild<QTextBrowser*>(u"CppWebBrowser1"_s); };
        {
            // Not configured: said in the window itself, nothing requested, no box in the way.
            TForm_AD news;
            news.show();
            QCOMPARE(news.requestsMade(), 0);
            QCOMPARE(browser(news)->toPlainText(), u"没有设置商情页面的地址（config.ini 的 [Web] News）。"_s);
        }
        SetWeb(dir, u"News"_s, u"http://127.0.0.1:1/AD"_s);
        {
            TForm_AD news;
            news.show();
            QCOMPARE(news.requestsMade(), 0);
            QVERIFY(browser(news)->toPlainText().startsWith(u"商情页面的地址必须以 https:// 开头"_s));
        }
        // Port 1 of the loopback refuses at once: the window shows why and the program asks nothing.
        SetWeb(dir, u"News"_s, u"https://127.0.0.1:1/AD"_s);
        TForm_AD news;
        QCOMPARE(news.requestsMade(), 0); // created at start-up, still hidden: no request
        QSignalSpy finished(&news, &TForm_AD::pageFinished);
        news.show();
        QCOMPARE(news.requestsMade(), 1);
        QVERIFY(finished.wait(10000));
        QVERIFY(browser(news)->toPlainText().startsWith(u"无法打开商情页面：https://127.0.0.1:1/AD"_s));
        news.close(); // only hides
        QVERIFY(!news.isVisible());
        news.show();
        QCOMPARE(news.requestsMade(), 2);
        QVERIFY(finished.wait(10000));
        QVERIFY(msg.shown().isEmpty());

        // Links on a page open in the desktop's programs through the one opener.
        QStringList opened;
        SetShellHook([&](const QString& call) { opened << call; });
        Q_EMIT browser(news)->anchorClicked(QUrl(u"/more.html"_s));
        Q_EMIT browser(news)->anchorClicked(QUrl(u"file:///etc/passwd"_s));
        QCOMPARE(opened, QStringList{u"open https://127.0.0.1:1/more.html"_s});
        QCOMPARE(msg.infoTexts().size(), 1); // the file link was refused
    }

    // A news page made to hurt the window (tables nested deep, a grid of millions of positions,
    // pictures naming a device or stated larger than any screen) is shown within a processor-time
    // budget and a few MB of heap: tables the view would take minutes or GBs over are not given to it,
    // and a page from the web loads no file of this machine.
    void hostilePage_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown"); // the start of the text shown
        QTest::newRow("tables nested 40") << QByteArray("<table><tr><td>").repeated(40) + "x" + QByteArray("</td></tr></table>").repeated(40)
                                          << u"商情页面太大或嵌套太深，不能在这里显示。"_s;
        QTest::newRow("wide spans") << "<table>" + QByteArray("<tr><td colspan=30000>x</td></tr>").repeated(1000) + "</table>"
                                    << u"商情页面太大或嵌套太深，不能在这里显示。"_s;
        QTest::newRow("huge pictures") << "<p>x" + QByteArray("<img width=100000 height=100000>").repeated(1000) + "</p>" << u"x"_s;
        QTest::newRow("device picture") << QByteArray("<p>x<img src=\"/dev/zero\"><img src=\"file:///dev/zero\"></p>") << u"x"_s;
        QTest::newRow("six-level table") << [] {
            QByteArray cell = "规格";
            for (int level = 0; level < 6; ++level)
                cell = "<table width=\"100%\" border=1><tr><td>" + cell + "</td><td>说明" + QByteArray::number(level)
                    + "</td></tr><tr><td colspan=2>" + QByteArray("本店新品上市 ").repeated(40) + "</td></tr></table>";
            return cell;
        }() << u"规格"_s;
    }

    void hostilePage()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        TestAppDir dir;
        ScriptedMsg msg;
        TrustTestCertificate trust;
        NewsServer server(page);
        QVERIFY(server.port());
        SetWeb(dir, u"News"_s, u"https://127.0.0.1:%1/AD"_s.arg(server.port()));
        TForm_AD news;
        news.resize(800, 600);
        auto* browser = news.findChild<QTextBrowser*>(u"CppWebBrowser1"_s);
        QSignalSpy finished(&news, &TForm_AD::pageFinished);
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            news.show();
            QVERIFY(finished.wait(30000));
            browser->document()->size();
            browser->viewport()->grab();
        });
        qInfo("%s: %s, %lld bytes of heap at most", QTest::currentDataTag(), qPrintable(clock.describe()), heap);
        // Processor time with a wide margin: the pictures stated larger than any screen took up to 6.4 s
        // beside other work, which slows each instruction too; the faults kept out cost minutes.
        QVERIFY_WITHIN(clock, 40000, QString::fromLatin1(QTest::currentDataTag()));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 32 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY2(browser->toPlainText().trimmed().startsWith(shown), qPrintable(browser->toPlainText().left(80)));
        QVERIFY(msg.shown().isEmpty());
    }

    // A page that never ends is cut while it arrives, past the page's limit, and so is one whose status
    // line or headers never end: the window says why, the server got out little more than the limit
    // and the program held it once at most.
    void endlessPageCutWhileArriving_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("why");
        QTest::newRow("endless page") << u"/endless"_s << u"对方的答复超过 4194304 字节，已中止。"_s;
        QTest::newRow("endless reason phrase") << u"/reason"_s << u"对方答复的状态行或头部太长，已中止。"_s;
        QTest::newRow("endless headers") << u"/headers"_s << u"对方答复的状态行或头部太长，已中止。"_s;
    }

    void endlessPageCutWhileArriving()
    {
        QFETCH(QString, path);
        QFETCH(QString, why);
        TestAppDir dir;
        ScriptedMsg msg;
        TrustTestCertificate trust;
        testsupport::HostilePeer peer(testsupport::LoopbackCertificate, testsupport::LoopbackKey);
        QVERIFY(peer.port() != 0);
        SetWeb(dir, u"News"_s, peer.base("https") + path);
        TForm_AD news;
        auto* browser = news.findChild<QTextBrowser*>(u"CppWebBrowser1"_s);
        QSignalSpy finished(&news, &TForm_AD::pageFinished);
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            news.show();
            QVERIFY(finished.wait(60000));
        });
        const qint64 sent = peer.sentOn(path);
        qInfo("%s: %s, %lld bytes of heap at most, %lld bytes taken from the server", QTest::currentDataTag(),
              qPrintable(clock.describe()), heap, sent);
        QCOMPARE(browser->toPlainText(), u"无法打开商情页面：%1%2\n%3"_s.arg(peer.base("https"), path, why));
        QVERIFY2(sent >= 0 && sent < 40 * 1024 * 1024, qPrintable(u"%1 bytes taken"_s.arg(sent)));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 64 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY_WITHIN(clock, 20000, path);
        QVERIFY(msg.shown().isEmpty());
    }
};

QUORVEL_TEST(about, TestAbout)
#include "tst_about.moc"
