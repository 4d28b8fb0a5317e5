// Text messages: the template window's checks and states, the twelve placeholder values of a trade,
// and the text-message window against a small HTTP service on loopback that records what arrives
// (login, cookie, encoded values), with the accounts' passwords kept out of the table.

#include "HeapPeak.h"
#include "HostilePeer.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"
#include "WorkTime.h"

#include "common/IniFile.h"
#include "common/Rights.h"
#include "customers/SecretStore.h"
#include "data/DbError.h"
#include "customers/SmsGateway.h"
#include "customers/TForm_SM.h"
#include "customers/TForm_smTemplate.h"
#include "customers/TextMessages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// The text-message service: a login page that sets a cookie, and a send page answering in GB18030.
class FakeSmsService : public QObject {
public:
    struct Request {
        QByteArray path;
        QHash<QString, QString> query; // decoded from GB18030
        QStringList keys;              // in the order they came
        QByteArray cookie;
    };

    FakeSmsService()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QString base() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    QList<Request> requests;
    QByteArray loginStatus = "200 OK";
    QByteArray loginBody = "ok";
    QByteArray sendBody; // the send page's answer; empty: a short page saying the message went

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Request r;
        const QByteArray target = lines.first().split(' ').value(1);
        r.path = target.left(target.indexOf('?'));
        for (const QByteArray& pair : target.mid(target.indexOf('?') + 1).split('&')) {
            const QString key = QString::fromLatin1(pair.left(pair.indexOf('=')));
            r.keys << key;
            r.query.insert(key, QStringDecoder("GB18030").decode(QByteArray::fromPercentEncoding(pair.mid(pair.indexOf('=') + 1))));
        }
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("cookie:"))
                r.cookie = line.mid(7).trimmed();
        requests.append(r);
        buffer.clear();
        QByteArray answer;
        if (r.path == "/in.jsp") {
            answer = "HTTP/1.1 " + loginStatus + "\r\nSet-Cookie: sid=abc; Path=/\r\nContent-Length: " +
                     QByteArray::number(loginBody.size()) + "\r\nConnection: close\r\n\r\n" + loginBody;
        } else {
            const QByteArray body = !sendBody.isEmpty() ? sendBody : QStringEncoder("GB18030").encode(
                u"<html><body><p>短信已发送</p><a href=\"http://example.invalid/\">更多</a><script>x()</script></body></html>"_s);
            answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GB18030\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        }
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

void SetServiceAddresses(ShopFixture& shop, const QString& account, const QString& service)
{
    IniFile config(shop.dir.file(u"config.ini"_s));
    QVERIFY(config.load());
    QVERIFY(config.setValue(u"Web"_s, SmsAccountKey, account));
    QVERIFY(config.setValue(u"Web"_s, SmsServiceKey, service));
    QVERIFY(config.save());
}

void AddAccounts(ShopFixture& shop)
{
    shop.insertRow(u"短信设置"_s, {{u"联通手机号码"_s, u"13000000001"_s},
                                  {u"联通区域码"_s, u"zjlt"_s},
                                  {u"移动手机号码"_s, u"13900000002"_s},
                                  {u"移动区域码"_s, u"zjyd"_s}});
    Secrets().write(SmsPasswordKey(SmsCarrier::Unicom), u"u&pw"_s);
    Secrets().write(SmsPasswordKey(SmsCarrier::Mobile), u"m pw"_s);
}

QStringList Templates(ShopFixture& shop)
{
    QStringList out;
    for (const SmsTemplateRow& r : SmsTemplateRows(shop.db()))
        out << r.category + u'|' + r.content;
    return out;
}

const QString Chinese60 = QString(60, QChar(u'好'));

} // namespace

class TestTextMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Secrets().remove(SmsPasswordKey(SmsCarrier::Unicom));
        Secrets().remove(SmsPasswordKey(SmsCarrier::Mobile));
    }
    void cleanup() { ResetModalDriver(); }

    void templateSave_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("120 bytes") << u"成交通知"_s << Chinese60 << QString();
        QTest::newRow("121 bytes") << u"成交通知"_s << Chinese60 + u"a"_s << SmsTemplateTooLongText;
        QTest::newRow("122 bytes") << u"成交通知"_s << Chinese60 + u"好"_s << SmsTemplateTooLongText;
        QTest::newRow("category with a blank") << u"成交通知 "_s << u"x"_s << SmsCategoryRefusedText;
        QTest::newRow("unknown category") << u"催款"_s << u"x"_s << SmsCategoryRefusedText;
        QTest::newRow("empty text") << u"交易回访"_s << QString() << QString();
    }

    void templateSave()
    {
        QFETCH(QString, category);
        QFETCH(QString, content);
        QFETCH(QString, refusal);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        TForm_smTemplate w;
        auto* add = Child<QPushButton>(&w, "Bit_add");
        add->click();
        QCOMPARE(add->text(), u"保存[&S]"_s);
        QVERIFY(!Child<QTableView>(&w, "DBGrid1")->isEnabled());
        Child<QComboBox>(&w, "suiDBComboBox1")->setCurrentText(category);
        Child<QPlainTextEdit>(&w, "Memo1")->setPlainText(content);
        add->click();
        if (refusal.isEmpty()) {
            QVERIFY(msg.infoTexts().isEmpty());
            QCOMPARE(Templates(shop), QStringList{category + u'|' + content});
            QCOMPARE(add->text(), u"新建[&N]"_s);
        } else {
            QCOMPARE(msg.infoTexts(), QStringList{refusal});
            QCOMPARE(Templates(shop), QStringList());
            QCOMPARE(add->text(), u"保存[&S]"_s); // still editing
        }
    }

    void templateEditingStates()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        {
            TForm_smTemplate empty;
            Child<QPushButton>(&empty, "Bit_Start")->click();
            Child<QPushButton>(&empty, "Bit_del")->click();
            QCOMPARE(Child<QPushButton>(&empty, "Bit_Start")->text(), u"修改[&M]"_s);
            QVERIFY(msg.shown().isEmpty());
        }
        shop.insertRow(u"短信模板"_s, {{u"类别"_s, u"发货通知"_s}, {u"内容"_s, u"已发货"_s}});
        shop.insertRow(u"短信模板"_s, {{u"类别"_s, u"收款通知"_s}, {u"内容"_s, u"已收款"_s}});
        TForm_smTemplate w;
        auto* memo = Child<QPlainTextEdit>(&w, "Memo1");
        QCOMPARE(memo->toPlainText(), u"已发货"_s);
        Child<QToolButton>(&w, "SpeedButton7")->click(); // viewing: nothing happens
        QCOMPARE(memo->toPlainText(), u"已发货"_s);
        QVERIFY(memo->isReadOnly());

        Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(Child<QTableView>(&w, "DBGrid1")->model()->index(1, 0));
        auto* start = Child<QPushButton>(&w, "Bit_Start");
        start->click();
        QVERIFY(!Child<QPushButton>(&w, "Bit_add")->isEnabled());
        QVERIFY(!Child<QPushButton>(&w, "Bit_del")->isEnabled());
        memo->moveCursor(QTextCursor::End);
        Child<QToolButton>(&w, "SpeedButton7")->click();  // [实际收款]
        Child<QToolButton>(&w, "SpeedButton12")->click(); // [客户姓名]
        start->click();
        QCOMPARE(Templates(shop), (QStringList{u"发货通知|已发货"_s, u"收款通知|已收款{.实际收款.}{.客户姓名.}"_s}));

        msg.answer(true);
        Child<QPushButton>(&w, "Bit_del")->click();
        QCOMPARE(msg.shown().last().text, u"确定删除吗？"_s);
        QCOMPARE(Templates(shop), QStringList{u"发货通知|已发货"_s});
    }

    void placeholdersFromTrade()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        FixedClock clock(QDateTime(QDate(2024, 5, 10), QTime(9, 0)));
        ScriptedMsg msg;
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"T9"_s},          {u"客户编码"_s, u"小王"_s},
                                   {u"客户姓名"_s, u"王五"_s},        {u"网上成交时间"_s, u"2024-05-01"_s},
                                   {u"发货时间"_s, u"2024-05-03"_s},  {u"收到货款时间"_s, u"2024-05-02"_s},
                                   {u"所在店铺"_s, u"东门店"_s},      {u"应收邮资"_s, 100000},
                                   {u"最后成交价"_s, 1100000},        {u"发货方式"_s, u"快递"_s},
                                   {u"邮寄包裹编号"_s, u"EMS1"_s},    {u"实际收费"_s, 1050000}});
        shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T9"_s}, {u"名称"_s, u"茶杯"_s}});
        shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T9"_s}, {u"名称"_s, u"茶壶"_s}});
        QString all;
        for (const QString& name : SmsPlaceholders())
            all += PlaceholderText(name) + u'/';
        shop.insertRow(u"短信模板"_s, {{u"类别"_s, u"成交通知"_s}, {u"内容"_s, all}});
        shop.insertRow(u"短信模板"_s, {{u"类别"_s, u"交易回访"_s}, {u"内容"_s, u"不选"_s}});

        TForm_SM withTrade(nullptr, {{}, {u"成交通知"_s}, u"T9"_s});
        auto* box = Child<QComboBox>(&withTrade, "suiComboBox1");
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), u"您好，我马上就到。"_s);
        QCOMPARE(box->itemText(1),
                 u"茶杯等/王五/小王/2024-05-01/2024-05-03/2024-05-02/东门店/10/110/快递/EMS1/105/"_s);
        TForm_SM without(nullptr, {{}, {u"成交通知"_s}, {}});
        QCOMPARE(Child<QComboBox>(&without, "suiComboBox1")->itemText(1), u"////////////"_s);
        box->setCurrentIndex(1);
        QCOMPARE(Child<QPlainTextEdit>(&withTrade, "suiMemo1")->toPlainText(), box->itemText(1));
        QVERIFY(msg.shown().isEmpty()); // missing sources say nothing here
    }

    void loginAndSend()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        FakeSmsService service;
        SetServiceAddresses(shop, service.base(), service.base() + u"/"_s);
        AddAccounts(shop);

        TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
        QTRY_COMPARE(service.requests.size(), 1); // logged in at opening
        const auto& login = service.requests[0];
        QCOMPARE(login.path, "/in.jsp");
        QCOMPARE(login.keys, (QStringList{u"username"_s, u"url"_s, u"password"_s}));
        QCOMPARE(login.query.value(u"username"_s), u"13000000001"_s);
        QCOMPARE(login.query.value(u"password"_s), u"u&pw"_s);
        QCOMPARE(login.query.value(u"url"_s), service.base() + u"/index.php"_s);

        auto* number = Child<QLineEdit>(&w, "suiEdit1");
        number->setText(u"13212345678"_s); // same carrier: no new login
        number->setText(u"13412345678"_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"不可识别的手机号码"_s});
        number->setText(u"13612345678"_s); // the other carrier logs in again
        QTRY_COMPARE(service.requests.size(), 2);
        QCOMPARE(service.requests[1].query.value(u"username"_s), u"13900000002"_s);
        QCOMPARE(service.requests[1].query.value(u"password"_s), u"m pw"_s);

        const QString text = u"到货了&phone=1 请查收"_s;
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(text);
        QSignalSpy answered(w.gateway(), &SmsGateway::answered);
        Child<QPushButton>(&w, "suiButton1")->click();
        QVERIFY(answered.wait(10000));
        QCOMPARE(service.requests.size(), 3);
        const auto& sent = service.requests[2];
        QCOMPARE(sent.path, "/service/sendmsg_pop.php");
        QCOMPARE(sent.keys, (QStringList{u"phone"_s, u"message"_s, u"send"_s, u"hebeisend"_s, u"linkid"_s}));
        QCOMPARE(sent.query.value(u"phone"_s), u"13612345678"_s);
        QCOMPARE(sent.query.value(u"message"_s), text);
        QCOMPARE(sent.query.value(u"linkid"_s), u"zjyd"_s);
        QCOMPARE(sent.cookie, "sid=abc");
        const QString shown = Child<QTextBrowser>(&w, "WebBrowser1")->toPlainText();
        QVERIFY2(shown.contains(u"短信已发送"_s) && !shown.contains(u'<'), qPrintable(shown));
        QCOMPARE(msg.infoTexts(), QStringList{u"不可识别的手机号码"_s});

        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/sm.png"_s));
        }
    }

    // A hostile answer of a few KB (spans that would build a grid of millions of cells, tables deep
    // inside tables, pictures naming a device) is shown as the text it holds, read in one pass: within
    // a processor-time budget and a few MB of heap.
    void hostileAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("spans, 7 KB") << QByteArray("<html><body><table>") + QByteArray("<tr><td colspan=30000>x</td></tr>").repeated(210)
                                            + QByteArray("</table>sent</body></html>")
                                     << QString(u"x\n"_s).repeated(210) + u"sent"_s;
        QTest::newRow("nested tables") << QByteArray("<table><tr><td>").repeated(400) + "ok"
                                       << u"ok"_s;
        QTest::newRow("device picture") << QByteArray("<p>ok<img src=\"/dev/zero\"></p>") << u"ok"_s;
    }

    void hostileAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        FakeSmsService service;
        service.sendBody = body;
        SetServiceAddresses(shop, service.base(), service.base());
        AddAccounts(shop);
        TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"x"_s);
        QTRY_COMPARE(service.requests.size(), 1); // logged in
        QSignalSpy answered(w.gateway(), &SmsGateway::answered);
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            Child<QPushButton>(&w, "suiButton1")->click();
            QTRY_VERIFY_WITH_TIMEOUT(answered.count() == 1, 20000);
        });
        qInfo("%s: %s, %lld bytes of heap at most", QTest::currentDataTag(), qPrintable(clock.describe()), heap);
        QVERIFY_WITHIN(clock, 2000, QString::fromLatin1(QTest::currentDataTag()));
        // What arrives is held once by the network; what is read of it is bounded.
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 4 * body.size() + 16 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QCOMPARE(Child<QTextBrowser>(&w, "WebBrowser1")->toPlainText(), shown);
    }

    // An answer beyond what a service says is cut while it arrives, its status line and headers
    // counted: the login's and the send's, from a service that streams 200 MB. The operator is told
    // why, the peer got out little more than the limit, and this process held a few MB.
    void answerCutWhileArriving_data()
    {
        QTest::addColumn<QString>("account"); // the first step of each base address: the peer's answer
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("told");
        const QString tooBig = u"对方的答复超过 %1 字节，已中止。"_s.arg(SmsAnswerLimit);
        QTest::newRow("endless answer to a send") << u"/small"_s << u"/endless"_s << u"短信发送失败："_s + tooBig;
        QTest::newRow("endless reason phrase at login") << u"/reason"_s << u"/small"_s << SmsLoginFailedText + tooBig;
        QTest::newRow("endless headers to a send") << u"/small"_s << u"/headers"_s << u"短信发送失败："_s + tooBig;
    }

    void answerCutWhileArriving()
    {
        QFETCH(QString, account);
        QFETCH(QString, service);
        QFETCH(QString, told);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        SetServiceAddresses(shop, peer.base() + account, peer.base() + service);
        AddAccounts(shop);
        testsupport::WorkTime clock;
        const long long heap = testsupport::HeapPeak::of([&] {
            TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
            Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"x"_s);
            Child<QPushButton>(&w, "suiButton1")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!msg.infoTexts().isEmpty(), 60000);
        });
        const qint64 sent = peer.sentOn(account == u"/small"_s ? service : account);
        qInfo("%s: %s, %lld bytes of heap at most, %lld bytes taken from the service", QTest::currentDataTag(),
              qPrintable(clock.describe()), heap, sent);
        QCOMPARE(msg.infoTexts(), QStringList{told});
        QVERIFY2(sent >= 0 && sent < 32 * 1024 * 1024, qPrintable(u"%1 bytes taken"_s.arg(sent)));
        if (testsupport::HeapPeak::available())
            QVERIFY2(heap < 32 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(heap)));
        QVERIFY_WITHIN(clock, 10000, QString::fromLatin1(QTest::currentDataTag()));
    }

    // The login's answer is judged by its HTTP status, as the feedback window judges its own: once the
    // status came, a page cut past the limit does not matter (the login reads none), so a 200 is a
    // login and the message goes with its cookie; a 500 is named as a 500, its page short or not.
    void loginJudgedByItsStatus_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("page"); // "endless": the hostile peer's page that never ends
        QTest::addColumn<QString>("told");     // empty: logged in, and the message was sent
        const QByteArray over(SmsAnswerLimit + 4096, 'x');
        QTest::newRow("200, short page") << QByteArray("200 OK") << QByteArray("ok") << QString();
        QTest::newRow("200, page over the limit") << QByteArray("200 OK") << over << QString();
        QTest::newRow("200, page without end") << QByteArray("200 OK") << QByteArray("endless") << QString();
        QTest::newRow("500, short page") << QByteArray("500 Internal Server Error") << QByteArray("error")
                                         << SmsLoginFailedText + u"HTTP 500"_s;
        QTest::newRow("500, page over the limit") << QByteArray("500 Internal Server Error") << over
                                                  << SmsLoginFailedText + u"HTTP 500"_s;
        QTest::newRow("403, page over the limit") << QByteArray("403 Forbidden") << over
                                                  << SmsLoginFailedText + u"HTTP 403"_s;
    }

    void loginJudgedByItsStatus()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, page);
        QFETCH(QString, told);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        FakeSmsService service;
        service.loginStatus = status;
        service.loginBody = page;
        testsupport::HostilePeer peer;
        QVERIFY(peer.port() != 0);
        SetServiceAddresses(shop, page == "endless" ? peer.base() + u"/endless"_s : service.base(), service.base());
        AddAccounts(shop);
        TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"x"_s);
        QSignalSpy answered(w.gateway(), &SmsGateway::answered);
        QSignalSpy failed(w.gateway(), &SmsGateway::failed);
        Child<QPushButton>(&w, "suiButton1")->click(); // waits for the login
        QTRY_VERIFY_WITH_TIMEOUT(answered.count() + failed.count() > 0, 60000);
        if (told.isEmpty()) {
            QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u" | "_s)));
            QCOMPARE(answered.count(), 1);
            const FakeSmsService::Request& sent = service.requests.last();
            QCOMPARE(sent.path, "/service/sendmsg_pop.php");
            if (page != "endless")
                QCOMPARE(sent.cookie, "sid=abc");
            QCOMPARE(sent.query.value(u"linkid"_s), u"zjlt"_s);
        } else {
            QCOMPARE(msg.infoTexts(), QStringList{told});
            QCOMPARE(service.requests.size(), 1); // the login only
            QVERIFY(w.gateway()->areaCode().isEmpty());
        }
    }

    void sendWaitsForLogin()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        FakeSmsService service;
        SetServiceAddresses(shop, service.base(), service.base());
        AddAccounts(shop);
        TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
        QVERIFY(w.gateway()->loginPending());
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"x"_s);
        QSignalSpy answered(w.gateway(), &SmsGateway::answered);
        Child<QPushButton>(&w, "suiButton1")->click();
        QVERIFY(answered.wait(10000));
        QCOMPARE(service.requests.size(), 2);
        QCOMPARE(service.requests[0].path, "/in.jsp");
        QCOMPARE(service.requests[1].cookie, "sid=abc");
        QCOMPARE(service.requests[1].query.value(u"linkid"_s), u"zjlt"_s);
    }

    void sendRefusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("number with a blank") << u"13112345678 "_s << u"x"_s << true
                                             << QStringList{u"手机号码不正确,请重新输入!"_s};
        QTest::newRow("61 characters") << u"13112345678"_s << Chinese60 + u"好"_s << true
                                       << QStringList{u"发送内容不能超过120个字符,请重新输入!"_s};
        QTest::newRow("no accounts") << u"13112345678"_s << u"x"_s << false
                                     << QStringList{u"请先正确设置您的手机帐号信息（163）！"_s,
                                                    u"区域码不能为空,请确认您正确设置! "_s};
    }

    void sendRefusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(bool, accounts);
        QFETCH(QStringList, messages);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        FakeSmsService service;
        SetServiceAddresses(shop, service.base(), service.base());
        if (accounts)
            AddAccounts(shop);
        TForm_SM w(nullptr, {number, {}, {}});
        if (accounts)
            QTRY_COMPARE(service.requests.size(), 1);
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(text);
        QCOMPARE(Child<QLabel>(&w, "LabelTooLong")->isVisibleTo(&w), text.size() > 60);
        Child<QPushButton>(&w, "suiButton1")->click();
        QTest::qWait(50);
        QCOMPARE(msg.infoTexts(), messages);
        QCOMPARE(service.requests.size(), accounts ? 1 : 0); // the login only
    }

    void serviceUnreachable()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddAccounts(shop);
        {
            TForm_SM unset(nullptr, {u"13112345678"_s, {}, {}});
            Child<QPlainTextEdit>(&unset, "suiMemo1")->setPlainText(u"x"_s);
            Child<QPushButton>(&unset, "suiButton1")->click();
            QCOMPARE(msg.infoTexts(), (QStringList{SmsAddressMissingText(SmsAccountKey),
                                                   u"区域码不能为空,请确认您正确设置! "_s}));
        }
        msg.clear();
        quint16 port = 0;
        {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        SetServiceAddresses(shop, u"http://127.0.0.1:%1"_s.arg(port), u"ftp://127.0.0.1"_s);
        {
            TForm_SM wrongScheme(nullptr, {u"13112345678"_s, {}, {}});
            QCOMPARE(msg.infoTexts(), QStringList{SmsAddressMissingText(SmsServiceKey)});
        }
        msg.clear();
        SetServiceAddresses(shop, u"http://127.0.0.1:%1"_s.arg(port), u"http://127.0.0.1:%1"_s.arg(port));
        TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
        Child<QPlainTextEdit>(&w, "suiMemo1")->setPlainText(u"x"_s);
        QSignalSpy failed(w.gateway(), &SmsGateway::failed);
        Child<QPushButton>(&w, "suiButton1")->click(); // waits for the login, which fails
        QVERIFY(failed.wait(10000));
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts()[0].startsWith(SmsLoginFailedText), qPrintable(msg.infoTexts()[0]));
        QVERIFY(!msg.infoTexts()[0].contains(u"pw"_s));
        QVERIFY(w.gateway()->areaCode().isEmpty());
    }

    // The login carries the password in its address: over http to another machine it goes in clear.
    // The settings page says so, and no login starts unless the operator agrees.
    void loginInClearNeedsConsent()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddAccounts(shop);
        SetServiceAddresses(shop, u"http://sms.quorvel.test"_s, u"http://sms.quorvel.test"_s);
        msg.answer(false);
        {
            TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
            QCOMPARE(msg.shown().size(), 1);
            QCOMPARE(msg.shown()[0].kind, u"yesno"_s);
            QCOMPARE(msg.shown()[0].text, SmsInClearQuestion);
            QVERIFY(!w.gateway()->loginPending());
            QVERIFY(w.gateway()->areaCode().isEmpty());
            QVERIFY(!Child<QLabel>(&w, "LabelInClear")->isHidden());
            QCOMPARE(Child<QLabel>(&w, "LabelInClear")->text(), SmsInClearWarning);
            // The gateway refuses on its own too.
            msg.clear();
            QVERIFY(!w.gateway()->login(u"13000000001"_s, u"u&pw"_s, u"zjlt"_s));
            QCOMPARE(msg.infoTexts(), QStringList{SmsInClearRefusedText});
            QVERIFY(!w.gateway()->loginPending());
        }
        msg.clear();
        msg.answer(true);
        {
            TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
            QCOMPARE(msg.shown().size(), 1);
            QVERIFY(w.gateway()->loginPending());
            auto* number = Child<QLineEdit>(&w, "suiEdit1");
            number->setText(u"13612345678"_s); // the other carrier: asked once per window
            QCOMPARE(msg.shown().size(), 1);
            w.gateway()->reset();
        }
        // https, or http on this machine: nothing to ask or warn about.
        for (const QString& address : {u"https://sms.quorvel.test"_s, u"http://127.0.0.1:9"_s, u"http://localhost:9"_s}) {
            msg.clear();
            SetServiceAddresses(shop, address, address);
            TForm_SM w(nullptr, {u"13112345678"_s, {}, {}});
            QVERIFY2(msg.shown().isEmpty(), qPrintable(address));
            QVERIFY(Child<QLabel>(&w, "LabelInClear")->isHidden());
            QVERIFY(w.gateway()->loginPending());
            w.gateway()->reset();
        }
    }

    void accountSettings()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        SetCurrentSession({u"clerk"_s, rights::ContactCustomer});
        {
            TForm_SM clerk;
            QVERIFY(!Child<QTabWidget>(&clerk, "suiPageControl1")->isTabEnabled(1));
            QVERIFY(Child<QLineEdit>(&clerk, "suiEdit3")->text().isEmpty());
        }
        SetCurrentSession(shop.session);
        // A row written before the passwords moved to the keyring.
        shop.insertRow(u"短信设置"_s, {{u"联通手机号码"_s, u"13000000001"_s}, {u"联通密码"_s, u"old"_s}});
        TForm_SM w;
        QVERIFY(Child<QTabWidget>(&w, "suiPageControl1")->isTabEnabled(1));
        auto* password = Child<QLineEdit>(&w, "suiEdit3");
        QCOMPARE(password->text(), u"old"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QLineEdit>(&w, "suiEdit6")->echoMode(), QLineEdit::Password);

        Child<QLineEdit>(&w, "suiEdit5")->setText(u"1390000000"_s); // 10 characters
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg.infoTexts(), QStringList{SmsAccountNumberRefusedText});

        Child<QLineEdit>(&w, "suiEdit5")->setText(u"13900000002"_s);
        Child<QLineEdit>(&w, "suiEdit6")->setText(u"secret2"_s);
        Child<QLineEdit>(&w, "suiEdit7")->setText(u"zjyd"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg.infoTexts().last(), u"设置成功！"_s);
        QSqlQuery q = shop.db().exec(u"SELECT count(*), max(联通密码), max(移动密码), max(移动手机号码), max(移动区域码) "
                                     "FROM 短信设置"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(2).toString(), QString());
        QCOMPARE(q.value(3).toString(), u"13900000002"_s);
        QCOMPARE(q.value(4).toString(), u"zjyd"_s);
        QCOMPARE(Secrets().read(SmsPasswordKey(SmsCarrier::Unicom)), std::optional<QString>(u"old"_s));
        QCOMPARE(Secrets().read(SmsPasswordKey(SmsCarrier::Mobile)), std::optional<QString>(u"secret2"_s));
        QVERIFY_THROWS_EXCEPTION(RightDenied, SaveSmsAccounts(shop.db(), {u"clerk"_s, rights::ContactCustomer},
                                                              Secrets(), SmsAccounts{}));
    }

    // A keyring prompt waits on the desktop: the rows are committed before the store is asked, so the
    // shop's write lock is never held while it waits, and a store that fails leaves the rows saved.
    void accountPasswordsOutsideTheTransaction()
    {
        ShopFixture shop;
        struct WatchingStore final : SecretStore {
            MemorySecretStore kept;
            QStringList insideTransaction;
            bool fail = false;
            std::optional<QString> read(const QString& key) override { return kept.read(key); }
            void write(const QString& key, const QString& secret) override
            {
                if (WriteTransactionOpen())
                    insideTransaction << key;
                if (fail)
                    throw AppError(u"keyring gone"_s);
                kept.write(key, secret);
            }
            void remove(const QString& key) override { kept.remove(key); }
        } store;
        SmsAccounts accounts;
        accounts.unicom = {u"13000000001"_s, u"pw1"_s, u"zjlt"_s};
        accounts.mobile = {u"13900000002"_s, u"pw2"_s, u"zjyd"_s};
        SaveSmsAccounts(shop.db(), shop.session, store, accounts);
        QVERIFY2(store.insideTransaction.isEmpty(), qPrintable(store.insideTransaction.join(u", "_s)));
        QCOMPARE(store.kept.read(SmsPasswordKey(SmsCarrier::Mobile)), std::optional<QString>(u"pw2"_s));

        store.fail = true;
        accounts.mobile.number = u"13900000003"_s;
        QVERIFY_THROWS_EXCEPTION(AppError, SaveSmsAccounts(shop.db(), shop.session, store, accounts));
        QCOMPARE(shop.db().scalar(u"SELECT 移动手机号码 FROM 短信设置"_s).toString(), u"13900000003"_s);
    }

    // Without a keyring the store keeps passwords for this run only: a row that held a password keeps
    // holding it (as typed now), so that it is not lost at exit.
    void accountPasswordsWithoutAKeyring()
    {
        ShopFixture shop;
        NoKeyringSecretStore store;
        shop.insertRow(u"短信设置"_s, {{u"联通手机号码"_s, u"13000000001"_s}, {u"联通密码"_s, u"old"_s}});
        SmsAccounts accounts = *ReadSmsAccounts(shop.db(), store);
        QCOMPARE(accounts.unicom.password, u"old"_s);
        accounts.unicom.password = u"new"_s;
        accounts.mobile = {u"13900000002"_s, u"pw2"_s, u"zjyd"_s};
        SaveSmsAccounts(shop.db(), shop.session, store, accounts);
        NoKeyringSecretStore nextRun;
        const SmsAccounts after = *ReadSmsAccounts(shop.db(), nextRun);
        QCOMPARE(after.unicom.password, u"new"_s);
        QCOMPARE(after.mobile.password, QString()); // never in the table: this run only
        QCOMPARE(store.read(SmsPasswordKey(SmsCarrier::Mobile)), std::optional<QString>(u"pw2"_s));
    }

    // After a restart without a keyring the passwords are gone: an operator without the right to the
    // accounts types them again on the settings page, which takes nothing else. With a keyring the page
    // stays closed to that operator.
    void operatorReentersPasswordsWithoutAKeyring()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        const Session clerk{u"clerk"_s, rights::ContactCustomer};
        SetCurrentSession(clerk);
        NoKeyringSecretStore store;
        MemorySecretStore keyring;
        InstallSecretStore(&store);
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        // The unicom row still holds its password from before the keyring; the mobile one lived in the
        // store and is gone with the last run.
        shop.insertRow(u"短信设置"_s, {{u"联通手机号码"_s, u"13000000001"_s}, {u"联通密码"_s, u"old"_s},
                                      {u"联通区域码"_s, u"zjlt"_s}, {u"移动手机号码"_s, u"13900000002"_s},
                                      {u"移动区域码"_s, u"zjyd"_s}});
        const auto row = [&] {
            QSqlQuery q = shop.db().exec(u"SELECT 联通手机号码, 联通区域码, 移动手机号码, 移动区域码, 移动密码 FROM 短信设置"_s);
            QStringList values;
            while (q.next())
                for (int i = 0; i < 5; ++i)
                    values << q.value(i).toString();
            return values;
        };
        const QStringList before = row();

        TForm_SM w;
        QVERIFY(Child<QTabWidget>(&w, "suiPageControl1")->isTabEnabled(1));
        for (const char* name : {"suiEdit2", "suiEdit4", "suiEdit5", "suiEdit7"})
            QVERIFY2(Child<QLineEdit>(&w, name)->isReadOnly(), name);
        QCOMPARE(Child<QLineEdit>(&w, "suiEdit2")->text(), u"13000000001"_s);
        QCOMPARE(Child<QLineEdit>(&w, "suiEdit3")->text(), u"old"_s);
        QVERIFY(!Child<QLineEdit>(&w, "suiEdit3")->isReadOnly() && !Child<QLineEdit>(&w, "suiEdit6")->isReadOnly());
        Child<QLineEdit>(&w, "suiEdit3")->setText(u"u-new"_s);
        Child<QLineEdit>(&w, "suiEdit6")->setText(u"m-new"_s);
        Child<QLineEdit>(&w, "suiEdit5")->setText(u"139"_s); // reached some other way: neither written nor checked
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"设置成功！"_s});

        // Used for this run; the row keeps the one it held, as typed now, and nothing else changed.
        const SmsAccounts now = *ReadSmsAccounts(shop.db(), store);
        QCOMPARE(now.unicom.password, u"u-new"_s);
        QCOMPARE(now.mobile.password, u"m-new"_s);
        QCOMPARE(now.mobile.number, u"13900000002"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 联通密码 FROM 短信设置"_s).toString(), u"u-new"_s);
        QCOMPARE(row(), before);

        InstallSecretStore(&keyring);
        TForm_SM withKeyring;
        QVERIFY(!Child<QTabWidget>(&withKeyring, "suiPageControl1")->isTabEnabled(1));
        QVERIFY(Child<QLineEdit>(&withKeyring, "suiEdit3")->text().isEmpty());
        QVERIFY_THROWS_EXCEPTION(RightDenied, SaveSmsPasswords(shop.db(), clerk, keyring, u"x"_s, u"y"_s));
        QVERIFY(!keyring.read(SmsPasswordKey(SmsCarrier::Unicom)));
    }
};

QUORVEL_TEST(textmessages, TestTextMessages)
#include "tst_textmessages.moc"
