// The windows that ask a peer over HTTP (text messages, feedback, news) close at once while the peer's
// host name is still being looked up, and tell nothing of the request they dropped.
//
// The lookup is the system's own, made to ask a DNS server on loopback that never answers: each test
// function runs again in a copy of this program inside user, network and mount namespaces of its own,
// where /etc/resolv.conf names 127.0.0.1 (30 s a try, two tries) and a socket on its port 53 takes the
// questions without ever answering. Where namespaces are not allowed the tests are skipped.

#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/TForm_AD.h"
#include "admin/TForm_feedback.h"
#include "common/IniFile.h"
#include "common/Session.h"
#include "customers/SecretStore.h"
#include "customers/SmsGateway.h"
#include "customers/TForm_SM.h"
#include "customers/TextMessages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const char InNamespacesVariable[] = "QUORVEL_SILENT_DNS";

// A close must come within this; the lookup it interrupts runs a minute.
constexpr qint64 CloseBoundMs = 5000;

bool InNamespaces() { return qEnvironmentVariableIsSet(InNamespacesVariable); }

void SetWeb(const QString& path, const QString& key, const QString& value)
{
    IniFile config(path);
    QVERIFY(config.load());
    QVERIFY(config.setValue(u"Web"_s, key, value));
    QVERIFY(config.save());
}

// A lookup of the system's own, on a thread of its own: whether it has come back.
std::shared_ptr<std::atomic<bool>> StartLookup(const char* name)
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::thread([answered, name] {
        addrinfo* found = nullptr;
        if (getaddrinfo(name, "443", nullptr, &found) == 0)
            freeaddrinfo(found);
        *answered = true;
    }).detach();
    return answered;
}

// Deletes the window as its closing does, and answers how long that took.
template <typename Window>
qint64 TimedDelete(Window* window)
{
    QElapsedTimer clock;
    clock.start();
    delete window;
    return clock.elapsed();
}

} // namespace

class TestLookupClose : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    std::unique_ptr<QUdpSocket> m_silentDns;
    std::shared_ptr<std::atomic<bool>> m_probe;

    // Runs the current test function in a copy of this program inside the namespaces; its verdict is
    // this one's.
    void runInNamespaces()
    {
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(InNamespacesVariable), u"1"_s);
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(u"unshare"_s, {u"--user"_s, u"--map-root-user"_s, u"--net"_s, u"--mount"_s, u"--"_s,
                                  QCoreApplication::applicationFilePath(), u"lookupclose"_s,
                                  QString::fromLatin1(QTest::currentTestFunction())});
        if (!copy.waitForStarted(10000))
            QSKIP("unshare (util-linux) is not there");
        const bool ended = copy.waitForFinished(600000);
        const QByteArray output = copy.readAll();
        qInfo().noquote() << QString::fromUtf8(output);
        if (output.startsWith("unshare:"))
            QSKIP("namespaces are not allowed here");
        QVERIFY2(ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, "failed inside");
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!InNamespaces())
            return;
        // The loopback of a new network namespace is down.
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(s >= 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        QVERIFY(ioctl(s, SIOCGIFFLAGS, &lo) == 0);
        lo.ifr_flags = short(lo.ifr_flags | IFF_UP);
        QVERIFY(ioctl(s, SIOCSIFFLAGS, &lo) == 0);
        close(s);

        m_silentDns = std::make_unique<QUdpSocket>();
        QVERIFY(m_silentDns->bind(QHostAddress::LocalHost, 53));

        // The host names go to DNS alone (no resolver daemon of the desktop), and DNS is the one above.
        const std::pair<const char*, QByteArray> files[] = {
            {"/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n"},
            {"/etc/nsswitch.conf", "hosts: files dns\n"}};
        for (const auto& [target, text] : files) {
            const QString own = m_files.filePath(QFileInfo(QString::fromLatin1(target)).fileName());
            QFile f(own);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
            f.close();
            QVERIFY2(mount(QFile::encodeName(own).constData(), target, nullptr, MS_BIND, nullptr) == 0, target);
        }
        // A lookup of the system's own, started first: still unanswered after a close, it shows that
        // the name the window asked for was not answered either.
        m_probe = StartLookup("probe.never-answers.test");
    }

    void feedbackCloses()
    {
        if (!InNamespaces())
            return runInNamespaces();
        TestAppDir dir;
        ScriptedMsg msg;
        SetWeb(dir.file(u"config.ini"_s), u"Feedback"_s, u"https://feedback.never-answers.test/RcvFeedback.asp"_s);
        auto* form = new TForm_feedback;
        form->findChild<QPlainTextEdit*>(u"Memo1"_s)->setPlainText(u"建议"_s);
        form->BitBtn1Click();
        QVERIFY(form->sending());
        QTest::qWait(300);
        QVERIFY(form->sending());
        const qint64 ms = TimedDelete(form);
        QVERIFY2(ms < CloseBoundMs, qPrintable(u"the close took %1 ms"_s.arg(ms)));
        QVERIFY2(!m_probe->load(), "a lookup was answered: the resolver did not ask the silent server");
        QTest::qWait(300);
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    void newsCloses()
    {
        if (!InNamespaces())
            return runInNamespaces();
        TestAppDir dir;
        ScriptedMsg msg;
        SetWeb(dir.file(u"config.ini"_s), u"News"_s, u"https://news.never-answers.test/AD"_s);
        auto* news = new TForm_AD;
        news->show();
        QVERIFY(news->loading());
        QTest::qWait(300);
        QVERIFY(news->loading());
        const qint64 ms = TimedDelete(news);
        QVERIFY2(ms < CloseBoundMs, qPrintable(u"the close took %1 ms"_s.arg(ms)));
        QVERIFY2(!m_probe->load(), "a lookup was answered: the resolver did not ask the silent server");
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    void textMessagesClose()
    {
        if (!InNamespaces())
            return runInNamespaces();
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        const QString service = u"https://sms.never-answers.test"_s;
        SetWeb(shop.dir.file(u"config.ini"_s), customers::SmsAccountKey, service);
        SetWeb(shop.dir.file(u"config.ini"_s), customers::SmsServiceKey, service + u"/"_s);
        shop.insertRow(u"短信设置"_s, {{u"联通手机号码"_s, u"13000000001"_s}, {u"联通区域码"_s, u"zjlt"_s}});
        Secrets().write(customers::SmsPasswordKey(customers::SmsCarrier::Unicom), u"pw"_s);
        // Opening with a number logs in to the service at once.
        auto* window = new TForm_SM(nullptr, {u"13112345678"_s, {}, {}});
        QVERIFY(window->gateway()->loginPending());
        QTest::qWait(300);
        QVERIFY(window->gateway()->loginPending());
        const qint64 ms = TimedDelete(window);
        QVERIFY2(ms < CloseBoundMs, qPrintable(u"the close took %1 ms"_s.arg(ms)));
        QVERIFY2(!m_probe->load(), "a lookup was answered: the resolver did not ask the silent server");
        QCOMPARE(msg.infoTexts(), QStringList());
    }
};

QUORVEL_TEST(lookupclose, TestLookupClose)
#include "tst_lookupclose.moc"
