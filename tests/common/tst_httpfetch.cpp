// The program's HTTP client against a peer on loopback that never stops sending: an answer is cut
// while it arrives, wherever the endless part lies (body, reason phrase, a header, the number of
// headers, a packed body), and a request that runs too long is given up as a whole. The peer gets out
// little, this process holds little, the worker really stops, and a dropped request reports nothing.

#include "HeapPeak.h"
#include "HostilePeer.h"
#include "LoopbackCertificate.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "common/HttpFetch.h"

#include <QScopeGuard>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fetches and waits for the answer, the event loop running meanwhile.
std::optional<HttpAnswer> FetchAndWait(HttpFetch& http, const HttpRequest& request, int waitMs = 60000)
{
    std::optional<HttpAnswer> answer;
    http.fetch(request, [&answer](const HttpAnswer& a) { answer = a; });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, waitMs);
    return answer;
}

HttpRequest Request(const QString& url, qint64 limit = 64 * 1024, int totalMs = 3000)
{
    HttpRequest r;
    r.url = QUrl(url);
    r.limit = limit;
    r.totalMs = totalMs;
    return r;
}

const QString HeadersTooLong = u"对方答复的状态行或头部太长，已中止。"_s;

} // namespace

class TestHttpFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutWhileArriving_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("why"); // empty: the answer is taken whole
        // The answer's status once its headers came whole, however the rest ended; else 0.
        QTest::addColumn<int>("status");
        const QString tooBig = AnswerTooBigText(64 * 1024);
        const qint64 small = 64 * 1024, large = 4 * 1024 * 1024;
        QTest::newRow("endless body") << u"/endless"_s << small << tooBig << 200;
        QTest::newRow("a byte now and then") << u"/trickle"_s << small << AnswerTooSlowText(3000) << 200;
        QTest::newRow("endless reason phrase") << u"/reason"_s << small << tooBig << 0;
        QTest::newRow("endless header value") << u"/header"_s << small << tooBig << 0;
        QTest::newRow("endless headers") << u"/headers"_s << small << tooBig << 0;
        QTest::newRow("announced too long") << u"/announced"_s << small << tooBig << 200;
        QTest::newRow("gzip bomb") << u"/gzip"_s << small << tooBig << 200;
        // A limit beyond what curl keeps of a header line or of all headers: curl's own stop, told
        // as what it is, not as the limit.
        QTest::newRow("endless reason phrase, large limit") << u"/reason"_s << large << HeadersTooLong << 0;
        QTest::newRow("endless headers, large limit") << u"/headers"_s << large << HeadersTooLong << 0;
        QTest::newRow("gzip bomb, large limit") << u"/gzip"_s << large << AnswerTooBigText(large) << 200;
        QTest::newRow("a small page") << u"/small"_s << small << QString() << 200;
    }

    void cutWhileArriving()
    {
        QFETCH(QString, path);
        QFETCH(qint64, limit);
        QFETCH(QString, why);
        QFETCH(int, status);
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        HttpFetch http;
        std::optional<HttpAnswer> answer;
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] { answer = FetchAndWait(http, Request(peer.base() + path, limit)); });
        QVERIFY(answer);
        const qint64 sent = peer.sentOn(path);
        qInfo("%s: %s, %lld bytes of heap at most, %lld bytes taken from the peer", QTest::currentDataTag(),
              qPrintable(clock.describe()), heap, sent);
        QCOMPARE(answer->why, why);
        QCOMPARE(answer->done(), why.isEmpty());
        QCOMPARE(answer->status, status);
        if (why.isEmpty()) {
            QCOMPARE(answer->body, QByteArray("<p>ok</p>"));
            QCOMPARE(answer->contentType, QByteArray("text/html"));
        }
        // The peer saw the connection closed, having got out no more than the limit plus what the
        // system's socket buffers hold, far from the 200 MB it had to send; this process held a few MB.
        QVERIFY2(sent >= 0 && sent < 32 * 1024 * 1024, qPrintable(u"%1 bytes taken"_s.arg(sent)));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < limit + 16 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY_WITHIN(clock, 5000, path);
        // The client works on: a second request is answered whole.
        const std::optional<HttpAnswer> again = FetchAndWait(http, Request(peer.base() + u"/small"_s));
        QVERIFY(again && again->done());
        QCOMPARE(again->body, QByteArray("<p>ok</p>"));
    }

    // A dropped request, or one whose client goes away, reports nothing, and its worker leaves the
    // peer at once instead of reading on.
    void droppedRequestsStop()
    {
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        const HttpRequest endless = Request(peer.base() + u"/trickle"_s, 1 << 30, 600000);
        int reported = 0;
        HttpFetch http;
        const quint64 id = http.fetch(endless, [&](const HttpAnswer&) { ++reported; });
        QTest::qWait(500);
        QVERIFY(http.running(id));
        http.drop(id);
        QVERIFY(!http.busy());
        QVERIFY(peer.sentOn(u"/trickle"_s, 10000) >= 0);

        auto* owner = new HttpFetch;
        owner->fetch(endless, [&](const HttpAnswer&) { ++reported; });
        QTest::qWait(500);
        delete owner; // waits for its worker, which stops at once
        QVERIFY(peer.sentOn(u"/trickle"_s, 10000) >= 0);
        QTest::qWait(300);
        QCOMPARE(reported, 0);
    }

    // From https a redirect is followed only to https; a certificate the system does not trust is
    // refused unless a test trusts it.
    void httpsStaysHttps()
    {
        testsupport::HostilePeer peer(testsupport::LoopbackCertificate, testsupport::LoopbackKey);
        QVERIFY(peer.port() != 0);
        HttpFetch http;
        std::optional<HttpAnswer> answer = FetchAndWait(http, Request(peer.base("https") + u"/small"_s));
        QVERIFY(answer);
        QCOMPARE(answer->why, u"与 127.0.0.1 的加密连接失败：对方的证书不可信或握手出错。"_s);

        HttpFetch::setTrustedCertificatesForTests(testsupport::LoopbackCertificate);
        const auto untrust = qScopeGuard([] { HttpFetch::setTrustedCertificatesForTests({}); });
        answer = FetchAndWait(http, Request(peer.base("https") + u"/small"_s));
        QVERIFY(answer && answer->done());
        QCOMPARE(answer->finalUrl, QUrl(peer.base("https") + u"/small"_s));
        answer = FetchAndWait(http, Request(peer.base("https") + u"/moved"_s));
        QVERIFY(answer);
        QCOMPARE(answer->why, u"127.0.0.1 把请求转到了不安全或不支持的地址，已中止。"_s);
    }
};

QUORVEL_TEST(httpfetch, TestHttpFetch)
#include "tst_httpfetch.moc"
