// "用户反馈" against a small HTTP server on loopback: the fields arrive as typed, a refusal is told
// once, an unset address is told, a ticked proxy receives the post, and an answer too long is cut.

#include "HeapPeak.h"
#include "HostilePeer.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "admin/Feedback.h"
#include "admin/TForm_feedback.h"
#include "admin/TForm_netset.h"
#include "common/IniFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers every request with the next status of its script (the last one repeats), and records the
// requests it read.
class LoopbackHttp : public QObject {
public:
    // The headers are dropped. The body is kept as raw bytes, still percent-encoded, so tests can
    // check the encoding itself.
    struct Request {
        QByteArray line; // "POST /RcvFeedback.asp HTTP/1.1"
        QByteArray body;
    };

    // Listens on a port the system picks, so callers must ask port() before writing the address.
    // The list of statuses must not be empty. The server has no thread of its own: it answers only
    // while the test runs the event loop, as SendAndWait() does.
    explicit LoopbackHttp(QList<QByteArray> statuses) : m_statuses(std::move(statuses))
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so all of them
            // are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QList<Request> requests;

private:
    // TCP may deliver a request in pieces, so each call adds to the buffer of its socket and
    // returns until the headers and the whole body are there; only then is the request recorded
    // and answered.
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Stays 0 without a Content-Length header, and the request then counts as complete at the
        // blank line.
        qsizetype length = 0;
        // Splitting at the line feed leaves a carriage return on each header, which trimmed()
        // removes; 15 is the length of "content-length:".
        for (const QByteArray& header : buffer.left(end).split('\n'))
            if (header.toLower().startsWith("content-length:"))
                length = header.mid(15).trimmed().toLongLong();
        // With the blank line found at 120 and a length of 30, the request is complete at 154
        // bytes: the headers, the 4 bytes of the separator and the body.
        if (buffer.size() < end + 4 + length)
            return;
        requests.append({buffer.left(buffer.indexOf("\r\n")), buffer.mid(end + 4, length)});
        buffer.clear();
        // Given "302 Found" and "200 OK", the first request takes the 302 off the list, and the
        // second and all later ones get the 200 that remains.
        const QByteArray status = m_statuses.size() > 1 ? m_statuses.takeFirst() : m_statuses.first();
        QByteArray answer = "HTTP/1.1 " + status + "\r\nContent-Length: 2\r\nConnection: close\r\n";
        // The location is relative, so the client comes back to this same server and the followed
        // redirect appears as a second request.
        if (status.startsWith("30"))
            answer += "Location: /moved\r\n";
        socket->write(answer + "\r\nok");
        // Closes only after the answer written above has gone out.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QByteArray> m_statuses;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

void SetAddress(const TestAppDir& dir, const QString& address)
{
    IniFile config(dir.file(u"config.ini"_s));
    QVERIFY(config.load());
    QVERIFY(config.setValue(u"Web"_s, u"Feedback"_s, address));
    QVERIFY(config.save());
}

// The form's second field is sent as "Tel" and its third as "Zip", as fieldsArriveAsTyped() shows.
// An argument of {} empties the field, so a form can be filled again.
void Fill(TForm_feedback& form, const QString& name, const QString& email, const QString& region,
          const QString& suggestion)
{
    form.findChild<QLineEdit*>(u"Edit1"_s)->setText(name);
    form.findChild<QLineEdit*>(u"Edit2"_s)->setText(email);
    form.findChild<QLineEdit*>(u"Edit3"_s)->setText(region);
    form.findChild<QPlainTextEdit*>(u"Memo1"_s)->setPlainText(suggestion);
}

// Fits only a send that finishes later, from the event loop: QSignalSpy::wait() counts signals
// that arrive after it has begun. Where the form refuses at once, the tests call BitBtn1Click()
// directly, since this would wait the full ten seconds and return false.
bool SendAndWait(TForm_feedback& form)
{
    QSignalSpy done(&form, &TForm_feedback::sendFinished);
    form.BitBtn1Click();
    return done.wait(10000);
}

} // namespace

class TestFeedback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ResetModalDriver(); }

    void fieldsArriveAsTyped()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        LoopbackHttp server({"302 Found", "200 OK"});
        SetAddress(dir, u"http://127.0.0.1:%1/RcvFeedback.asp"_s.arg(server.port()));
        TForm_feedback form;
        // The text holds the characters that have a meaning in a form body, a line break and signs
        // outside ASCII; each would arrive changed if it were not encoded.
        const QString suggestion = u"a&b=c+d\n第二行 ½"_s;
        Fill(form, u" 王 五 "_s, u"x+y@example.cn"_s, u"上海&浦东"_s, suggestion + u"  "_s);
        QVERIFY(SendAndWait(form));

        QCOMPARE(msg.infoTexts(), QStringList{u"发送成功"_s});
        QCOMPARE(server.requests.size(), 2); // the redirect was followed
        QCOMPARE(server.requests[0].line, QByteArray("POST /RcvFeedback.asp HTTP/1.1"));
        const QUrlQuery got(QString::fromLatin1(server.requests[0].body));
        // Blanks around a value are cut and those inside are kept: " 王 五 " arrives as "王 五". The
        // list is compared in order, so the order of the fields counts too.
        QCOMPARE(got.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{u"Name"_s, u"王 五"_s},
                                                     {u"Tel"_s, u"x+y@example.cn"_s},
                                                     {u"Content"_s, suggestion},
                                                     {u"Zip"_s, u"上海&浦东"_s}}));
        // Needed beside the comparison above, because QUrlQuery leaves a "+" as it is and would
        // accept an unencoded one.
        QVERIFY(!server.requests[0].body.contains('+')); // "+" would read as a blank
    }

    void aRefusalIsToldOnce()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        LoopbackHttp server({"500 Internal Server Error"});
        SetAddress(dir, u"http://127.0.0.1:%1/RcvFeedback.asp"_s.arg(server.port()));
        TForm_feedback form;
        Fill(form, {}, {}, {}, u"   "_s);
        form.BitBtn1Click(); // only blanks: refused before anything is sent
        QCOMPARE(msg.infoTexts(), QStringList{u"您的建议内容不能为空，请重新输入！"_s});
        // The refusal must leave the form ready, as the same form is used for the next send.
        QVERIFY(!form.sending());

        msg.clear();
        Fill(form, {}, {}, {}, u"建议"_s);
        QVERIFY(SendAndWait(form));
        QCOMPARE(msg.infoTexts(), QStringList{u"发送失败！"_s});
        // One request in all: the blank suggestion never reached the server, and the 500 was not
        // followed by another try. A retry would show here, since the script repeats its last
        // status.
        QCOMPARE(server.requests.size(), 1);
    }

    void anUnsetAddressIsTold()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_feedback form;
        Fill(form, {}, {}, {}, u"建议"_s);
        form.BitBtn1Click();
        QCOMPARE(msg.infoTexts(), QStringList{u"没有设置意见反馈的地址（config.ini 的 [Web] Feedback）。"_s});
        QVERIFY(!form.sending());
        // An address that is set but has the scheme file: is treated like none at all.
        SetAddress(dir, u"file:///etc/passwd"_s);
        QVERIFY(feedback::FeedbackAddress().isEmpty());
    }

    void aTickedProxyReceivesThePost()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // The same small server can play the proxy, because a plain HTTP request reaches a proxy
        // as an ordinary request with the full address in its first line.
        LoopbackHttp proxy({"200 OK"});
        // The name need not resolve: the proxy is asked for it.
        SetAddress(dir, u"http://feedback.invalid/RcvFeedback.asp"_s);
        TForm_feedback form;

        // The port is checked; the values taken stay for the next opening of the dialog.
        OnNextModal([&](QWidget* d) {
            // This handler is handed over before BitBtn3Click(), which opens the dialog and
            // returns only once it is closed.
            d->findChild<QCheckBox*>(u"CheckBox1"_s)->setChecked(true);
            d->findChild<QLineEdit*>(u"Edit1"_s)->setText(u" 127.0.0.1 "_s);
            auto* port = d->findChild<QLineEdit*>(u"Edit2"_s);
            auto* dialog = qobject_cast<TForm_netset*>(d);
            // Two bad ports come first: "8o8o" is no number and 70000 lies above 65535. Each must
            // give its own message and leave the dialog open for the next attempt.
            port->setText(u"8o8o"_s);
            dialog->BitBtn1Click();
            port->setText(u"70000"_s);
            dialog->BitBtn1Click();
            QVERIFY(d->isVisible());
            port->setText(QString::number(proxy.port()));
            dialog->BitBtn1Click();
        });
        form.BitBtn3Click();
        QCOMPARE(msg.infoTexts(), (QStringList{u"端口号必须为整数"_s, u"端口号必须在1到65535之间"_s}));
        // The form keeps this setting as the text "true", not as a bool.
        QCOMPARE(form.UseProxy, u"true"_s);
        QCOMPARE(form.ProxyServer, u"127.0.0.1"_s);
        QCOMPARE(form.ServerPort, int(proxy.port()));
        OnNextModal([&](QWidget* d) {
            QVERIFY(d->findChild<QCheckBox*>(u"CheckBox1"_s)->isChecked());
            QCOMPARE(d->findChild<QLineEdit*>(u"Edit2"_s)->text(), QString::number(proxy.port()));
            // Leaving by reject() must not disturb the values taken before, as the send below
            // still relies on the proxy.
            qobject_cast<QDialog*>(d)->reject();
        });
        form.BitBtn3Click();
        // Shows that the second handler really ran; otherwise its checks could be skipped
        // unnoticed.
        QVERIFY(AllModalsHandled());

        msg.clear();
        Fill(form, u"n"_s, {}, {}, u"建议"_s);
        QVERIFY(SendAndWait(form));
        QCOMPARE(msg.infoTexts(), QStringList{u"发送成功"_s});
        QCOMPARE(proxy.requests.size(), 1);
        // The full address in the request line is the proof of the proxy: a direct post carries
        // only the path, as in fieldsArriveAsTyped().
        QCOMPARE(proxy.requests[0].line, QByteArray("POST http://feedback.invalid/RcvFeedback.asp HTTP/1.1"));
    }

    // An answer too long is cut while it arrives, with little taken from the server and little held,
    // and the send told at once: one whose status line or headers never end is no answer, a network
    // failure; one whose status 200 came with its headers took the feedback, however long its page.
    void anAnswerCutWhileArriving_data()
    {
        // The path chooses how the peer misbehaves, and the second column holds the one message
        // the user must then see.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("told");
        QTest::newRow("endless reason phrase") << u"/reason"_s << u"网路故障，发送失败！"_s;
        QTest::newRow("endless headers") << u"/headers"_s << u"网路故障，发送失败！"_s;
        QTest::newRow("200, announced too long") << u"/announced"_s << u"发送成功"_s;
        QTest::newRow("200, endless page") << u"/endless"_s << u"发送成功"_s;
    }

    void anAnswerCutWhileArriving()
    {
        QFETCH(QString, path);
        QFETCH(QString, told);
        TestAppDir dir;
        ScriptedMsg msg;
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        SetAddress(dir, peer.base() + path);
        TForm_feedback form;
        Fill(form, {}, {}, {}, u"建议"_s);
        testsupport::WorkTime clock;
        bool answered = false;
        // The send runs inside the measurement, so its result is carried out through the captured
        // variable.
        const long long heap = testsupport::HeapPeak::of([&] { answered = SendAndWait(form); });
        const qint64 sent = peer.sentOn(path);
        // Printed ahead of the checks, so the figures are there even when one of them ends the
        // test.
        qInfo("%s: %s, %lld bytes of heap at most, %lld bytes taken from the server", QTest::currentDataTag(),
              qPrintable(clock.describe()), heap, sent);
        QVERIFY(answered);
        QCOMPARE(msg.infoTexts(), QStringList{told});
        // A negative figure fails as well, so the limit of 32 MiB cannot be met by a peer that has
        // no count for this path.
        QVERIFY2(sent >= 0 && sent < 32 * 1024 * 1024, qPrintable(u"%1 bytes taken"_s.arg(sent)));
        // The limit of 16 MiB is checked only where the heap can be measured; the other checks
        // hold everywhere.
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 16 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY_WITHIN(clock, 5000, path);
    }
};

QUORVEL_TEST(feedback, TestFeedback)
#include "tst_feedback.moc"
