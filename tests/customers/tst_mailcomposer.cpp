// The mail composer "通知": templates of the mail's kind filled from the trade, the three ways out,
// what is kept in 历史邮件, and the refusals.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"
#include "WorkTime.h"
#include "tst_mailsink.h"

#include "common/ShellWidget.h"
#include "common/TForm_waiting.h"
#include "customers/MailTemplates.h"
#include "customers/MessagingUi.h"
#include "customers/TForm_notify.h"
#include "data/Money.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using namespace mailtest;

namespace {

// Drives the mail composer through its own widgets, found by object name, and checks what comes
// out: the message boxes recorded by ScriptedMsg, the mails a local server took or the links given
// to the shell hook, and the rows of 历史邮件. Each test builds its own ShopFixture and makes its
// session current before a window is created. Where a test sends something, the server is started
// first because its port goes into the settings or the window's options. FormShow() then fills the
// fields, and a click on Bit_send runs the whole send before the checks are made.
void AddTrade(ShopFixture& shop)
{
    shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"T1"_s}, {u"客户编码"_s, u"小王"_s}, {u"客户姓名"_s, u"王五"_s},
                             {u"所在店铺"_s, u"小店"_s}, {u"邮寄包裹编号"_s, u"EA1"_s}});
    // Only the name goes into {.商品名称.}: with a quantity of 2 the text still reads 茶杯.
    shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"T1"_s}, {u"名称"_s, u"茶杯"_s}, {u"数量"_s, 2}});
    shop.insertRow(u"客户"_s, {{u"网名"_s, u"小王"_s}, {u"姓名"_s, u"王五"_s}, {u"电子邮件地址"_s, u"w@example.cn"_s}});
    // The blank lines at both ends are deliberate: the editor must show them, while the mail sent
    // and the history row must come out without them.
    shop.insertRow(u"模板"_s, {{u"名称"_s, u"发货一"_s}, {u"类别"_s, u"发货通知"_s},
                             {u"标题"_s, u"来自“{.店铺名称.}”的发货通知"_s},
                             {u"内容"_s, u"\n{.客户姓名.}您好：\n{.商品名称.}已寄出，包裹{.包裹编号.}。\n\n"_s}});
    // A second template of the same kind, with no placeholders and its own subject, so that a
    // change of template shows in both fields.
    shop.insertRow(u"模板"_s, {{u"名称"_s, u"发货二"_s}, {u"类别"_s, u"发货通知"_s}, {u"标题"_s, u"二"_s},
                             {u"内容"_s, u"第二个"_s}});
}

// FHTZ selects the templates of 类别 发货通知 and is also what the history row keeps as its 类别. The
// second value is the subject that stands when the kind has no template, and T1 is the trade added
// by AddTrade.
MailRequest Shipping(const QString& recipient = u"w@example.cn"_s)
{
    return {u"FHTZ"_s, u"来自“小店”的发货通知"_s, recipient, u"T1"_s};
}

// Every domain but one has the sink as its exchanger.
class SinkLookup final : public MailExchangerLookup {
public:
    // No value means the lookup failed, which the composer reports as 解析失败. Any other domain leads
    // to loopback, where directOptions.port picks the test's server. The DNS server passed in is
    // ignored.
    std::optional<QStringList> exchangers(const QString& domain, const QString&) override
    {
        if (domain == u"nowhere.cn"_s)
            return std::nullopt;
        return QStringList{u"127.0.0.1"_s};
    }
};

// Joins each row into one string, in the order the rows were kept, so a whole row compares at once
// and an empty list means nothing was kept.
QStringList HistoryRows(ShopFixture& shop)
{
    QStringList rows;
    QSqlQuery q = shop.db().exec(u"SELECT 目的地址, 收件人, 主题, 内容, 类别 FROM 历史邮件 ORDER BY id"_s);
    while (q.next())
        rows << u"%1|%2|%3|%4|%5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3).toString(), q.value(4).toString());
    return rows;
}

} // namespace

class TestMailComposer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, even when a check returned early.
    // The hooks capture a local list by reference, so they must be gone before another test can
    // reach the shell.
    void cleanup() { SetShellHook({}); }

    void opensWithTheTranslatedTemplate()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        TForm_notify w(Shipping());
        // Called by hand because the window is not shown here; the boxes and fields are read only
        // after it.
        QVERIFY(w.FormShow());
        QVERIFY(msg.infoTexts().isEmpty());
        auto* templates = Child<QComboBox>(&w, "ComboBox_template");
        QCOMPARE(templates->count(), 2);
        QCOMPARE(templates->currentText(), u"发货一"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit_subject")->text(), u"来自“小店”的发货通知"_s);
        // The template's outer blank lines are still there; trimming belongs to the send, not to
        // the editor.
        QCOMPARE(Child<QPlainTextEdit>(&w, "Memo1")->toPlainText(), u"\n王五您好：\n茶杯已寄出，包裹EA1。\n\n"_s);
        auto* mode = Child<QComboBox>(&w, "ComboBox_mode");
        QCOMPARE(mode->currentText(), ModeSmtp);
        QVERIFY(!mode->isEditable());
        // The variable holds the directory for the picture. It is taken before the edits below, so
        // that it shows the filled template.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/notify.png"_s));
        }

        // Another way out keeps what the operator wrote; another template replaces it.
        Child<QPlainTextEdit>(&w, "Memo1")->setPlainText(u"改过的"_s);
        mode->setCurrentText(ModeDirect);
        QCOMPARE(Child<QPlainTextEdit>(&w, "Memo1")->toPlainText(), u"改过的"_s);
        templates->setCurrentText(u"发货二"_s);
        QCOMPARE(Child<QPlainTextEdit>(&w, "Memo1")->toPlainText(), u"第二个"_s);
        QCOMPARE(Child<QLineEdit>(&w, "Edit_subject")->text(), u"二"_s);
    }

    void kindWithoutTemplatesAndMissingTrade()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        // AddTrade is not called, so there is neither a trade T9 nor a template for YWHF.
        TForm_notify w({u"YWHF"_s, u"来自“小店”的业务回访"_s, QString(), u"T9"_s});
        QVERIFY(w.FormShow());
        // Only the last three messages are compared, so earlier ones are tolerated, but these
        // three must come last and in this order: trade, goods, customer.
        QCOMPARE(msg.infoTexts().mid(msg.infoTexts().size() - 3), (QStringList{NoTradeText, NoGoodsText, NoCustomerText}));
        QCOMPARE(Child<QComboBox>(&w, "ComboBox_template")->count(), 0);
        // With no template to replace it, the subject of the request stands and the body stays
        // empty.
        QCOMPARE(Child<QLineEdit>(&w, "Edit_subject")->text(), u"来自“小店”的业务回访"_s);
        QVERIFY(Child<QPlainTextEdit>(&w, "Memo1")->toPlainText().isEmpty());
    }

    void sendsThroughSmtpAndKeepsIt()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        SmtpSink sink;
        const quint16 port = sink.start();
        UseLocalSmtp(shop.dir.path(), port, true);
        QTemporaryDir dir;
        // The Chinese file name has to survive the encoding of the attachment's header; it is
        // compared again in the mail read back.
        QFile file(dir.filePath(u"单.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();

        // The spaces around the address must reach neither the envelope nor the history row.
        TForm_notify w(Shipping(u" w@example.cn "_s));
        QVERIFY(w.FormShow());
        // The answer is queued before the click, because the click itself asks for the file name
        // and returns only once it has one.
        msg.answerText(file.fileName());
        Child<QPushButton>(&w, "Bit_attach")->click();
        QCOMPARE(Child<QListWidget>(&w, "ListBox_attachments")->count(), 1);
        auto* send = Child<QPushButton>(&w, "Bit_send");
        send->click();
        send->click(); // a second send carries the file once again, not twice
        QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
        QVERIFY(send->isEnabled());
        QCOMPARE(sink.mails.size(), 2);
        for (const SmtpSink::Mail& m : sink.mails) {
            QCOMPARE(m.recipients, QStringList{u"w@example.cn"_s});
            const ReadMail read = Read(m.data);
            QCOMPARE(read.header(u"subject"_s), u"来自“小店”的发货通知"_s);
            QCOMPARE(read.header(u"from"_s), u"小店 <shop@example.cn>"_s);
            QCOMPARE(read.text(), u"王五您好：\r\n茶杯已寄出，包裹EA1。"_s); // trimmed, nothing appended
            // The text and one attachment, in the second mail as in the first.
            QCOMPARE(read.parts.size(), 2);
            QCOMPARE(read.parts[1].fileName, u"单.txt"_s);
        }
        // The recipient is kept as 姓名 with the 网名 in brackets, 王五(小王). Line ends are plain \n
        // here, though the mail itself carried \r\n. Two sends that were accepted give two equal
        // rows.
        const QString row = u"w@example.cn|王五(小王)|来自“小店”的发货通知|王五您好：\n茶杯已寄出，包裹EA1。|FHTZ"_s;
        QCOMPARE(HistoryRows(shop), (QStringList{row, row}));
    }

    // A locked keyring whose unlock prompt cannot open gives no password. Where the way out logs in,
    // the operator is told so and no login is tried with an empty one; every other way goes on, even
    // with a login set up for the relay and nothing ever stored (the store only says it is locked).
    void lockedKeyringStopsOnlyALogin_data()
    {
        mailtest::AddLockedKeyringRows();
    }

    void lockedKeyringStopsOnlyALogin()
    {
        QFETCH(QString, mode);
        QFETCH(bool, relayLogin);
        QFETCH(bool, sent);
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        RealSmtpServer server;
        server.startTls = true;
        if (!sent) // the other ways out reach a server that takes mail without a login
            server.login = u"shop:secret"_s;
        const quint16 port = server.start();
        QVERIFY2(port, qPrintable(server.error()));
        MailSettings s;
        s.smtpServer = u"127.0.0.1"_s;
        s.port = port;
        s.authenticate = relayLogin;
        s.userId = u"shop"_s;
        s.password = u"secret"_s;
        s.senderAddr = u"shop@example.cn"_s;
        s.proxyHost = u"127.0.0.1"_s; // a proxy with a login, not in use
        s.proxyNeedsAuth = true;
        // The settings are written with a store that opens, since they include a password. That
        // store is never installed, so the locked one put in its place next holds nothing, and
        // reading the password can fail only at the send.
        MemorySecretStore unlocked;
        QVERIFY(WriteMailSettings(shop.session, MailIniPath(shop.dir.path()), s, unlocked));
        LockedKeyringSecretStore keyring;
        InstallSecretStore(&keyring);
        // The store is a local object, so it must be uninstalled on every return, failed checks
        // included. The guard is declared after the store and therefore runs before the store is
        // destroyed.
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        QStringList shell;
        SetShellHook([&](const QString& link) { shell << link; });
        CertificateFile ca;
        SinkLookup lookup;

        TForm_notify w(Shipping());
        w.smtpCaFile = ca.path();
        w.directOptions.port = port;
        w.directOptions.lookup = &lookup;
        w.directOptions.connectTimeoutSeconds = 5;
        QVERIFY(w.FormShow());
        QVERIFY(msg.infoTexts().isEmpty()); // opening reads no password
        Child<QComboBox>(&w, "ComboBox_mode")->setCurrentText(mode);
        Child<QPushButton>(&w, "Bit_send")->click();
        if (!sent) {
            QCOMPARE(msg.infoTexts(), QStringList{KeyringLockedText});
            QVERIFY(server.mails().isEmpty());
            QCOMPARE(HistoryRows(shop), QStringList());
            return;
        }
        QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
        // The mail leaves exactly once, either at the server or as a link: 0 + 1 for the mail
        // program, 1 + 0 for the other ways.
        QCOMPARE(server.mails().size() + shell.size(), 1);
        QCOMPARE(shell.size(), mode == ModeMailClient ? 1 : 0);
    }

    void failuresAndRefusalsKeepNothing()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        // Listening on port 0 yields a free port; closing it again leaves a port where nothing
        // answers, so the connection fails.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        UseLocalSmtp(shop.dir.path(), port, true);
        QStringList shell;
        SetShellHook([&](const QString& s) { shell << s; });

        TForm_notify w(Shipping());
        QVERIFY(w.FormShow());
        Child<QPushButton>(&w, "Bit_send")->click();
        QCOMPARE(msg.infoTexts().size(), 1);
        // Only the first line is fixed; the reason after it is left open.
        QVERIFY(msg.infoTexts()[0].startsWith(u"网络连接失败！\n"_s));

        msg.clear();
        // An address of spaces alone counts as empty.
        Child<QLineEdit>(&w, "Edit_address")->setText(u"  "_s);
        Child<QPushButton>(&w, "Bit_send")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"收件人地址不能为空！"_s});

        // The desktop's mail program: a link, nothing kept (no server accepted anything).
        msg.clear();
        Child<QLineEdit>(&w, "Edit_address")->setText(u"w@example.cn"_s);
        Child<QLineEdit>(&w, "Edit_subject")->setText(u"A&B"_s);
        Child<QPlainTextEdit>(&w, "Memo1")->setPlainText(u"一\n二"_s);
        Child<QComboBox>(&w, "ComboBox_mode")->setCurrentText(ModeMailClient);
        Child<QPushButton>(&w, "Bit_send")->click();
        QCOMPARE(shell.size(), 1);
        // The first five characters handed to the shell come before the link and are cut off. The
        // & of the subject must become %26, or it would start a new field; the line break becomes
        // %0D%0A, and 一 its UTF-8 bytes E4 B8 80.
        QCOMPARE(QUrl(shell[0].mid(5)).toEncoded(),
                 QByteArray("mailto:w@example.cn?subject=A%26B&body=%E4%B8%80%0D%0A%E4%BA%8C"));
        QVERIFY(msg.infoTexts().isEmpty());
        // Three attempts by now, a failed connection, an empty address and a link, and none has
        // left a row.
        QCOMPARE(HistoryRows(shop), QStringList());
    }

    // Straight to each recipient's exchanger: a failure in the middle stops nobody after it, the history
    // keeps the mail for those who have it, and one message names each address that failed and why.
    void directToSeveralRecipients()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        SmtpSink sink;
        sink.refuseRecipient = u"c@example.cn"_s;
        const quint16 port = sink.start();
        QVERIFY(port);
        UseLocalSmtp(shop.dir.path(), port, true);
        SinkLookup lookup;

        // Semicolons and a comma are mixed to show that both separate addresses. b fails at the
        // lookup and c at the server, each with a good address after it.
        TForm_notify w(Shipping(u"a@example.cn; b@nowhere.cn; c@example.cn, d@example.cn"_s));
        w.directOptions.port = port;
        w.directOptions.lookup = &lookup;
        w.directOptions.connectTimeoutSeconds = 5;
        QVERIFY(w.FormShow());
        Child<QComboBox>(&w, "ComboBox_mode")->setCurrentText(ModeDirect);
        Child<QPushButton>(&w, "Bit_send")->click();

        QStringList delivered;
        for (const SmtpSink::Mail& m : sink.mails)
            delivered += m.recipients;
        QCOMPARE(delivered, (QStringList{u"a@example.cn"_s, u"d@example.cn"_s}));
        QCOMPARE(msg.infoTexts().size(), 1);
        const QString told = msg.infoTexts().constFirst();
        QVERIFY2(told.contains(u"b@nowhere.cn"_s) && told.contains(u"解析失败"_s), qPrintable(told));
        QVERIFY2(told.contains(u"c@example.cn"_s) && told.contains(u"550"_s), qPrintable(told));
        QVERIFY2(!told.contains(u"a@example.cn"_s) && !told.contains(u"d@example.cn"_s), qPrintable(told));
        // One row for the whole send, not one per recipient: the addresses that took the mail are
        // joined with "; " whatever separator was typed.
        QCOMPARE(HistoryRows(shop),
                 QStringList{u"a@example.cn; d@example.cn|王五(小王)|来自“小店”的发货通知|王五您好：\n茶杯已寄出，包裹EA1。|FHTZ"_s});

        // Nobody accepted it: both named, nothing kept.
        msg.clear();
        Child<QLineEdit>(&w, "Edit_address")->setText(u"x@nowhere.cn; c@example.cn"_s);
        Child<QPushButton>(&w, "Bit_send")->click();
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts().constFirst().contains(u"x@nowhere.cn"_s)
                     && msg.infoTexts().constFirst().contains(u"c@example.cn"_s),
                 qPrintable(msg.infoTexts().constFirst()));
        // Still the one row of the first send.
        QCOMPARE(HistoryRows(shop).size(), 1);
    }

    // An exchanger that takes the connection and never answers holds the send for its time-outs (five
    // minutes): 取消 in the please-wait box ends it at once, and nothing is told or kept.
    void directSendCancelled()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        SmtpSink sink;
        // With no greeting the sink accepts the connection and stays silent, so the client is left
        // waiting for the first reply.
        sink.greeting.clear();
        const quint16 port = sink.start();
        QVERIFY(port);
        UseLocalSmtp(shop.dir.path(), port, true);
        SinkLookup lookup;
        Form_waiting = new TForm_waiting;
        const auto noWaiting = qScopeGuard([] { delete Form_waiting; });

        TForm_notify w(Shipping());
        w.directOptions.port = port;
        w.directOptions.lookup = &lookup;
        QVERIFY(w.FormShow());
        Child<QComboBox>(&w, "ComboBox_mode")->setCurrentText(ModeDirect);
        auto* cancel = Child<QPushButton>(Form_waiting, "Button_cancel");
        bool offered = false;
        // The click on Bit_send returns only when the send is over, so the cancel must be queued
        // before it and fires from the event loop that runs meanwhile. Visibility is noted here
        // and checked later, since a failed check inside the lambda would leave only the lambda.
        QTimer::singleShot(1000, [&] {
            offered = cancel->isVisible();
            cancel->click();
        });
        testsupport::WorkTime clock;
        Child<QPushButton>(&w, "Bit_send")->click();
        QVERIFY(offered);
        // The limit includes the 1000 ms before the cancel; a send that waited for its time-outs
        // would go far past it.
        QVERIFY_WITHIN(clock, 5000, u"sending until 取消"_s);
        // A cancelled send does not connect again.
        QCOMPARE(sink.connections, 1);
        QCOMPARE(msg.infoTexts(), QStringList());
        QCOMPARE(HistoryRows(shop), QStringList());
        QVERIFY(!Form_waiting->isVisible());
        QVERIFY(!cancel->isVisible());
    }

    void startsOnTheMailProgramWhenSet()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        // Port 25 is only written into the settings; this test sends nothing.
        UseLocalSmtp(shop.dir.path(), 25, false, true);
        TForm_notify w({u"CJTZ"_s, u"s"_s, u"a@b.cn"_s, QString()});
        QVERIFY(w.FormShow());
        // A request without a trade number gives this one message, unlike the unknown number T9,
        // which gives three.
        QCOMPARE(msg.infoTexts(), QStringList{NoTradeNoText});
        QCOMPARE(Child<QComboBox>(&w, "ComboBox_mode")->currentText(), ModeMailClient);
    }

    void missingMailIniIsLaidOut()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QFile::remove(MailIniPath(shop.dir.path()));
        TForm_notify w({u"CJTZ"_s, u"s"_s, u"a@b.cn"_s, QString()});
        QVERIFY(w.FormShow());
        QVERIFY(QFile::exists(MailIniPath(shop.dir.path())));
        // Other messages are allowed, as this request names no trade; only the one about the
        // missing file must not appear.
        QVERIFY(!msg.infoTexts().contains(MailIniMissingText));
    }

    void openerShowsTheWindow()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        AddTrade(shop);
        QString seen;
        // The opener blocks while its window is up, so the handler is set first and reads the
        // window while it is open; the comparison waits until the opener has returned.
        OnNextModal([&](QWidget* w) {
            seen = w->objectName() + u'|' + w->windowTitle() + u'|' + Child<QLineEdit>(w, "Edit_address")->text();
        });
        OpenMailComposer(nullptr, Shipping());
        QCOMPARE(seen, u"TForm_notify|通知|w@example.cn"_s);
        QVERIFY(AllModalsHandled());
    }
};

QUORVEL_TEST(mailcomposer, TestMailComposer)
#include "tst_mailcomposer.moc"
