// The mass mail "新建邮件": the queue 群发 (adding, deleting, clearing, the refill from the customer
// list), one mail per address with each outcome in its row, the question before sending again, the
// link for the desktop's mail program, stopping, and the DNS field kept in mail.ini.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"
#include "tst_mailsink.h"

#include "common/IniFile.h"
#include "common/ShellWidget.h"
#include "customers/MailHistory.h"
#include "customers/MailUi.h"
#include "customers/TForm_mailGroup.h"
#include "customers/TForm_notify.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using namespace mailtest;

namespace {

// "序号 地址 状态" per row, in the window's order.
QStringList Grid(QWidget& w)
{
    auto* model = Child<QTableView>(&w, "DBGrid1")->model();
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << u"%1 %2 %3"_s.arg(model->index(r, 0).data().toString(), model->index(r, 1).data().toString(),
                                  model->index(r, 2).data().toString());
    return rows;
}

// The states as the database holds them. Next to Grid() this tells whether an outcome was stored
// as well as shown, and it sees rows put into the queue behind an open window.
QStringList States(ShopFixture& shop)
{
    QStringList out;
    for (const MailQueueRow& r : MailQueueRows(shop.db()))
        out << r.state;
    return out;
}

// Goes through the edit field and its button, so the window's own check of the address runs.
// RefillMailQueue() bypasses that check, which is how other tests get a bad address into the
// queue.
void Add(QWidget& w, const QString& address)
{
    Child<QLineEdit>(&w, "Edit_address")->setText(address);
    Child<QToolButton>(&w, "SpeedButton4")->click();
}

// A lookup that fails: nullopt means no answer at all, which the window reports as 解析失败. An empty
// list is a different case, see the local class Own below.
class NoExchanger final : public MailExchangerLookup {
public:
    std::optional<QStringList> exchangers(const QString&, const QString&) override { return std::nullopt; }
};

} // namespace

// Tests of the mass mail window against a throwaway shop. Each test sets the current session
// before it opens anything, presses the real buttons by object name, and then compares up to three
// places: the grid, the queue in the database and what reached the SMTP sink or the shell hook.
// Sending runs inside click(), so results can be checked on the next line.
class TestMailGroup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this after each test, also when a check failed and left the test early. The
    // hooks capture a local list by reference, so one left installed would write to a list that is
    // gone.
    void cleanup() { SetShellHook({}); }

    void queueRows()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        TForm_mailGroup w;
        QVERIFY(w.FormShow());
        Add(w, u"abc"_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"邮件地址有误！"_s});
        Add(w, u" a@x.cn "_s);
        Add(w, u"b@x.cn"_s);
        Add(w, u"c@x.cn"_s);
        QVERIFY(Child<QLineEdit>(&w, "Edit_address")->text().isEmpty());
        Child<QTableView>(&w, "DBGrid1")->setCurrentIndex(Child<QTableView>(&w, "DBGrid1")->model()->index(1, 0));
        Child<QToolButton>(&w, "SpeedButton5")->click();
        Add(w, u"d@x.cn"_s); // two rows left: number 3 again
        QCOMPARE(Grid(w), (QStringList{u"1 a@x.cn 等待发送"_s, u"3 c@x.cn 等待发送"_s, u"3 d@x.cn 等待发送"_s}));

        // Answers are used up in order: the first click on the clear button gets No and keeps the
        // three rows, the second gets Yes.
        msg.answer(false).answer(true);
        Child<QToolButton>(&w, "SpeedButton6")->click();
        QCOMPARE(Grid(w).size(), 3);
        Child<QToolButton>(&w, "SpeedButton6")->click();
        QCOMPARE(Grid(w), QStringList());
        QCOMPARE(msg.texts().last(), u"确定清空全部邮件吗？"_s);
    }

    void sendsOneMailPerAddress()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        SmtpSink sink;
        // Not in the queue during the first run; it matters once the address is added further
        // down.
        sink.refuseRecipient = u"refused@x.cn"_s;
        // The sink has to be started here, since its port is what goes into the mail settings.
        UseLocalSmtp(shop.dir.path(), sink.start(), true);
        // "no-at" enters the queue unchecked, so the sending run is what has to catch it.
        RefillMailQueue(shop.db(), {u"a@x.cn"_s, u"no-at"_s, u"b@x.cn"_s});
        TForm_mailGroup w;
        QVERIFY(w.FormShow());
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(ModeSmtp);
        Child<QLineEdit>(&w, "Edit_subject")->setText(u"新品"_s);
        // The blanks in front and the line break at the end are not expected back: the body read
        // from the sink is 上新了 alone.
        Child<QPlainTextEdit>(&w, "RichEdit1")->setPlainText(u"  上新了\n"_s);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(States(shop), (QStringList{u"发送成功"_s, u"地址无效"_s, u"发送成功"_s}));
        QCOMPARE(Grid(w), (QStringList{u"1 a@x.cn 发送成功"_s, u"2 no-at 地址无效"_s, u"3 b@x.cn 发送成功"_s}));
        QCOMPARE(Child<QLabel>(&w, "Label_progress")->text(), u"发送完毕！"_s);
        // Three rows give two mails, because the invalid address never reaches the server. Each
        // mail has one recipient, so no customer sees another's address.
        QCOMPARE(sink.mails.size(), 2);
        QCOMPARE(sink.mails[0].recipients, QStringList{u"a@x.cn"_s});
        QCOMPARE(sink.mails[1].recipients, QStringList{u"b@x.cn"_s});
        QCOMPARE(Read(sink.mails[1].data).header(u"to"_s), u"b@x.cn"_s);
        QCOMPARE(Read(sink.mails[1].data).text(), u"上新了"_s);
        auto* model = Child<QTableView>(&w, "DBGrid1")->model();
        // The address cell carries the outcome as its background: green for sent, red for one that
        // failed.
        QCOMPARE(model->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 128, 0));
        QCOMPARE(model->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        // A mass mail leaves no record in 历史邮件.
        QCOMPARE(shop.db().scalar(u"SELECT COUNT(*) FROM 历史邮件"_s).toInt(), 0);

        // Sent already: asked first. No: only the rest.
        AddToMailQueue(shop.db(), u"refused@x.cn"_s);
        msg.answer(false);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(msg.texts().last(), u"有2个地址已经发送成功，是否再次发送？"_s);
        QCOMPARE(sink.mails.size(), 2);
        QCOMPARE(States(shop), (QStringList{u"发送成功"_s, u"地址无效"_s, u"发送成功"_s, u"发送失败"_s}));
        // Yes: every address again.
        msg.answer(true);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(sink.mails.size(), 4);
    }

    // No mode is chosen here, so the test relies on the window starting with direct delivery.
    void failuresOfDirectDelivery()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        RefillMailQueue(shop.db(), {u"a@nowhere.cn"_s});
        TForm_mailGroup w;
        QVERIFY(w.FormShow());
        NoExchanger none;
        // The options hold a plain pointer, so the lookup object must stay alive for every click
        // that sends.
        w.directOptions.lookup = &none;
        // The field takes an IP address, not a host name. The check stops the run before any
        // address is tried.
        Child<QLineEdit>(&w, "Edit_DNS")->setText(u"dns.example"_s);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"DNS服务器IP地址有误！"_s});
        // An empty field passes the check, so this time the run gets as far as the lookup, which
        // fails.
        Child<QLineEdit>(&w, "Edit_DNS")->setText(QString());
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(States(shop), QStringList{u"解析失败"_s});

        // An exchanger that cannot be reached.
        QTcpServer closed;
        // Port 0 lets the system pick a free port. It is read before close(), as a closed server
        // reports 0; afterwards nothing listens there and a connection is turned away at once.
        closed.listen(QHostAddress::LocalHost, 0);
        w.directOptions.port = closed.serverPort();
        closed.close();
        // The queue is replaced while the window is open: the next click takes its addresses from
        // the database, not from the rows shown earlier.
        RefillMailQueue(shop.db(), {u"a@127.0.0.1"_s});
        class Own final : public MailExchangerLookup {
        public:
            std::optional<QStringList> exchangers(const QString&, const QString&) override { return QStringList(); }
        } own;
        w.directOptions.lookup = &own;
        w.directOptions.connectTimeoutSeconds = 5;
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(States(shop), QStringList{u"连接失败"_s});
    }

    void stopsAfterTheCurrentAddress()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        SmtpSink sink;
        UseLocalSmtp(shop.dir.path(), sink.start(), false);
        RefillMailQueue(shop.db(), {u"a@x.cn"_s, u"b@x.cn"_s, u"c@x.cn"_s});
        TForm_mailGroup w;
        QVERIFY(w.FormShow());
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(ModeSmtp);
        auto* stop = Child<QPushButton>(&w, "SpeedButton_stop");
        QVERIFY(!stop->isEnabled());
        auto* model = Child<QTableView>(&w, "DBGrid1")->model();
        // click() on the send button returns only when the run is over, so Stop has to be pressed
        // from inside it. The first state written to the grid is the moment; the check for
        // isEnabled() keeps changes outside a run from pressing it.
        QObject::connect(model, &QAbstractItemModel::dataChanged, stop, [stop] {
            if (stop->isEnabled())
                stop->click();
        });
        Child<QPushButton>(&w, "SpeedButton7")->click();
        // The address in hand is finished and keeps its outcome, the rest stay waiting and can be
        // sent by a later run.
        QCOMPARE(States(shop), (QStringList{u"发送成功"_s, u"等待发送"_s, u"等待发送"_s}));
        // After a stopped run the buttons are back as they were: Stop off, send on.
        QVERIFY(!stop->isEnabled());
        QVERIFY(Child<QPushButton>(&w, "SpeedButton7")->isEnabled());
    }

    void mailProgramGetsTheAddressesInBcc()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QStringList shell;
        // The hook takes the link in place of the desktop, so no mail program starts during the
        // test.
        SetShellHook([&](const QString& s) { shell << s; });
        RefillMailQueue(shop.db(), {u"a@x.cn"_s, u"bad"_s, u"b@x.cn"_s});
        TForm_mailGroup w;
        QVERIFY(w.FormShow());
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(ModeMailClient);
        // An & separates the fields of a mailto link. It has to arrive as %26, or the subject
        // would end after the first S.
        Child<QLineEdit>(&w, "Edit_subject")->setText(u"S&S"_s);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        QCOMPARE(shell.size(), 1);
        // The link begins after the first five characters of the hooked text. "bad" is missing
        // from bcc, since it is no address.
        QCOMPARE(QUrl(shell[0].mid(5)).toEncoded(), QByteArray("mailto:?bcc=a@x.cn,b@x.cn&subject=S%26S&body="));
        // Handing over a link says nothing about whether a mail was sent, so the rows go on
        // waiting.
        QCOMPARE(States(shop), (QStringList{u"等待发送"_s, u"等待发送"_s, u"等待发送"_s}));
    }

    // A locked keyring gives no password. The mass mail stops only where its way out logs in (the
    // relay, when it asks for a login); direct delivery and the desktop's mail program go on, even
    // with a login set up for the relay and for a proxy that is not used.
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
        SmtpSink sink;
        const quint16 port = sink.start();
        QVERIFY(port);
        MailSettings s;
        s.smtpServer = u"127.0.0.1"_s;
        s.port = port;
        s.authenticate = relayLogin;
        s.userId = u"shop"_s;
        s.password = u"secret"_s;
        s.senderAddr = u"shop@example.cn"_s;
        s.proxyHost = u"127.0.0.1"_s;
        s.proxyNeedsAuth = true;
        // The settings are written through a store that works, and the locked one is installed
        // afterwards. The other way round there would be no saved settings to test with.
        MemorySecretStore unlocked;
        QVERIFY(WriteMailSettings(shop.session, MailIniPath(shop.dir.path()), s, unlocked));
        LockedKeyringSecretStore keyring;
        InstallSecretStore(&keyring);
        // Declared after the store, so it runs before the store is destroyed and no pointer to a
        // dead object stays installed.
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        QStringList shell;
        SetShellHook([&](const QString& link) { shell << link; });
        // Names the sink's host as exchanger for any domain. Together with directOptions.port this
        // leads direct delivery to the same sink as the relay.
        class ToTheSink final : public MailExchangerLookup {
        public:
            std::optional<QStringList> exchangers(const QString&, const QString&) override
            {
                return QStringList{u"127.0.0.1"_s};
            }
        } lookup;
        RefillMailQueue(shop.db(), {u"a@x.cn"_s});

        TForm_mailGroup w;
        w.directOptions.port = port;
        w.directOptions.lookup = &lookup;
        w.directOptions.connectTimeoutSeconds = 5;
        QVERIFY(w.FormShow());
        QVERIFY(msg.infoTexts().isEmpty()); // opening reads no password
        Child<QComboBox>(&w, "ComboBox1")->setCurrentText(mode);
        Child<QPushButton>(&w, "SpeedButton7")->click();
        if (!sent) {
            // A run that needs the password is refused as a whole: one message, no mail, and the
            // row still waiting so that it can be sent once the keyring is open.
            QCOMPARE(msg.infoTexts(), QStringList{KeyringLockedText});
            QVERIFY(sink.mails.isEmpty());
            QCOMPARE(States(shop), QStringList{u"等待发送"_s});
            return;
        }
        QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
        // Exactly one way out was used: one mail in the sink for the relay and for direct
        // delivery, or one link in the shell for the mail program.
        QCOMPARE(sink.mails.size() + shell.size(), 1);
        QCOMPARE(States(shop), QStringList{mode == ModeMailClient ? u"等待发送"_s : u"发送成功"_s});
    }

    void dnsIsKeptAtClosing()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        {
            TForm_mailGroup w;
            w.show();
            // Some platforms never report a window as exposed; being visible is enough here.
            QVERIFY(QTest::qWaitForWindowExposed(&w) || w.isVisible());
            QTRY_VERIFY(w.isVisible());
            Child<QLineEdit>(&w, "Edit_DNS")->setText(u" 127.0.0.53 "_s);
            w.close();
        }
        // Loaded from disk after the window is gone, so this proves the value was saved and not
        // merely kept in the field. The blanks around it are trimmed.
        IniFile ini(MailIniPath(shop.dir.path()));
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"MailSet"_s, u"DNS"_s), u"127.0.0.53"_s);
    }

    void directoryCommands()
    {
        ShopFixture shop;
        SetCurrentSession(shop.session);
        ScriptedMsg msg;
        QStringList shell;
        SetShellHook([&](const QString& s) { shell << s; });
        // Blanks count as no address: a message, and the shell count below shows that no link was
        // opened.
        OpenMailContact(u"   "_s);
        QCOMPARE(msg.infoTexts(), QStringList{u"该客户信息当中没有电子邮件地址！"_s});
        OpenMailContact(u"w@x.cn"_s);
        QCOMPARE(shell.size(), 1);
        // With no text given the subject is a single blank, encoded as %20, and the body is empty.
        QCOMPARE(QUrl(shell[0].mid(5)).toEncoded(), QByteArray("mailto:w@x.cn?subject=%20&body="));

        QString opened;
        // Has to be set before the call: the window is modal, and OpenMassMailForList() returns
        // only after it has closed.
        OnNextModal([&](QWidget* w) { opened = w->objectName() + u'|' + Grid(*w).join(u','); });
        OpenMassMailForList(nullptr, {u" a@x.cn "_s, u"  "_s, QString(), u"a@x.cn"_s});
        // Blank and null entries are dropped and the others trimmed, but a duplicate stays: four
        // entries give rows 1 and 2 with the same address.
        QCOMPARE(opened, u"TForm_mailGroup|1 a@x.cn 等待发送,2 a@x.cn 等待发送"_s);
        QVERIFY(AllModalsHandled());

        // An empty list empties the queue and opens nothing.
        OpenMassMailForList(nullptr, {});
        // The call before left two rows, so zero shows that the old queue was thrown away.
        QCOMPARE(MailQueueRows(shop.db()).size(), 0);
    }
};

QUORVEL_TEST(mailgroup, TestMailGroup)
#include "tst_mailgroup.moc"
