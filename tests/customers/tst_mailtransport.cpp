// The mail leaving the shop, for real on loopback: the SMTP server with and without authentication and
// TLS, the SOCKS5 proxy, the failures the operator is told about, the message as a reader decodes it,
// and direct delivery to the exchangers of a domain.

#include "TestRegistry.h"
#include "tst_mailsink.h"

#include "customers/MailMessage.h"
#include "customers/MailSendingUi.h"
#include "customers/MailSettings.h"
#include "customers/MailTransport.h"
#include "customers/SecretStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <ctime>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using namespace mailtest;

namespace {

// A mail full of awkward content: a line break in the sender's name, Chinese quotation marks in
// the subject and a body line that is a single dot. Tests that only need some message use it as
// well.
OutgoingMail SampleMail()
{
    OutgoingMail m;
    m.fromName = u"小店\r\n店主"_s;
    m.fromAddr = u"shop@example.cn"_s;
    m.to = {u"buyer@example.cn"_s};
    m.subject = u"来自“小店”的发货通知"_s;
    // In SMTP a line with a lone dot ends the message. Unless the sender doubles that dot, the
    // mail would be cut after 王五您好.
    m.body = u"王五您好：\n.\n货已发出。"_s;
    return m;
}

// An endpoint given as an IP address, so that no name lookup is involved, with neither login nor
// proxy set. Tests change single fields of the copy they get.
SmtpEndpoint Local(quint16 port)
{
    SmtpEndpoint e;
    e.host = u"127.0.0.1"_s;
    e.port = port;
    e.connectTimeoutSeconds = 5;
    e.timeoutSeconds = 30;
    return e;
}

// The envelope is passed apart from the message: `to` decides who receives the mail, whatever the
// To header says. RunBlocking has to keep this thread's event loop turning during the send, since
// test sockets, such as the one counting lookups below, are served from it.
MailResult Send(const SmtpEndpoint& e, const QByteArray& message, const QStringList& to = {u"buyer@example.cn"_s})
{
    return RunBlocking([&] { return SendSmtp(e, u"shop@example.cn"_s, to, message); });
}

// A port nothing listens on.
quint16 ClosedPort()
{
    // Port 0 lets the system pick a free number. The server closes when it goes out of scope, so
    // the number is free on return and stays so only until another process takes it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Stands in for the DNS query. `answer` has three states: a list of exchangers in the order to try
// them, an empty list for a domain without an MX record, and nullopt for a failed lookup. `asked`
// records the domains, so a test can also prove that no question was put.
class FakeLookup final : public MailExchangerLookup {
public:
    std::optional<QStringList> answer;
    QStringList asked;
    std::optional<QStringList> exchangers(const QString& domain, const QString&) override
    {
        asked << domain;
        return answer;
    }
};

} // namespace

// Each test sends through the real transport code to servers it starts on loopback, then compares
// three things: the MailResult, the texts made from it for the operator, and what the server
// recorded.
class TestMailTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without TLS reports no
        // failures for it.
        if (!QSslSocket::supportsSsl())
            QSKIP("Qt has no TLS backend here (qt6 openssl plugin)");
    }

    // Builds a message, sends it and parses what the server received, so that encoding, transfer
    // and line ends are checked together.
    void messageAsTheReaderSeesIt()
    {
        SmtpSink sink;
        const quint16 port = sink.start();
        QVERIFY(port);
        QTemporaryDir dir;
        QFile f(dir.filePath(u"发货单.txt"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("A,B\n");
        // Closing writes the buffered bytes to disk; LoadAttachments reads the file by its name
        // right afterwards.
        f.close();
        OutgoingMail mail = SampleMail();
        // If the line break reached the header, "Bcc: x@y" would become a header of its own. The
        // break has to turn into a blank and the text stay part of the subject.
        mail.subject = u"a\r\nBcc: x@y "_s + mail.subject;
        // The same file twice: both copies must arrive under the same name, neither merged nor
        // renamed. With the text that makes three parts.
        const auto files = LoadAttachments({f.fileName(), f.fileName()});
        QVERIFY(files);
        mail.attachments = *files;

        const MailResult r = Send(Local(port), BuildMimeMessage(mail, QDateTime(QDate(2026, 3, 9), QTime(8, 0))));
        QVERIFY2(r.sent(), qPrintable(r.error));
        QCOMPARE(sink.mails.size(), 1);
        QCOMPARE(sink.mails[0].from, u"shop@example.cn"_s);
        QCOMPARE(sink.mails[0].recipients, QStringList{u"buyer@example.cn"_s});
        QVERIFY(!sink.commands.contains(u"AUTH"_s));

        const ReadMail read = Read(sink.mails[0].data);
        // values() returns every Subject header, so a second one would fail here, where a lookup
        // of a single value could miss it.
        QCOMPARE(read.headers.values(u"subject"_s), QStringList{u"a Bcc: x@y 来自“小店”的发货通知"_s});
        QVERIFY(!read.headers.contains(u"bcc"_s));
        QCOMPARE(read.header(u"from"_s), u"小店 店主 <shop@example.cn>"_s);
        QCOMPARE(read.header(u"to"_s), u"buyer@example.cn"_s);
        QVERIFY(read.header(u"date"_s).startsWith(u"Mon, 09 Mar 2026 08:00:00"_s));
        QVERIFY(read.header(u"message-id"_s).endsWith(u"@example.cn>"_s));
        QCOMPARE(read.parts.size(), 3);
        // The bare line feeds of the body arrive as CR LF, and the line with the lone dot is
        // intact.
        QCOMPARE(read.text(), u"王五您好：\r\n.\r\n货已发出。"_s);
        for (int i = 1; i <= 2; ++i) {
            QCOMPARE(read.parts[i].fileName, u"发货单.txt"_s);
            QCOMPARE(read.parts[i].content, QByteArray("A,B\n"));
        }
    }

    // The whole Date header, read back by Python's mail library, names the instant the mail was built
    // at, in zones east and west of UTC and in one half an hour off.
    void dateHeaderReadBackByAnotherParser_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("offsetSeconds");
        QTest::newRow("east") << QByteArray("Asia/Shanghai") << 8 * 3600;
        // Minus five hours holds because the date used is in January; in summer New York is four
        // hours behind UTC.
        QTest::newRow("west") << QByteArray("America/New_York") << -5 * 3600;
        QTest::newRow("half hour") << QByteArray("Asia/Kolkata") << 5 * 3600 + 1800;
    }

    void dateHeaderReadBackByAnotherParser()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, offsetSeconds);
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; the guard needs the difference to restore the exact state.
        const QByteArray oldTz = qgetenv("TZ");
        // TZ belongs to the whole process, so later tests would run in the wrong zone. The guard
        // also restores it when a failed check or a skip leaves the function early.
        const auto restore = qScopeGuard([&] {
            if (oldTz.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", oldTz);
            tzset();
        });
        qputenv("TZ", tz);
        // Makes the C library read the changed TZ again; without it the former zone could stay in
        // force.
        tzset();
        const qint64 instant = QDateTime(QDate(2026, 1, 9), QTime(1, 2, 3), Qt::UTC).toSecsSinceEpoch();
        const QDateTime local = QDateTime::fromSecsSinceEpoch(instant); // the shop's clock
        // Proves that the zone took effect before the header is judged. A machine without this
        // zone's data fails here and not in the Python comparison.
        QCOMPARE(local.offsetFromUtc(), offsetSeconds);
        const QByteArray message = BuildMimeMessage(SampleMail(), local);
        const qsizetype end = message.indexOf("\r\n");
        // Date has to be the first header, because the value is cut out from the end of "Date: "
        // (6 characters) to the first line end.
        QVERIFY(message.startsWith("Date: ") && end > 0);
        const QByteArray value = message.mid(6, end - 6);

        QProcess python;
        // Prints the instant and the offset separately: a header with the right instant but
        // written in another zone has to fail too.
        python.start(u"python3"_s, {u"-c"_s, u"import sys, email.utils\n"
                                               "d = email.utils.parsedate_to_datetime(sys.argv[1])\n"
                                               "print(int(d.timestamp()), int(d.utcoffset().total_seconds()))"_s,
                                     QString::fromLatin1(value)});
        // Only a missing interpreter skips the test. A Python that starts and cannot parse the
        // value exits with an error and fails it.
        if (!python.waitForStarted())
            QSKIP("python3 is not on this machine");
        QVERIFY(python.waitForFinished());
        QVERIFY2(python.exitCode() == 0, value + ": " + python.readAllStandardError());
        const QStringList read = QString::fromLatin1(python.readAllStandardOutput()).simplified().split(u' ');
        // The extra parentheses keep the macro from taking the comma inside the braces for one
        // between its arguments.
        QCOMPARE(read, (QStringList{QString::number(instant), QString::number(offsetSeconds)}));
    }

    void authenticationAndTls_data()
    {
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<bool>("offerStartTls");
        QTest::addColumn<bool>("implicitTls");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("authSeen");
        QTest::newRow("login over STARTTLS") << true << true << false << u"secret"_s << int(MailOutcome::Sent) << true;
        QTest::newRow("login over TLS from the start") << true << false << true << u"secret"_s << int(MailOutcome::Sent) << true;
        // With a login but no TLS on offer the send ends before AUTH, so the password does not
        // cross the network in the clear.
        QTest::newRow("no TLS: refused before AUTH") << true << false << false << u"secret"_s << int(MailOutcome::ConnectFailed) << false;
        // The server does see AUTH here, yet a refused login counts as a failed connection and not
        // as a failed sending.
        QTest::newRow("wrong password") << true << true << false << u"wrong"_s << int(MailOutcome::ConnectFailed) << true;
        // Encryption does not depend on a login: STARTTLS is used whenever it is offered, and the
        // check on `encrypted` below covers this row too.
        QTest::newRow("no login, STARTTLS taken") << false << true << false << QString() << int(MailOutcome::Sent) << false;
    }

    void authenticationAndTls()
    {
        QFETCH(bool, authenticate);
        QFETCH(bool, offerStartTls);
        QFETCH(bool, implicitTls);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        QFETCH(bool, authSeen);
        CertificateFile ca;
        SmtpSink sink;
        sink.user = authenticate ? u"shop"_s : QString();
        sink.password = u"secret"_s;
        sink.startTls = offerStartTls;
        sink.implicitTls = implicitTls;
        const quint16 port = sink.start();
        SmtpEndpoint e = Local(port);
        // Logins need a certificate that verifies, and this file makes the sink's own pass.
        // Without it the rows with a login would fail for another reason than the one they test.
        e.caFile = ca.path();
        e.implicitTls = implicitTls;
        e.authenticate = authenticate;
        // The user is filled in for the row without a login as well, so that row shows that the
        // flag decides and not the presence of a name.
        e.user = u"shop"_s;
        e.password = password;
        const MailResult r = Send(e, BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()));
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(sink.commands.contains(u"AUTH"_s), authSeen);
        if (r.sent()) {
            QCOMPARE(sink.mails.size(), 1);
            QVERIFY(sink.mails[0].encrypted);
            QCOMPARE(sink.mails[0].authenticated, authenticate);
        } else {
            QVERIFY(sink.mails.isEmpty());
            QVERIFY(ComposerFailureText(r).startsWith(u"网络连接失败！\n"_s));
            QVERIFY(!r.error.isEmpty());
            // The error text is shown to the operator, so the password must not appear in it.
            QVERIFY(!r.error.contains(u"secret"_s));
        }
    }

    void failures()
    {
        // One message serves all the cases; only the endpoint and the envelope change.
        const QByteArray message = BuildMimeMessage(SampleMail(), QDateTime::currentDateTime());
        // Nothing listening.
        MailResult r = Send(Local(ClosedPort()), message);
        QCOMPARE(r.outcome, MailOutcome::ConnectFailed);
        QVERIFY(ComposerFailureText(r).startsWith(u"网络连接失败！\n"_s));
        QCOMPARE(QueueStateText(r.outcome), u"连接失败"_s);

        // The server refuses the recipient.
        SmtpSink sink;
        sink.refuseRecipient = u"gone@example.cn"_s;
        const quint16 port = sink.start();
        r = Send(Local(port), message, {u"gone@example.cn"_s});
        QCOMPARE(r.outcome, MailOutcome::SendFailed);
        QVERIFY(ComposerFailureText(r).startsWith(u"邮件发送失败，请检查是否正确设置邮件信息!\n"_s));
        // The server's reply code has to reach the operator, since the fixed first line alone does
        // not tell why the mail was refused.
        QVERIFY2(r.error.contains(u"550"_s), qPrintable(r.error));
        QCOMPARE(QueueStateText(r.outcome), u"发送失败"_s);

        // A recipient that would change the command is refused before connecting.
        const int before = sink.connections;
        // The second address closes the angle bracket and brings a RCPT command of its own. One
        // such entry stops the whole send, the proper first address included.
        r = Send(Local(port), message, {u"a@b.cn"_s, u"x@y>\r\nRCPT TO:<z@w"_s});
        QCOMPARE(r.outcome, MailOutcome::BadAddress);
        // An unchanged count proves that the check comes before the connection and not in the
        // middle of a transaction.
        QCOMPARE(sink.connections, before);
        QCOMPARE(QueueStateText(r.outcome), u"地址无效"_s);
    }

    // A DNS server that never answers holds the system's lookup of the server's name for as long as
    // the system's resolver waits (here two tries of 30 s); the send gives up at its connect timeout,
    // in the words the HTTP client uses. The system's resolver is pointed at a socket on loopback that
    // reads and never replies: the test runs again in a user, mount and network namespace of its own,
    // under a resolv.conf of its own.
    void nameLookupEndsAtTheConnectTimeout()
    {
        // The function runs twice. The outer run lacks the variable, starts this same program
        // inside the namespaces and judges its exit code; everything after this block runs only in
        // the inner one.
        if (!qEnvironmentVariableIsSet("QUORVEL_SILENT_RESOLVER")) {
            QTemporaryDir dir;
            const QString conf = dir.filePath(u"resolv.conf"_s);
            QFile f(conf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two tries of 30 s make the resolver wait for 60 s, far beyond the 3 s granted to the
            // send.
            f.write("nameserver 127.0.0.1\noptions timeout:30 attempts:2\n");
            f.close();
            QProcess inside;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QUORVEL_SILENT_RESOLVER"_s, u"1"_s);
            inside.setProcessEnvironment(env);
            // Puts the error output into the same stream, because the check for a message starting
            // with "unshare:" reads only one.
            inside.setProcessChannelMode(QProcess::MergedChannels);
            // The options map the user to root and give the process its own network and mounts.
            // The word after the script becomes $0, so the resolv.conf is $1 and the program $2. A
            // new network namespace starts with loopback down, hence the ip command. Exit code 77
            // marks a step the machine does not permit.
            inside.start(u"unshare"_s, {u"-rnm"_s, u"sh"_s, u"-c"_s,
                                        u"mount --bind \"$1\" /etc/resolv.conf || exit 77; ip link set lo up || exit 77; "
                                        u"exec \"$2\" mailtransport nameLookupEndsAtTheConnectTimeout"_s,
                                        u"sh"_s, conf, QCoreApplication::applicationFilePath()});
            if (!inside.waitForStarted())
                QSKIP("no unshare here");
            QVERIFY(inside.waitForFinished(600000));
            const QByteArray output = inside.readAll();
            // Exit code 1 alone is ambiguous, since a failing inner test can return it too. It
            // counts as a missing feature only if the output begins with unshare's own message;
            // anything else non-zero is a failure.
            if (inside.exitCode() == 77 || (inside.exitCode() == 1 && output.startsWith("unshare:")))
                QSKIP(qPrintable(u"no user namespace here: "_s + QString::fromLocal8Bit(output)));
            QVERIFY2(inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0, output.constData());
            return;
        }
        QUdpSocket silent;
        // Port 53 is open only to a privileged process on a usual Linux; the root mapping of the
        // new namespace makes this bind possible.
        QVERIFY(silent.bind(QHostAddress::LocalHost, 53));
        int questions = 0;
        connect(&silent, &QUdpSocket::readyRead, &silent, [&] {
            // Every waiting datagram has to be taken out, as Qt does not signal readyRead again
            // while one is left unread.
            while (silent.hasPendingDatagrams()) {
                silent.receiveDatagram();
                ++questions;
            }
        });
        SmtpEndpoint e;
        // It has to be a name: with an IP address there would be no lookup and the test would
        // measure nothing.
        e.host = u"mail.shop.example"_s;
        e.port = 25;
        e.connectTimeoutSeconds = 3;
        e.timeoutSeconds = 30;
        const QByteArray message = BuildMimeMessage(SampleMail(), QDateTime::currentDateTime());
        QElapsedTimer clock;
        clock.start();
        const MailResult r = Send(e, message);
        // The limit checked below is 30 s and not 3 s, which leaves room for a slow machine and
        // still lies well under the resolver's 60 s.
        const qint64 waited = clock.elapsed();
        QVERIFY(questions > 0); // the lookup did ask the silent server
        // The resolver alone waits a minute; the send's own bound is 3 s.
        QVERIFY2(waited < 30000, qPrintable(u"waited %1 ms: %2"_s.arg(waited).arg(r.error)));
        QCOMPARE(r.outcome, MailOutcome::ConnectFailed);
        // The text names the limit and the host, so the operator can tell a server that did not
        // answer from one that refused.
        QCOMPARE(r.error, u"在 3 秒内没有连上 mail.shop.example，已中止。"_s);
        QCOMPARE(ComposerFailureText(r), u"网络连接失败！\n在 3 秒内没有连上 mail.shop.example，已中止。"_s);
    }

    // A real server that takes the connection but refuses a recipient, or the message at its end
    // (content filters, size limits and spam checks answer there): a sending failure, not a network
    // one, and the operator reads the server's own words.
    void refusalInTheTransaction_data()
    {
        // Each row fills one of the two replies and leaves the other empty; an empty one lets that
        // step of the transaction pass.
        QTest::addColumn<QString>("rcptReply");
        QTest::addColumn<QString>("dataReply");
        QTest::newRow("451 at the end: try later") << QString() << u"451 4.7.1 greylisted, try later"_s;
        QTest::newRow("554 at the end: refused") << QString() << u"554 5.7.1 message rejected as spam"_s;
        QTest::newRow("550 to the recipient") << u"550 5.2.2 mailbox full"_s << QString();
    }

    void refusalInTheTransaction()
    {
        QFETCH(QString, rcptReply);
        QFETCH(QString, dataReply);
        RealSmtpServer server;
        server.rcptReply = rcptReply;
        server.dataReply = dataReply;
        const quint16 port = server.start();
        QVERIFY2(port, qPrintable(server.error()));
        const MailResult r = Send(Local(port), BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()));
        QCOMPARE(r.outcome, MailOutcome::SendFailed);
        // One of the two replies is empty, so their sum is the one sentence the server spoke,
        // expected word for word after the fixed first line.
        QCOMPARE(ComposerFailureText(r), u"邮件发送失败，请检查是否正确设置邮件信息!\n"_s + rcptReply + dataReply);
        QCOMPARE(QueueStateText(r.outcome), u"发送失败"_s);
        QVERIFY(server.mails().isEmpty());
    }

    // A refusal is shown, so a server that talks on is cut short, and what it says cannot move the
    // message box's text around (escape sequences, line breaks of its own).
    void longRefusalIsCutShort()
    {
        SmtpSink sink;
        sink.refuseRecipient = u"gone@example.cn"_s;
        sink.refusal.clear();
        // Each line is 114 bytes long, so the 2000 of them come to about 228 KB. "550-" with a
        // hyphen announces a further line; only the "550 " with a blank added last ends the reply.
        for (int i = 0; i < 2000; ++i)
            sink.refusal += "550-5.1.1 \x1b[31mno such user\x1b[0m " + QByteArray(80, 'x') + "\r\n";
        sink.refusal += "550 5.1.1 gone\r\n";
        const quint16 port = sink.start();
        QVERIFY(port);
        const MailResult r =
            Send(Local(port), BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()), {u"gone@example.cn"_s});
        QCOMPARE(r.outcome, MailOutcome::SendFailed);
        // The escape byte is dropped while the printable rest "[31m" stays, and the hyphen of the
        // continuation line has become a blank.
        QVERIFY2(r.error.startsWith(u"550 5.1.1 [31mno such user[0m xxx"_s), qPrintable(r.error));
        // Counted in characters of the cleaned text; this is the bound that keeps the message box
        // readable.
        QVERIFY2(r.error.size() <= 512, qPrintable(QString::number(r.error.size())));
        // Covers line breaks as well, which belong to the same category as the escape character.
        for (const QChar ch : r.error)
            QVERIFY(ch.category() != QChar::Other_Control);
    }

    // Direct delivery goes on to the next exchanger after a passing refusal (4xx), and stops at a
    // permanent one (5xx): the domain has answered.
    void directDeliveryAfterARefusal_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("sent");
        QTest::newRow("451 at mx1: mx2 takes it") << u"451 4.3.0 try later"_s << true;
        QTest::newRow("550 at mx1: no further") << u"550 5.7.1 refused"_s << false;
    }

    void directDeliveryAfterARefusal()
    {
        QFETCH(QString, reply);
        QFETCH(bool, sent);
        RealSmtpServer mx1;
        // The refusal comes at the end of the data, after mx1 has accepted the recipient: even
        // that late a 4xx must let the next exchanger have its turn.
        mx1.dataReply = reply;
        const quint16 port = mx1.start(u"127.0.0.2"_s);
        QVERIFY2(port, qPrintable(mx1.error()));
        RealSmtpServer mx2;
        // DirectOptions has one port for all exchangers, so mx2 must get the very number mx1 was
        // given. The two can share it because each listens on its own loopback address.
        QVERIFY2(mx2.start(u"127.0.0.3"_s, port) == port, qPrintable(mx2.error()));
        FakeLookup lookup;
        lookup.answer = QStringList{u"127.0.0.2"_s, u"127.0.0.3"_s};
        DirectOptions options;
        options.port = port;
        // Only a pointer is kept, so the lookup has to live until the send has returned.
        options.lookup = &lookup;
        options.connectTimeoutSeconds = 5;
        const QByteArray message = BuildMimeMessage(SampleMail(), QDateTime::currentDateTime());
        const MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@example.cn"_s, message); });
        QCOMPARE(r.sent(), sent);
        // For the 550 row, zero mails here is the proof that delivery stopped at mx1 and did not
        // go on to a willing server.
        QCOMPARE(mx2.mails().size(), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(r.outcome, MailOutcome::SendFailed);
            QVERIFY2(r.error.contains(u"550"_s), qPrintable(r.error));
        }
    }

    // STARTTLS with the server's own certificate (a LAN relay's self-signed one). Without a login
    // nothing secret travels: TLS as between mail servers, the certificate unchecked. With a login it
    // is verified, and a certificate the operator trusts by its fingerprint passes too.
    void startTlsWithTheServersOwnCertificate_data()
    {
        // The SHA-256 digest as 64 hex digits with colons between the bytes, the form in which
        // certificate tools print it.
        const QString fingerprint = QString::fromLatin1(
            QSslCertificate(QByteArray(SinkCertificate)).digest(QCryptographicHash::Sha256).toHex(':'));
        // As long as a real fingerprint, so it is refused for not matching and not for its form.
        const QString other(64, u'A');
        const QString named = u"127.0.0.1"_s; // in the certificate's names
        const QString unnamed = u"127.0.0.2"_s;
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("withCa");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("sent");
        // Sent to an address the certificate does not name and without a CA: with no login neither
        // the issuer nor the name is checked.
        QTest::newRow("no login: encrypted, unchecked") << false << QString() << false << unnamed << true;
        QTest::newRow("login: not trusted") << true << QString() << false << named << false;
        // A matching fingerprint stands in for both the CA and the name check, as this host is not
        // among the certificate's names.
        QTest::newRow("login: its fingerprint trusted") << true << fingerprint << false << unnamed << true;
        // The comparison ignores case and separators, so a value copied from another tool still
        // matches.
        QTest::newRow("login: fingerprint as typed, lower case") << true << fingerprint.toLower().replace(u':', u' ') << false << named << true;
        QTest::newRow("login: another fingerprint") << true << other << false << named << false;
        // Fingerprint and CA are alternatives: one that does not match is no veto when the
        // certificate verifies in the usual way. The next row shows that this way still requires
        // the host name to match.
        QTest::newRow("login: another fingerprint, CA trusted") << true << other << true << named << true;
        QTest::newRow("login: another fingerprint, CA trusted, not its name") << true << other << true << unnamed << false;
    }

    void startTlsWithTheServersOwnCertificate()
    {
        QFETCH(bool, login);
        QFETCH(QString, trusted);
        QFETCH(bool, withCa);
        QFETCH(QString, host);
        QFETCH(bool, sent);
        RealSmtpServer server;
        server.startTls = true;
        if (login)
            server.login = u"shop:secret"_s;
        // The server listens on the very address under test, so a failure comes from the
        // certificate and not from an address nobody answers on.
        const quint16 port = server.start(host);
        QVERIFY2(port, qPrintable(server.error()));
        CertificateFile ca;
        SmtpEndpoint e = Local(port);
        e.host = host;
        e.authenticate = login;
        e.user = u"shop"_s;
        e.password = u"secret"_s;
        e.trustedFingerprint = trusted;
        if (withCa)
            e.caFile = ca.path();
        const MailResult r = Send(e, BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()));
        QVERIFY2(r.sent() == sent, qPrintable(r.error));
        if (sent) {
            // The recorded line holds sender, recipient and connection state, so tls=1 is demanded
            // of the row without a login as well.
            QCOMPARE(server.mails(), QStringList{u"shop@example.cn buyer@example.cn tls=1 auth=%1"_s.arg(login ? 1 : 0)});
        } else {
            // A rejected certificate is reported as a failed connection, and the mail has not been
            // handed over.
            QCOMPARE(r.outcome, MailOutcome::ConnectFailed);
            QVERIFY(server.mails().isEmpty());
        }
    }

    void throughTheProxy_data()
    {
        QTest::addColumn<QString>("proxyUser");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no proxy login") << QString() << QString() << true;
        QTest::newRow("proxy login") << u"pu"_s << u"pp"_s << true;
        // The proxy expects "pp"; the user name is the same on both sides, so only the password
        // can cause the refusal.
        QTest::newRow("wrong proxy password") << u"pu"_s << u"bad"_s << false;
    }

    void throughTheProxy()
    {
        QFETCH(QString, proxyUser);
        QFETCH(QString, given);
        QFETCH(bool, sent);
        SmtpSink sink;
        const quint16 port = sink.start();
        Socks5Proxy proxy;
        proxy.user = proxyUser;
        proxy.password = u"pp"_s;
        // A name no resolver but the proxy's knows: the mail arrives only when the proxy resolved it.
        proxy.knownNames.insert(u"smtp.quorvel.test"_s, u"127.0.0.1"_s);
        // On an address of its own: a mail that arrives went through it.
        const quint16 proxyPort = proxy.start(QHostAddress(u"127.0.0.7"_s));
        QVERIFY(proxyPort);
        SmtpEndpoint e = Local(port);
        e.host = u"smtp.quorvel.test"_s;
        e.proxyHost = u"127.0.0.7"_s;
        e.proxyPort = proxyPort;
        e.proxyUser = proxyUser;
        e.proxyPassword = given;
        const MailResult r = Send(e, BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()));
        QCOMPARE(r.sent(), sent);
        if (sent) {
            QCOMPARE(sink.mails.size(), 1);
            // socks5h: the proxy resolved the name.
            QCOMPARE(proxy.targets, QStringList{u"smtp.quorvel.test:%1"_s.arg(port)});
        } else {
            // A refused proxy login counts as a network failure, like a server that cannot be
            // reached.
            QCOMPARE(r.outcome, MailOutcome::ConnectFailed);
            QVERIFY(sink.mails.isEmpty());
        }
    }

    void settingsChooseTheEndpoint()
    {
        MailSettings s;
        // The blanks around the name have to go, as the expected host below shows.
        s.smtpServer = u" smtp.example.cn "_s;
        // Port 465 selects TLS from the first byte; with 587 further down the connection starts
        // plain and implicitTls has to be off.
        s.port = 465;
        s.authenticate = false;
        s.userId = u"u"_s;
        s.password = u"p"_s;
        s.proxyHost = u"10.0.0.1"_s;
        s.proxyUser = u"pu"_s;
        s.proxyPassword = u"pp"_s;
        // 64 hex digits, the length of a SHA-256 fingerprint; it has to reach the endpoint
        // unchanged.
        s.certFingerprint = u"AB"_s.repeated(32);
        SmtpEndpoint e = SmtpEndpointFor(s);
        QCOMPARE(e.host, u"smtp.example.cn"_s);
        QCOMPARE(e.trustedFingerprint, u"AB"_s.repeated(32));
        QVERIFY(e.implicitTls);
        QVERIFY(!e.authenticate);
        QVERIFY(e.proxyHost.isEmpty()); // the proxy keys count only when it is switched on
        // The endpoint is a snapshot: after a change to the settings SmtpEndpointFor has to be
        // called again, as is done here.
        s.useProxy = true;
        s.port = 587;
        e = SmtpEndpointFor(s);
        QVERIFY(!e.implicitTls);
        QCOMPARE(e.proxyHost, u"10.0.0.1"_s);
        QVERIFY(e.proxyUser.isEmpty()); // without NeedAuthentication no proxy login
        s.proxyNeedsAuth = true;
        QCOMPARE(SmtpEndpointFor(s).proxyUser, u"pu"_s);
    }

    void directDelivery()
    {
        // mx1 (preference 10) is down, mx2 (20) takes the mail.
        SmtpSink mx2;
        const quint16 port = mx2.start(QHostAddress(u"127.0.0.3"_s));
        QVERIFY(port);
        FakeLookup lookup;
        lookup.answer = QStringList{u"127.0.0.2"_s, u"127.0.0.3"_s};
        DirectOptions options;
        options.port = port;
        options.lookup = &lookup;
        options.connectTimeoutSeconds = 5;
        const QByteArray message = BuildMimeMessage(SampleMail(), QDateTime::currentDateTime());
        MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@example.cn"_s, message); });
        QVERIFY2(r.sent(), qPrintable(r.error));
        // One question, with the domain alone: the part before the @ is not handed to the lookup.
        QCOMPARE(lookup.asked, QStringList{u"example.cn"_s});
        QCOMPARE(mx2.mails.size(), 1);
        QCOMPARE(mx2.mails[0].recipients, QStringList{u"buyer@example.cn"_s});

        // No MX record: the domain's own address.
        lookup.answer = QStringList();
        // The domain is itself an address, so falling back to the domain's own host reaches mx2
        // without any real name lookup. The count of mails then goes from 1 to 2.
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@127.0.0.3"_s, message); });
        QVERIFY2(r.sent(), qPrintable(r.error));
        QCOMPARE(mx2.mails.size(), 2);

        // The name does not resolve.
        lookup.answer.reset();
        // nullopt is a failed lookup, unlike the empty list before: there is no fallback to the
        // domain, and the outcome has its own text for the queue.
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@nowhere.cn"_s, message); });
        QCOMPARE(r.outcome, MailOutcome::NoExchanger);
        QCOMPARE(QueueStateText(r.outcome), u"解析失败"_s);

        // No domain: no question asked.
        lookup.asked.clear();
        // The list of questions was emptied just before, so the check below speaks of this address
        // alone.
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer"_s, message); });
        QCOMPARE(r.outcome, MailOutcome::BadAddress);
        QVERIFY(lookup.asked.isEmpty());
    }

    void senderAddressIsCheckedWhereItIsRead_data()
    {
        // Each as mail.ini holds it (a bare CR survives the file's LF line ends).
        QTest::addColumn<QByteArray>("sender");
        // Only the LF ends a line of the file, so the CR and the command behind it are read as
        // part of the address.
        QTest::newRow("CR then a command") << QByteArray("shop@example.cn\rRCPT TO:<evil@example.cn>");
        QTest::newRow("angle brackets and a comma") << QByteArray("a>, b <c");
        QTest::newRow("a second mailbox") << QByteArray("shop@example.cn>, evil <evil@example.cn");
    }

    void senderAddressIsCheckedWhereItIsRead()
    {
        QFETCH(QByteArray, sender);
        QTemporaryDir dir;
        QFile ini(MailIniPath(dir.path()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // Written as raw bytes, so that the address reaches the reader exactly as given in the
        // row.
        ini.write("[MailSet]\nSMTPServer=127.0.0.1\nAuthenticationType=0\nName=shop\nSenderAddr=" + sender + "\n");
        ini.close();
        MemorySecretStore secrets;
        const MailSettings settings = ReadMailSettings(ini.fileName(), secrets);
        // Makes sure that the reader passes the odd characters on. If it ever removed them, the
        // checks below would no longer test the sending side.
        QVERIFY(settings.senderAddr.contains(u'>') || settings.senderAddr.contains(u'\r'));

        SmtpSink sink;
        const quint16 port = sink.start();
        QVERIFY(port);
        FakeLookup lookup;
        lookup.answer = QStringList{u"127.0.0.1"_s};
        // Both routes, by the SMTP server and directly to the exchanger, have to make the same
        // check; job.smtp selects the route.
        for (const bool smtp : {true, false}) {
            MailJob job;
            job.mail.fromName = settings.name;
            job.mail.fromAddr = settings.senderAddr;
            job.mail.subject = u"s"_s;
            job.smtp = smtp;
            job.endpoint = SmtpEndpointFor(settings);
            // Both routes point at the sink's port, so a connection made in spite of the bad
            // address would be counted there.
            job.endpoint.port = port;
            job.endpoint.connectTimeoutSeconds = 5;
            job.direct.port = port;
            job.direct.lookup = &lookup;
            job.direct.connectTimeoutSeconds = 5;
            job.now = QDateTime::currentDateTime();
            const MailResult r = RunBlocking([&] { return SendMailJob(job, {u"buyer@example.cn"_s}, {}); });
            QCOMPARE(r.outcome, MailOutcome::BadAddress);
            QVERIFY2(ComposerFailureText(r).contains(u"发件人地址无效"_s), qPrintable(ComposerFailureText(r)));
            // The message about the address must not carry the address's own line breaks into the
            // text shown.
            QVERIFY(!r.error.contains(u'\r') && !r.error.contains(u'\n'));
        }
        // Refused before any contact: no connection was opened and no exchanger was asked for, on
        // either route.
        QCOMPARE(sink.connections, 0);
        QVERIFY(sink.mails.isEmpty());
        QVERIFY(lookup.asked.isEmpty());

        // A plain sender from the same file goes out.
        MailSettings fine = settings;
        // The counterpart to the refusals: the same sink on the same port takes this mail, so the
        // zero connections above were due to the address and not to a dead server.
        fine.senderAddr = u"shop@example.cn"_s;
        SmtpEndpoint e = SmtpEndpointFor(fine);
        e.port = port;
        const MailResult ok = RunBlocking([&] {
            return SendSmtp(e, fine.senderAddr, {u"buyer@example.cn"_s}, BuildMimeMessage(SampleMail(), QDateTime::currentDateTime()));
        });
        QVERIFY2(ok.sent(), qPrintable(ok.error));
    }

    // Pins which addresses yield a domain at all; an empty result is what SendDirect has to treat
    // as a bad address.
    void domains_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("domain");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no @") << u"abcdef"_s << QString();
        QTest::newRow("starts with @") << u"@abcde"_s << QString();
        // Fewer than five characters give no domain even with an @ in place; the next row has
        // exactly five and gives "cd".
        QTest::newRow("4 characters") << u"a@bc"_s << QString();
        QTest::newRow("5 characters, @ third") << u"ab@cd"_s << u"cd"_s;
        // The split is at the first @, and whatever follows is returned whole, a second @
        // included.
        QTest::newRow("two @") << u"a@b@c.cn"_s << u"b@c.cn"_s;
        QTest::newRow("plain") << u"wang@example.cn"_s << u"example.cn"_s;
    }

    void domains()
    {
        QFETCH(QString, address);
        QFETCH(QString, domain);
        QCOMPARE(MailDomainOf(address), domain);
    }

    void addresses()
    {
        // Semicolon and comma both separate, blanks around an entry are dropped, and the empty
        // entry between two commas disappears.
        QCOMPARE(SplitRecipients(u" a@b.cn ; c@d.cn,,e@f.cn "_s), (QStringList{u"a@b.cn"_s, u"c@d.cn"_s, u"e@f.cn"_s}));
        // This check is the lenient one: " x@ " passes although nothing follows the @.
        // IsDeliverableAddress below is the strict one and refuses "a@".
        QVERIFY(IsValidMailAddress(u" x@ "_s));
        QVERIFY(!IsValidMailAddress(u"   "_s));
        QVERIFY(!IsValidMailAddress(u"abc"_s));
        QVERIFY(IsDeliverableAddress(u"wang.wu+1@example.cn"_s));
        // In turn: a blank, nothing before the @, nothing after it, two @, a closing bracket and a
        // line break; each alone is enough for a refusal.
        for (const QString& bad : {u"a b@c.cn"_s, u"@c.cn"_s, u"a@"_s, u"a@b@c"_s, u"a@b.cn>"_s, u"a@b\r\n.cn"_s})
            QVERIFY2(!IsDeliverableAddress(bad), qPrintable(bad));
    }

    void mailtoLinks()
    {
        // & and # have meanings of their own in a link, so they become %26 and %23 in the subject.
        // The line feed of the body is sent as %0D%0A, and Chinese text as percent-encoded UTF-8.
        QCOMPARE(MailtoLink({u"wang@example.cn"_s}, u"A&B #1"_s, u"第一行\n第二行"_s),
                 u"mailto:wang@example.cn?subject=A%26B%20%231&body=%E7%AC%AC%E4%B8%80%E8%A1%8C%0D%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C"_s);
        // Without a direct recipient the link starts with "mailto:?". The commas between the bcc
        // addresses stay unencoded, and an empty body still leaves "body=" at the end.
        QCOMPARE(MailtoLink({}, u"s"_s, QString(), {u"a@b.cn"_s, u"c@d.cn"_s}),
                 u"mailto:?bcc=a@b.cn,c@d.cn&subject=s&body="_s);
    }
};

// nameLookupEndsAtTheConnectTimeout passes the name mailtransport on the command line to start
// this class again, so the two have to be changed together.
QUORVEL_TEST(mailtransport, TestMailTransport)
#include "tst_mailtransport.moc"
