// The exchangers of a domain as the real resolver (c-ares) finds them. A real DNS server (dnsmasq) on a
// free loopback port answers MX records, no MX record (NODATA), no such domain (NXDOMAIN), a null MX,
// and an answer too long for UDP, taken over TCP or, with TCP refused, failed. A small server of the
// test's own on port 53 answers what dnsmasq will not: nothing at all, a reply cut short, a truncated
// reply with no TCP beside it.

#include "TestRegistry.h"
#include "WorkTime.h"
#include "tst_mailsink.h"

#include "customers/MailTransport.h"

#include <QHostAddress>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using namespace mailtest;

namespace {

constexpr quint16 TypeA = 1;
constexpr quint16 TypeMx = 15;

QByteArray EncodedName(const QString& name)
{
    QByteArray out;
    for (const QString& label : name.split(u'.', Qt::SkipEmptyParts)) {
        const QByteArray l = label.toLatin1();
        out += char(l.size());
        out += l;
    }
    return out + '\0';
}

QByteArray Be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}

QByteArray Be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Answers each query by the name asked:
//   mx.test         two MX records, the less preferred first
//   nomx.test       no MX record (NODATA), an A record 127.0.0.9
//   nxdomain.test   no such domain
//   silent.test     no answer at all
//   cut.test        a reply whose record is cut short
//   nullmx.test     a null MX ("MX 0 .": takes no mail), an A record 127.0.0.9
//   long.test       an MX answer too long for UDP (truncated; no TCP here), an A record 127.0.0.9
class DnsResponder : public QObject {
public:
    QUdpSocket socket;
    QStringList asked; // "name/type"

    bool start(const QHostAddress& address) { return socket.bind(address, 53); }

    DnsResponder()
    {
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                QByteArray query(int(socket.pendingDatagramSize()), '\0');
                QHostAddress peer;
                quint16 port = 0;
                socket.readDatagram(query.data(), query.size(), &peer, &port);
                const QByteArray reply = answer(query);
                if (!reply.isEmpty())
                    socket.writeDatagram(reply, peer, port);
            }
        });
    }

private:
    QByteArray answer(const QByteArray& query)
    {
        if (query.size() < 12)
            return {};
        // The question: labels, then type and class.
        qsizetype p = 12;
        QStringList labels;
        while (p < query.size() && query[p] != '\0') {
            const int len = quint8(query[p]);
            labels << QString::fromLatin1(query.mid(p + 1, len));
            p += len + 1;
        }
        const qsizetype questionEnd = p + 5;
        if (questionEnd > query.size())
            return {};
        const QString name = labels.join(u'.').toLower();
        const quint16 type = qFromBigEndian<quint16>(query.constData() + p + 1);
        asked << name + u'/' + QString::number(type);

        QList<QByteArray> records;
        int rcode = 0;
        bool cut = false;
        bool truncated = false;
        const auto record = [](quint16 rtype, const QByteArray& data) {
            return QByteArray("\xC0\x0C", 2) + Be16(rtype) + Be16(1) + Be32(300) + Be16(quint16(data.size())) + data;
        };
        if (name == u"silent.test"_s)
            return {};
        if (name == u"nxdomain.test"_s) {
            rcode = 3;
        } else if (name == u"mx.test"_s && type == TypeMx) {
            records << record(TypeMx, Be16(20) + EncodedName(u"mx2.mx.test"_s))
                    << record(TypeMx, Be16(10) + EncodedName(u"mx1.mx.test"_s));
        } else if ((name == u"nomx.test"_s || name == u"nullmx.test"_s || name == u"long.test"_s) && type == TypeA) {
            records << record(TypeA, QByteArray("\x7F\x00\x00\x09", 4));
        } else if (name == u"nullmx.test"_s && type == TypeMx) {
            records << record(TypeMx, Be16(0) + QByteArray(1, '\0'));
        } else if (name == u"long.test"_s && type == TypeMx) {
            truncated = true;
        } else if (name == u"cut.test"_s) {
            records << record(type, Be16(10) + EncodedName(u"mx1.cut.test"_s)).left(8);
            cut = true;
        }
        QByteArray reply = query.left(2);                            // the query's id
        reply += char(0x80 | (truncated ? 0x02 : 0) | (query[2] & 0x01)); // a response; TC; recursion as asked
        reply += char(0x80 | rcode);                                  // recursion available
        reply += Be16(1) + Be16(quint16(cut ? 1 : records.size())) + Be16(0) + Be16(0);
        reply += query.mid(12, questionEnd - 12);
        for (const QByteArray& r : records)
            reply += r;
        return reply;
    }
};

// A port free for both UDP and TCP on 127.0.0.1.
quint16 FreeDnsPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        QTcpServer tcp;
        if (tcp.listen(QHostAddress::LocalHost, udp.localPort()))
            return udp.localPort();
    }
    return 0;
}

// dnsmasq on a free port of 127.0.0.1, answering from its own records only.
class Dnsmasq {
public:
    static constexpr int LongCount = 40; // MX records of long.test: far beyond a UDP answer's 512 bytes
    static constexpr int ManyCount = 20; // MX records of many.test

    ~Dnsmasq()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    quint16 start()
    {
        m_port = FreeDnsPort();
        QStringList args{u"--keep-in-foreground"_s, u"--conf-file=/dev/null"_s, u"--no-resolv"_s, u"--no-hosts"_s,
                         u"--pid-file="_s, u"--log-facility=-"_s, u"--bind-interfaces"_s,
                         u"--listen-address=127.0.0.1"_s, u"--port=%1"_s.arg(m_port), u"--local=/test/"_s,
                         u"--mx-host=mx.test,mx2.mx.test,20"_s, u"--mx-host=mx.test,mx1.mx.test,10"_s,
                         u"--host-record=nomx.test,127.0.0.9"_s, u"--host-record=nullmx.test,127.0.0.9"_s,
                         u"--dns-rr=nullmx.test,15,000000"_s, u"--host-record=long.test,127.0.0.9"_s,
                         // The exchangers of mx.test: only this server knows their addresses.
                         u"--host-record=mx1.mx.test,127.0.0.10"_s, u"--host-record=mx2.mx.test,127.0.0.11"_s};
        for (int i = 0; i < LongCount; ++i)
            args << u"--mx-host=long.test,exchanger-number-%1.long.test,%2"_s.arg(i, 2, 10, QChar(u'0')).arg(i + 1);
        // Names that are no host names (a colon, a label that does not decode) beside one that is, and a
        // root name beside an exchanger: raw records, since dnsmasq checks the names it is given.
        const QString loopback = u"03313237013001300139"_s + u"00"_s; // 127.0.0.9
        args << u"--dns-rr=badnames.test,15,000a03613a6207"_s + u"6578616d706c6500"_s
             << u"--dns-rr=badnames.test,15,00140c786e2d2d7a7a7a7a7a7a7a2d07"_s + u"6578616d706c6500"_s
             << u"--dns-rr=badnames.test,15,001e"_s + loopback << u"--dns-rr=rootbeside.test,15,000000"_s
             << u"--dns-rr=rootbeside.test,15,000a"_s + loopback;
        // Many exchangers, the most preferred listed last: 127.0.0.10 (preference 1) to 127.0.0.29.
        for (int i = ManyCount - 1; i >= 0; --i)
            args << u"--mx-host=many.test,127.0.0.%1,%2"_s.arg(10 + i).arg(i + 1);
        m_process.start(u"/usr/sbin/dnsmasq"_s, args);
        if (!m_process.waitForStarted(5000))
            return 0;
        // Listening once the port is taken.
        for (int i = 0; i < 100; ++i) {
            QUdpSocket probe;
            if (!probe.bind(QHostAddress::LocalHost, m_port))
                return m_port;
            if (m_process.state() == QProcess::NotRunning)
                break;
            probe.close();
            QTest::qWait(50);
        }
        return 0;
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

class TestMailExchangers : public QObject {
    Q_OBJECT

    DnsResponder dns;
    const QString server = u"127.0.0.53"_s;
    bool port53 = false;
    Dnsmasq dnsmasq;
    quint16 dnsmasqPort = 0;

private Q_SLOTS:
    void initTestCase()
    {
        port53 = dns.start(QHostAddress(server));
        dnsmasqPort = dnsmasq.start();
        QVERIFY2(dnsmasqPort, qPrintable(dnsmasq.output()));
    }

    void fromDnsmasq_data()
    {
        QStringList longHosts;
        for (int i = 0; i < Dnsmasq::LongCount; ++i)
            longHosts << u"exchanger-number-%1.long.test"_s.arg(i, 2, 10, QChar(u'0'));
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("tcpRefused");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QStringList>("hosts");
        QTest::newRow("MX in preference order") << u"mx.test"_s << false << true << QStringList{u"mx1.mx.test"_s, u"mx2.mx.test"_s};
        QTest::newRow("no MX: the domain's address") << u"nomx.test"_s << false << true << QStringList{u"127.0.0.9"_s};
        QTest::newRow("no such domain") << u"nxdomain.test"_s << false << false << QStringList();
        QTest::newRow("null MX: takes no mail") << u"nullmx.test"_s << false << true << NoMailExchanger;
        QTest::newRow("too long for UDP: over TCP") << u"long.test"_s << false << true << longHosts;
        QTest::newRow("names that do not convert are skipped")
            << u"badnames.test"_s << false << true << QStringList{u"127.0.0.9"_s};
        QTest::newRow("a root name beside an exchanger is no null MX")
            << u"rootbeside.test"_s << false << true << QStringList{u"127.0.0.9"_s};
        QTest::newRow("too long for UDP, TCP refused") << u"long.test"_s << true << false << QStringList();
    }

    void fromDnsmasq()
    {
        QFETCH(QString, domain);
        QFETCH(bool, tcpRefused);
        QFETCH(bool, resolved);
        QFETCH(QStringList, hosts);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        DnsMailExchangerLookup lookup(3000, dnsmasqPort, tcpRefused ? closedPort : 0);
        const std::optional<QStringList> found = lookup.exchangers(domain, u"127.0.0.1"_s);
        QCOMPARE(found.has_value(), resolved);
        if (resolved)
            QCOMPARE(*found, hosts);
    }

    // Direct delivery: a domain that takes no mail is told as such, and an answer that failed is a
    // failed lookup; neither goes to the domain's own address (127.0.0.9, where a server listens).
    void directDeliveryNeverGuesses()
    {
        SmtpSink sink;
        const quint16 port = sink.start(QHostAddress(u"127.0.0.9"_s));
        QVERIFY(port);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        DnsMailExchangerLookup lookup(3000, dnsmasqPort, closedPort);
        DirectOptions options;
        options.dnsServer = u"127.0.0.1"_s;
        options.port = port;
        options.lookup = &lookup;
        options.connectTimeoutSeconds = 5;
        MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@nullmx.test"_s, "x"); });
        QCOMPARE(r.outcome, MailOutcome::BadAddress);
        QVERIFY2(r.error.contains(u"nullmx.test"_s), qPrintable(r.error));
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@long.test"_s, "x"); });
        QCOMPARE(r.outcome, MailOutcome::NoExchanger);
        QCOMPARE(sink.connections, 0);
        // The address is used when there is truly no MX record.
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@nomx.test"_s, "x"); });
        QVERIFY2(r.sent(), qPrintable(r.error));
        QCOMPARE(sink.mails.size(), 1);
    }

    // Direct delivery asks the operator's DNS server for the exchangers' addresses too, not the
    // system's resolver, which knows nothing of mx.test: mx1 (127.0.0.10) is down, mx2 (127.0.0.11)
    // answers, and its refusal reaches the operator in its own words.
    void exchangersResolvedByTheSameServer_data()
    {
        QTest::addColumn<QString>("dataReply");
        QTest::newRow("taken") << QString();
        QTest::newRow("refused as spam") << u"554 5.7.1 message rejected as spam"_s;
    }

    void exchangersResolvedByTheSameServer()
    {
        QFETCH(QString, dataReply);
        RealSmtpServer mx2;
        mx2.dataReply = dataReply;
        const quint16 port = mx2.start(u"127.0.0.11"_s);
        QVERIFY2(port, qPrintable(mx2.error()));
        DnsMailExchangerLookup lookup(3000, dnsmasqPort);
        DirectOptions options;
        options.dnsServer = u"127.0.0.1"_s;
        options.port = port;
        options.lookup = &lookup;
        options.connectTimeoutSeconds = 5;
        const MailResult r =
            RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@mx.test"_s, "Subject: x\r\n\r\nx\r\n"); });
        if (dataReply.isEmpty()) {
            QVERIFY2(r.sent(), qPrintable(r.error));
            QCOMPARE(mx2.mails().size(), 1);
        } else {
            QCOMPARE(r.outcome, MailOutcome::SendFailed);
            QCOMPARE(r.error, dataReply);
            QVERIFY(mx2.mails().isEmpty());
        }
    }

    // One exchanger name that does not convert does not make the domain one that takes no mail: the
    // good exchanger beside it gets the mail.
    void directDeliveryPastBadNames()
    {
        SmtpSink sink;
        const quint16 port = sink.start(QHostAddress(u"127.0.0.9"_s));
        QVERIFY(port);
        DnsMailExchangerLookup lookup(3000, dnsmasqPort);
        DirectOptions options;
        options.dnsServer = u"127.0.0.1"_s;
        options.port = port;
        options.lookup = &lookup;
        for (const QString& domain : {u"badnames.test"_s, u"rootbeside.test"_s}) {
            const MailResult r =
                RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@"_s + domain, "x"); });
            QVERIFY2(r.sent(), qPrintable(domain + u": "_s + r.error));
        }
        QCOMPARE(sink.mails.size(), 2);
    }

    // Of twenty exchangers that all turn the client away for now, only the five most preferred are
    // tried, in preference order.
    void directDeliveryTriesAHandful()
    {
        SmtpSink sink;
        sink.greeting = "421 busy\r\n";
        const quint16 port = sink.start(QHostAddress::AnyIPv4);
        QVERIFY(port);
        DnsMailExchangerLookup lookup(3000, dnsmasqPort);
        DirectOptions options;
        options.dnsServer = u"127.0.0.1"_s;
        options.port = port;
        options.lookup = &lookup;
        const MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@many.test"_s, "x"); });
        QVERIFY(!r.sent());
        QCOMPARE(sink.reached, (QStringList{u"127.0.0.10"_s, u"127.0.0.11"_s, u"127.0.0.12"_s, u"127.0.0.13"_s, u"127.0.0.14"_s}));
    }

    // Exchangers that take the connection and never say a word: the recipient ends at its deadline
    // (not after every exchanger's time-outs), and 取消 ends it at once.
    void directDeliveryDeadlineAndCancel()
    {
        SmtpSink sink;
        sink.greeting.clear();
        const quint16 port = sink.start(QHostAddress::AnyIPv4);
        QVERIFY(port);
        DnsMailExchangerLookup lookup(3000, dnsmasqPort);
        DirectOptions options;
        options.dnsServer = u"127.0.0.1"_s;
        options.port = port;
        options.lookup = &lookup;
        options.recipientSeconds = 3;
        testsupport::WorkTime clock;
        MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@many.test"_s, "x"); });
        QVERIFY(!r.sent());
        QVERIFY(!r.cancelled);
        QVERIFY2(clock.wallMs() >= 2500 && clock.wallMs() < 60'000, qPrintable(clock.describe()));
        QCOMPARE(sink.connections, 1);

        std::atomic<bool> cancel{false};
        options.cancel = &cancel;
        options.recipientSeconds = 600;
        QTimer::singleShot(500, [&] { cancel = true; });
        clock.restart();
        r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@many.test"_s, "x"); });
        QVERIFY(r.cancelled);
        QVERIFY(!r.sent());
        QVERIFY2(clock.wallMs() < 60'000, qPrintable(clock.describe()));
        QCOMPARE(sink.connections, 2);
    }

    void exchangers_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<QStringList>("hosts");
        QTest::newRow("MX in preference order") << u"mx.test"_s << true << QStringList{u"mx1.mx.test"_s, u"mx2.mx.test"_s};
        QTest::newRow("no MX: the domain's address") << u"nomx.test"_s << true << QStringList{u"127.0.0.9"_s};
        QTest::newRow("no such domain") << u"nxdomain.test"_s << false << QStringList();
        QTest::newRow("no answer") << u"silent.test"_s << false << QStringList();
        QTest::newRow("reply cut short") << u"cut.test"_s << false << QStringList();
        QTest::newRow("null MX: takes no mail") << u"nullmx.test"_s << true << NoMailExchanger;
        QTest::newRow("too long for UDP, no TCP") << u"long.test"_s << false << QStringList();
    }

    void exchangers()
    {
        QFETCH(QString, domain);
        QFETCH(bool, resolved);
        QFETCH(QStringList, hosts);
        if (!port53)
            QSKIP(qPrintable(u"cannot listen on %1 port 53 (needs root): %2"_s.arg(server, dns.socket.errorString())));
        DnsMailExchangerLookup lookup(2000);
        const std::optional<QStringList> found = RunBlocking([&] { return lookup.exchangers(domain, server); });
        QVERIFY2(dns.asked.contains(domain + u"/15"_s), qPrintable(dns.asked.join(u", "_s)));
        QCOMPARE(found.has_value(), resolved);
        if (resolved)
            QCOMPARE(*found, hosts);
    }

    // Direct delivery tells the operator what the queue shows for a name that does not resolve.
    void unresolvedIsAParseFailure()
    {
        if (!port53)
            QSKIP("cannot listen on port 53 (needs root)");
        DnsMailExchangerLookup lookup(2000);
        DirectOptions options;
        options.dnsServer = server;
        options.lookup = &lookup;
        const MailResult r = RunBlocking([&] { return SendDirect(options, u"shop@example.cn"_s, u"buyer@nxdomain.test"_s, "x"); });
        QCOMPARE(r.outcome, MailOutcome::NoExchanger);
        QCOMPARE(QueueStateText(r.outcome), u"解析失败"_s);
    }
};

QUORVEL_TEST(mailexchangers, TestMailExchangers)
#include "tst_mailexchangers.moc"
