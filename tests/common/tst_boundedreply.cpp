// A peer's answer is cut while it arrives: on its bytes (status line and headers counted) and on the
// time of the whole request, against a peer on loopback that never stops sending.

#include "HeapPeak.h"
#include "HostilePeer.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "common/BoundedReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestBoundedReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutWhileArriving_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cut"); // the start of the reason; empty: the answer is taken whole
        const QString tooBig = u"对方的答复超过 65536 字节"_s;
        QTest::newRow("endless body") << u"/endless"_s << tooBig;
        QTest::newRow("a byte now and then") << u"/trickle"_s << u"对方在 3 秒内没有答复完毕"_s;
        QTest::newRow("a small page") << u"/small"_s << QString();
    }

    void cutWhileArriving()
    {
        QFETCH(QString, path);
        QFETCH(QString, cut);
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        QNetworkAccessManager manager;
        QByteArray body;
        QString why;
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(peer.base() + path)));
            BoundReply(reply, {64 * 1024, 3000});
            QSignalSpy finished(reply, &QNetworkReply::finished);
            QVERIFY(finished.wait(60000));
            why = CutReplyText(reply);
            if (why.isEmpty())
                body = reply->readAll();
            delete reply;
        });
        const qint64 sent = peer.sentOn(path);
        qInfo("%s: %s, %lld bytes of heap at most, %lld bytes taken from the peer", QTest::currentDataTag(),
              qPrintable(clock.describe()), heap, sent);
        QVERIFY2(why.startsWith(cut) && why.isEmpty() == cut.isEmpty(), qPrintable(why));
        if (cut.isEmpty())
            QCOMPARE(body, QByteArray("<p>ok</p>"));
        // The peer got out no more than the limit plus what the system's socket buffers hold, far from
        // the 200 MB it had to send; this process held a few MB at most.
        QVERIFY2(sent >= 0 && sent < 32 * 1024 * 1024, qPrintable(u"%1 bytes taken"_s.arg(sent)));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 16 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY_WITHIN(clock, 5000, path);
    }
};

QUORVEL_TEST(boundedreply, TestBoundedReply)
#include "tst_boundedreply.moc"
