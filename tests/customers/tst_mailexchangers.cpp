// The exchangers of a domain as the real resolver finds them: QDnsLookup asks a small DNS server of
// the test's own on a loopback address (port 53, the only port the resolver can be given), which
// answers MX records out of order, no MX record (NODATA), no such domain (NXDOMAIN), nothing at all, or
// a reply cut short.

#include "TestRegistry.h"

#include "customers/MailTransport.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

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
        } else if (name == u"nomx.test"_s && type == TypeA) {
            records << record(TypeA, QByteArray("\x7F\x00\x00\x09", 4));
        } else if (name == u"cut.test"_s) {
            records << record(type, Be16(10) + EncodedName(u"mx1.cut.test"_s)).left(8);
            cut = true;
        }
        QByteArray reply = query.left(2);                            // the query's id
        reply += char(0x80 | (query[2] & 0x01));                      // a response; recursion as asked
        reply += char(0x80 | rcode);                                  // recursion available
        reply += Be16(1) + Be16(quint16(cut ? 1 : records.size())) + Be16(0) + Be16(0);
        reply += query.mid(12, questionEnd - 12);
        for (const QByteArray& r : records)
            reply += r;
        return reply;
    }
};

} // namespace

class TestMailExchangers : public QObject {
    Q_OBJECT

    DnsResponder dns;
    const QString server = u"127.0.0.53"_s;

private Q_SLOTS:
    void initTestCase()
    {
        if (!dns.start(QHostAddress(server)))
            QSKIP(qPrintable(u"cannot listen on %1 port 53 (needs root): %2"_s.arg(server, dns.socket.errorString())));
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
    }

    void exchangers()
    {
        QFETCH(QString, domain);
        QFETCH(bool, resolved);
        QFETCH(QStringList, hosts);
        DnsMailExchangerLookup lookup(2000);
        const std::optional<QStringList> found = lookup.exchangers(domain, server);
        QVERIFY2(dns.asked.contains(domain + u"/15"_s), qPrintable(dns.asked.join(u", "_s)));
        QCOMPARE(found.has_value(), resolved);
        if (resolved)
            QCOMPARE(*found, hosts);
    }

    // Direct delivery tells the operator what the queue shows for a name that does not resolve.
    void unresolvedIsAParseFailure()
    {
        DnsMailExchangerLookup lookup(2000);
        DirectOptions options;
        options.dnsServer = server;
        options.lookup = &lookup;
        const MailResult r = SendDirect(options, u"shop@example.cn"_s, u"buyer@nxdomain.test"_s, "x");
        QCOMPARE(r.outcome, MailOutcome::NoExchanger);
        QCOMPARE(QueueStateText(r.outcome), u"解析失败"_s);
    }
};

QUORVEL_TEST(mailexchangers, TestMailExchangers)
#include "tst_mailexchangers.moc"
