// mail.ini and the two passwords: defaults, what "确定" writes, the passwords kept out of the file, and
// the file laid out again when it is missing.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/IniFile.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"
#include "customers/TForm_mailset.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// A QVERIFY that fails here leaves only this helper: the test is marked failed but goes on. The
// file is closed, and so flushed, when f goes out of scope, which lets the caller read it straight
// away.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so the comparisons of before and after also notice
// a file that appears where none was.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Tests of mail.ini and of the stores for the two passwords. Most work on the functions directly
// and hand a store to each call. The windows take no store as an argument, so a test that wants a
// certain one there installs it first and uninstalls it through a scope guard. Files are often
// compared byte for byte, which shows that a refused save wrote nothing.
class TestMailSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsAndMissingAgent()
    {
        ShopFixture shop;
        MemorySecretStore secrets;
        const QString path = MailIniPath(shop.dir.path());
        // The port is no number and [Agent] is missing altogether, so both kinds of fallback are
        // met.
        WriteFile(path, "[MailSet]\nSMTPServer=mail.example.cn\nPort=abc\n");
        const MailSettings s = ReadMailSettings(path, secrets);
        QCOMPARE(s.smtpServer, u"mail.example.cn"_s);
        // "abc" falls back to 25, the usual SMTP port, and does not become 0.
        QCOMPARE(s.port, 25);
        QVERIFY(s.authenticate);
        QVERIFY(!s.backUp);
        QVERIFY(!s.defaultMailClient);
        QVERIFY(s.dns.isEmpty());
        QVERIFY(!s.useProxy);
        QCOMPARE(s.proxyPort, 1080);
        QVERIFY(s.proxyHost.isEmpty() && s.proxyUser.isEmpty() && s.proxyPassword.isEmpty());
        QVERIFY(!s.proxyNeedsAuth);

        // Writing back what was read turns the fallbacks into real entries: the [Agent] section
        // appears, and Port=abc becomes Port=25.
        QVERIFY(WriteMailSettings(shop.session, path, s, secrets));
        IniFile ini(path);
        QVERIFY(ini.load());
        QCOMPARE(ini.value(u"Agent"_s, u"UseAgent"_s), u"0"_s);
        QCOMPARE(ini.value(u"Agent"_s, u"Port"_s), u"1080"_s);
        QCOMPARE(ini.value(u"Agent"_s, u"NeedAuthentication"_s), u"0"_s);
        // The proxy host is empty, and value() could not tell an empty entry from a missing one,
        // hence contains().
        QVERIFY(ini.contains(u"Agent"_s, u"IP"_s));
        QCOMPARE(ini.value(u"MailSet"_s, u"Port"_s), u"25"_s);
    }

    void roundTripKeepsPasswordsOutOfTheFile()
    {
        ShopFixture shop;
        MemorySecretStore secrets;
        const QString path = MailIniPath(shop.dir.path());
        // The values differ from the defaults where there is one: port 587 against 25, proxy port
        // 1081 against 1080, authenticate false against true. A field that is not written or not
        // read back would show its default and fail the test.
        MailSettings s;
        s.smtpServer = u"smtp.example.cn"_s;
        s.port = 587;
        s.authenticate = false;
        s.userId = u"shop"_s;
        s.password = u"mail-secret"_s;
        // 32 times two digits makes the 64 hex digits of a SHA-256 fingerprint.
        s.certFingerprint = u"0F"_s.repeated(32);
        s.name = u"小店"_s;
        s.senderAddr = u"shop@example.cn"_s;
        s.replyAddr = u"r@example.cn"_s;
        s.backUp = true;
        s.defaultMailClient = true;
        s.dns = u"127.0.0.53"_s;
        s.useProxy = true;
        s.proxyPort = 1081;
        s.proxyHost = u"10.0.0.1"_s;
        s.proxyUser = u"pu"_s;
        s.proxyPassword = u"proxy-secret"_s;
        s.proxyNeedsAuth = true;
        QVERIFY(WriteMailSettings(shop.session, path, s, secrets));

        const QByteArray bytes = ReadFile(path);
        // The raw bytes are searched, so a password is found under whatever key it might have been
        // written.
        QVERIFY(!bytes.contains("mail-secret"));
        QVERIFY(!bytes.contains("proxy-secret"));
        // Once reading and writing by the owner are masked out nothing may be left, neither for
        // group or others nor for executing. Qt reports the owner's rights under both Owner and
        // User, so both are masked.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFileDevice::Permissions());
        QCOMPARE(secrets.read(MailPasswordKey), std::optional<QString>(u"mail-secret"_s));

        const MailSettings back = ReadMailSettings(path, secrets);
        QCOMPARE(back.port, 587);
        QCOMPARE(back.authenticate, false);
        QCOMPARE(back.password, u"mail-secret"_s);
        QCOMPARE(back.proxyPassword, u"proxy-secret"_s);
        QCOMPARE(back.name, u"小店"_s);
        QCOMPARE(back.replyAddr, u"r@example.cn"_s);
        QVERIFY(back.backUp && back.defaultMailClient && back.useProxy && back.proxyNeedsAuth);
        QCOMPARE(back.dns, u"127.0.0.53"_s);
        QCOMPARE(back.proxyPort, 1081);
        QCOMPARE(back.certFingerprint, u"0F"_s.repeated(32));
        QVERIFY(bytes.contains("CertFingerprint=" + QByteArray("0F").repeated(32)));
    }

    void oldPasswordMovesToTheStore()
    {
        ShopFixture shop;
        MemorySecretStore secrets;
        const QString path = MailIniPath(shop.dir.path());
        // A file that still holds both passwords itself. The store is empty, so the first read has
        // to take them from here.
        WriteFile(path, "[MailSet]\nUserID=shop\nPWD=old-secret\n[Agent]\nPWD=old-proxy\n");
        const MailSettings s = ReadMailSettings(path, secrets);
        QCOMPARE(s.password, u"old-secret"_s);
        QCOMPARE(s.proxyPassword, u"old-proxy"_s);
        QVERIFY(WriteMailSettings(shop.session, path, s, secrets));
        // Both passwords start with "old-", so one search covers the two.
        QVERIFY(!ReadFile(path).contains("old-"));
        // The file no longer has the password, so this read can get it from the store alone.
        QCOMPARE(ReadMailSettings(path, secrets).password, u"old-secret"_s);
        QCOMPARE(secrets.read(ProxyPasswordKey), std::optional<QString>(u"old-proxy"_s));
    }

    // Without a keyring a password lasts for this run only: one that mail.ini holds stays there (also
    // when it is typed anew), so that a 确定 never loses it; the settings window says so when it opens.
    void withoutAKeyringPasswordsStayInTheFile()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        NoKeyringSecretStore store;
        InstallSecretStore(&store);
        // The installed store is a local object. The guard is declared after it and so runs first,
        // also when a check fails and the test returns early.
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        const QString path = MailIniPath(shop.dir.path());
        WriteFile(path, "[MailSet]\nSMTPServer=smtp.example.cn\nUserID=shop\nPWD=old-secret\n[Agent]\nPWD=old-proxy\n");

        TForm_mailset w;
        QVERIFY(w.FormShow());
        QCOMPARE(msg.infoTexts(), QStringList{SessionOnlySecretsText});
        QCOMPARE(Child<QLineEdit>(&w, "Edit_PWD")->text(), u"old-secret"_s);
        // Nothing was edited: this covers the plain 确定, which must write back the passwords it
        // found.
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        // A fresh store plays the part of a restart. It knows no password, so whatever is read
        // with it comes from the file.
        NoKeyringSecretStore nextRun;
        QCOMPARE(ReadMailSettings(path, nextRun).password, u"old-secret"_s);
        QCOMPARE(ReadMailSettings(path, nextRun).proxyPassword, u"old-proxy"_s);

        MailSettings s = ReadMailSettings(path, store);
        s.password = u"new-secret"_s;
        QVERIFY(WriteMailSettings(shop.session, path, s, store));
        // The file held a mail password before, so the newly typed one takes its place there.
        QCOMPARE(ReadMailSettings(path, nextRun).password, u"new-secret"_s);
        // With the keyring at hand the file gives the password up.
        MemorySecretStore keyring;
        // s carries both passwords, the mail one as new-secret and the proxy's as read from the
        // file. Both go to the keyring, and neither the old nor the new text may stay in the file.
        QVERIFY(WriteMailSettings(shop.session, path, s, keyring));
        QVERIFY(!ReadFile(path).contains("secret") && !ReadFile(path).contains("old-proxy"));
    }

    // A locked keyring: the window says so and does not open, so that "确定" cannot store empty
    // passwords over those the keyring keeps.
    void lockedKeyringKeepsTheWindowShut()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        LockedKeyringSecretStore keyring;
        InstallSecretStore(&keyring);
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        const QString path = MailIniPath(shop.dir.path());
        // Makes sure there is a file with contents, so that comparing it afterwards means
        // something.
        QVERIFY(PrepareMailIni(shop.dir.path()));
        const QByteArray before = ReadFile(path);
        TForm_mailset w;
        QVERIFY(!w.FormShow());
        QCOMPARE(msg.infoTexts(), QStringList{KeyringLockedText});
        QCOMPARE(ReadFile(path), before);
        // The flag tells a locked keyring from one that has no password; without it both would
        // look like an empty password to the caller.
        QVERIFY(ReadMailSettings(path, keyring).keyringLocked);
    }

    void onlyASuperUserWrites()
    {
        // The fixture logs in a clerk who has the history right but is no super user.
        ShopFixture shop(Session{u"clerk"_s, rights::MailHistory});
        MemorySecretStore secrets;
        const QString path = MailIniPath(shop.dir.path());
        const QByteArray before = ReadFile(path);
        MailSettings s;
        s.smtpServer = u"evil.example"_s;
        s.password = u"x"_s;
        // The right is checked before anything is written: after the exception both the file and
        // the store are as they were.
        QVERIFY_THROWS_EXCEPTION(RightDenied, WriteMailSettings(shop.session, path, s, secrets));
        QCOMPARE(ReadFile(path), before);
        QVERIFY(!secrets.read(MailPasswordKey));
    }

    // Without a keyring the passwords are gone after a restart and must be typed again by whoever works
    // then; with a keyring, or with nobody logged in, only a super user writes them.
    void passwordReentryRights_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<bool>("allowed");
        // The columns are operator, rights, keyring, allowed. The first two rows differ in the
        // keyring alone, and that turns the clerk's yes into a no.
        QTest::newRow("clerk, no keyring") << u"clerk"_s << rights::MailHistory << false << true;
        QTest::newRow("clerk, keyring") << u"clerk"_s << rights::MailHistory << true << false;
        // An empty name stands for nobody logged in. The missing keyring does not help then, as
        // the exception is for an operator at work.
        QTest::newRow("nobody, no keyring") << QString() << rights::None << false << false;
        QTest::newRow("super user, keyring") << u"admin"_s << AllRights << true << true;
    }

    void passwordReentryRights()
    {
        QFETCH(QString, operatorName);
        QFETCH(quint32, rights);
        QFETCH(bool, keyring);
        QFETCH(bool, allowed);
        ShopFixture shop;
        const QString path = MailIniPath(shop.dir.path());
        WriteFile(path, "[MailSet]\nSMTPServer=smtp.example.cn\nUserID=shop\n[Agent]\nIP=10.0.0.1\n");
        const QByteArray before = ReadFile(path);
        MemorySecretStore withKeyring;
        NoKeyringSecretStore withoutKeyring;
        // The two stores are different classes, so ?: finds no common type by itself. Casting one
        // to the base lets the other convert to it as well.
        SecretStore& store = keyring ? static_cast<SecretStore&>(withKeyring) : withoutKeyring;
        // The session is handed over as an argument; the one of the fixture plays no part in the
        // check.
        const Session session{operatorName, rights};
        if (allowed) {
            QVERIFY(WriteMailPasswords(session, path, u"typed"_s, u"proxy-typed"_s, store));
            // Read with the same store object: without a keyring the password lives in that object
            // and nowhere else.
            QCOMPARE(ReadMailSettings(path, store).password, u"typed"_s);
            QCOMPARE(ReadMailSettings(path, store).proxyPassword, u"proxy-typed"_s);
        } else {
            QVERIFY_THROWS_EXCEPTION(RightDenied, WriteMailPasswords(session, path, u"typed"_s, u"x"_s, store));
            // Both keys are looked at, so a refusal that came after storing the first password
            // would be noticed.
            QVERIFY(!store.read(MailPasswordKey) && !store.read(ProxyPasswordKey));
        }
        QCOMPARE(ReadFile(path), before); // it held no password: the file is not written
    }

    // The settings window of an operator without the right, after a restart without a keyring: only the
    // two passwords take typing, and 确定 stores them and nothing else, the file's old one included.
    void operatorReentersPasswordsWithoutAKeyring()
    {
        ShopFixture shop(Session{u"clerk"_s, rights::MailHistory});
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        NoKeyringSecretStore store;
        InstallSecretStore(&store);
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        const QString path = MailIniPath(shop.dir.path());
        // The file holds a password for the mail account but none for the proxy. The two are
        // treated differently at the end: the first is replaced where it stands, the second never
        // enters the file.
        const QByteArray before =
            "[MailSet]\nSMTPServer=smtp.example.cn\nPort=465\nUserID=shop\nPWD=old-secret\nSenderAddr=shop@example.cn\n"
            "[Agent]\nUseAgent=1\nIP=10.0.0.1\nUser=proxy\n";
        WriteFile(path, before);

        TForm_mailset w;
        QVERIFY(w.FormShow());
        QCOMPARE(msg.infoTexts(), QStringList{SessionOnlySecretsText});
        for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
            const bool password = e->objectName() == u"Edit_PWD"_s || e->objectName() == u"Edit_AgentPWD"_s;
            // != works as an exclusive or: the two password fields must not be read-only, every
            // other field must be.
            QVERIFY2(e->isReadOnly() != password, qPrintable(e->objectName()));
        }
        for (QCheckBox* c : w.findChildren<QCheckBox*>())
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QCOMPARE(Child<QLineEdit>(&w, "Edit_PWD")->text(), u"old-secret"_s);
        Child<QLineEdit>(&w, "Edit_PWD")->setText(u"new-secret"_s);
        Child<QLineEdit>(&w, "Edit_AgentPWD")->setText(u"proxy-secret"_s);
        // What reaches a read-only field some other way is not written either; nor is a port that
        // would be refused.
        Child<QLineEdit>(&w, "Edit_SMTPServer")->setText(u"evil.example"_s);
        Child<QLineEdit>(&w, "Edit_Port")->setText(u"x"_s);
        // Drops the notice shown at opening, so the check after the click sees new messages only.
        msg.clear();
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
        // The bad port "x" did not stop the window from closing as accepted, so the fields this
        // operator may not change are not checked either.
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // Used for this run; the file keeps holding the one it held, as typed now, and nothing else changed.
        const MailSettings now = ReadMailSettings(path, store);
        QCOMPARE(now.password, u"new-secret"_s);
        QCOMPARE(now.proxyPassword, u"proxy-secret"_s);
        // The expected file is the old one with a single word exchanged. Order, the other entries
        // and the missing proxy password all have to match, so evil.example and the port x must
        // not appear.
        QCOMPARE(ReadFile(path), QByteArray(before).replace("old-secret", "new-secret"));
        NoKeyringSecretStore nextRun;
        // The typed proxy password lasted for this run only: the file had none, so none was added,
        // and after a restart it is empty.
        QCOMPARE(ReadMailSettings(path, nextRun).proxyPassword, QString());
    }

    // With a keyring the same operator still changes nothing: the window is as it was, and 确定 is refused.
    void operatorWithAKeyringChangesNothing()
    {
        ShopFixture shop(Session{u"clerk"_s, rights::MailHistory});
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        MemorySecretStore keyring;
        InstallSecretStore(&keyring);
        const auto uninstall = qScopeGuard([] { InstallSecretStore(nullptr); });
        const QString path = MailIniPath(shop.dir.path());
        WriteFile(path, "[MailSet]\nSMTPServer=smtp.example.cn\nUserID=shop\n");
        const QByteArray before = ReadFile(path);

        TForm_mailset w;
        QVERIFY(w.FormShow());
        // With a keyring the fields are not made read-only. What holds this operator back is the
        // check made on saving, not the state of the window.
        QVERIFY(!Child<QLineEdit>(&w, "Edit_SMTPServer")->isReadOnly());
        Child<QLineEdit>(&w, "Edit_PWD")->setText(u"typed"_s);
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        // The text is taken from the exception itself, so the test does not repeat its wording.
        QCOMPARE(msg.infoTexts(), QStringList{RightDenied().message()});
        QCOMPARE(ReadFile(path), before);
        QVERIFY(!keyring.read(MailPasswordKey));
    }

    // The sender stands in MAIL FROM and in the From: header: one that would change either is refused
    // where the settings are saved, as the sending path refuses it.
    void senderAddressCheckedWhenSaved_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("a second mailbox") << u"shop@example.cn>, evil <evil@example.cn"_s;
        QTest::newRow("angle brackets and a comma") << u"a>, b <c"_s;
        QTest::newRow("a blank inside") << u"shop @example.cn"_s;
        // A part before the @ is not enough, there must be a domain after it.
        QTest::newRow("no domain") << u"shop@"_s;
    }

    void senderAddressCheckedWhenSaved()
    {
        QFETCH(QString, sender);
        ShopFixture shop;
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        const QString path = MailIniPath(shop.dir.path());
        const QByteArray before = ReadFile(path);

        TForm_mailset w;
        QVERIFY(w.FormShow());
        auto* field = Child<QLineEdit>(&w, "Edit_SenderAddr");
        // The same sender is tried in two ways, through the window here and through
        // WriteMailSettings() below, so that a caller without the window is held to the same rule.
        field->setText(sender);
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"发件人地址无效："_s + sender});
        QCOMPARE(ReadFile(path), before);
        // The window is not accepted, so the operator can correct the address without typing the
        // rest again.
        QVERIFY(w.result() != QDialog::Accepted);

        MailSettings s;
        s.senderAddr = sender;
        MemorySecretStore secrets;
        // The other settings are left at their defaults and the session may write, so the sender
        // is the reason for the refusal.
        QVERIFY_THROWS_EXCEPTION(AppError, WriteMailSettings(shop.session, path, s, secrets));
        QCOMPARE(ReadFile(path), before);

        // Empty (the null sender) or a plain address is saved.
        for (const QString& fine : {QString(), u"shop@example.cn"_s}) {
            // The window is still the one that refused before; the old message has to go, or the
            // check below would find it.
            msg.clear();
            field->setText(fine);
            Child<QPushButton>(&w, "suitempBitBtn1")->click();
            QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
            // The null QString compares equal to the empty text read from the file.
            QCOMPARE(ReadMailSettings(path, secrets).senderAddr, fine);
        }
    }

    // The one certificate trusted by its fingerprint: typed as tools show it, kept as its hex digits;
    // anything else is refused before the file is touched.
    void certificateFingerprintField()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        SetCurrentSession(shop.session);
        const QString path = MailIniPath(shop.dir.path());
        const QByteArray before = ReadFile(path);
        TForm_mailset w;
        QVERIFY(w.FormShow());
        auto* field = Child<QLineEdit>(&w, "Edit_CertFingerprint");
        // Proper hex digits with a colon, but four of them and not 64: the length is checked too.
        field->setText(u"AB:CD"_s);
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"证书指纹应为64位十六进制数字（SHA-256）！"_s});
        QCOMPARE(ReadFile(path), before);
        QVERIFY(w.result() != QDialog::Accepted);

        msg.clear();
        QStringList bytes;
        // Gives a0, a1 up to a9 and again from a0, 32 pairs in all. Joined with colons and in
        // small letters, they make the 64 digits in the form that tools print.
        for (int i = 0; i < 32; ++i)
            bytes << u"a%1"_s.arg(i % 10);
        field->setText(bytes.join(u':'));
        Child<QPushButton>(&w, "suitempBitBtn1")->click();
        QVERIFY2(msg.infoTexts().isEmpty(), qPrintable(msg.infoTexts().join(u'\n')));
        MemorySecretStore secrets;
        // Kept without the colons and in capitals, A0A1A2 and so on. The store used for reading is
        // new and empty, so the fingerprint comes from the file.
        QCOMPARE(ReadMailSettings(path, secrets).certFingerprint, bytes.join(QString()).toUpper());
    }

    void missingFileIsLaidOut()
    {
        ShopFixture shop;
        const QString path = MailIniPath(shop.dir.path());
        // Whatever the fixture put there has to go first, or the file would not be laid out anew.
        QFile::remove(path);
        QVERIFY(PrepareMailIni(shop.dir.path()));
        QVERIFY(QFile::exists(path));
        // None of these rights may be set on a new file either: reading by the group, reading or
        // writing by others.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFileDevice::Permissions());
        MemorySecretStore secrets;
        // The new file brings "smtp." as the start of a server name, which the user completes.
        QCOMPARE(ReadMailSettings(path, secrets).smtpServer, u"smtp."_s);
    }

    void dnsServers()
    {
        // Empty is allowed and means that no server is given, blanks around an address do no harm,
        // and IPv6 is accepted.
        for (const QString& ok : {QString(), u" 8.8.4.4 "_s, u"::1"_s})
            QVERIFY2(IsValidDnsServer(ok), qPrintable(ok));
        // A host name is refused, as is something that looks like an address but has five parts.
        for (const QString& bad : {u"dns.example"_s, u"1.2.3.4.5"_s})
            QVERIFY2(!IsValidDnsServer(bad), qPrintable(bad));
    }

    void keyringFallsBackToMemory()
    {
        // The real keyring is never touched here; only the memory store's contract is.
        MemorySecretStore s;
        // A key that was never written, or was removed, gives nullopt and not an empty string, so
        // callers can tell "no password" from an empty one.
        QVERIFY(!s.read(u"k"_s));
        s.write(u"k"_s, u"v"_s);
        QCOMPARE(s.read(u"k"_s), std::optional<QString>(u"v"_s));
        s.remove(u"k"_s);
        QVERIFY(!s.read(u"k"_s));
        // The memory store leaves no notice about passwords that last for this run only, so none
        // is waiting to be shown.
        QVERIFY(TakeSessionOnlyNotice().isEmpty());
    }
};

QUORVEL_TEST(mailsettings, TestMailSettings)
#include "tst_mailsettings.moc"
