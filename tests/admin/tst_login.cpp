// The operator login: the account lookup, the first super user, the remembered name and the two
// dialogs of the start.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "admin/TForm_firstrun.h"
#include "admin/TForm_login.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/IniFile.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Mixed case on purpose, so that its upper-case and lower-case forms differ from it in the tests
// on letter case. Six bytes, within the limit of eight for a new super user.
const QString Password = u"Sesam9"_s;
const QString WrongLogin = u"用户名和密码有误，请重新输入！"_s;

// One hash of Password for every fixture account: hashing is deliberately slow.
const QString& PasswordHash()
{
    // Computed at the first call and kept for the rest of the run, which also keeps the returned
    // reference valid.
    static const QString hash = HashPassword(Password);
    return hash;
}

// Inserts an account row directly, past the checks of CreateSuperUser. storedPassword goes in as
// given, so a test can store a hash or a plain text. Columns named in rightsSet are set to 1, the
// others are left to the table's defaults.
void addAccount(Db& db, const QString& name, const QString& fullName, const QString& storedPassword,
    const QString& rank, const QStringList& rightsSet = {})
{
    // Column names cannot be bound as parameters, so they are joined into the statement, while the
    // values are bound. With one right, 订单登记, the lists become "用户名, 姓名, 密码, 权限, 订单登记" and "?, ?,
    // ?, ?, 1".
    QString columns = u"用户名, 姓名, 密码, 权限"_s;
    QString marks = u"?, ?, ?, ?"_s;
    for (const QString& column : rightsSet) {
        columns += u", "_s + column;
        marks += u", 1"_s;
    }
    db.exec(u"INSERT INTO 用户管理 (%1) VALUES (%2)"_s.arg(columns, marks), { name, fullName, storedPassword, rank });
}

// Reads config.ini anew, so it sees what was really saved. The marker "<missing>" keeps an absent
// key apart from an empty one: a test that expects QString() demands that the key exists and is
// empty.
QString rememberedInFile()
{
    IniFile ini(AppPath(u"config.ini"_s));
    if (!ini.load() || !ini.contains(u"Other"_s, u"user"_s))
        return u"<missing>"_s;
    return ini.value(u"Other"_s, u"user"_s);
}

// The whole file as text, for searching it for a password wherever it might stand. The result is
// empty when the file cannot be opened, so callers check rememberedInFile first, which fails on an
// unreadable file.
QString configText()
{
    QFile f(AppPath(u"config.ini"_s));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Changes one key of the config.ini in the test's directory, so a TestAppDir must exist first. A
// failed QVERIFY marks the test as failed but returns only from this helper.
void setConfig(const QString& section, const QString& key, const QString& value)
{
    IniFile ini(AppPath(u"config.ini"_s));
    QVERIFY(ini.load());
    ini.setValue(section, key, value);
    QVERIFY(ini.save());
}

// Sets the name as free text rather than picking a list entry, so names with blanks or in another
// letter case can be tried.
void fillLogin(QWidget* dialog, const QString& name, const QString& password)
{
    Child<QComboBox>(dialog, "Edit1")->setEditText(name);
    Child<QLineEdit>(dialog, "MaskEdit1")->setText(password);
}

} // namespace

// Tests run from the account functions up to the whole start: CheckLogin and CreateSuperUser on a
// bare database, then TForm_login and TForm_firstrun alone, then LoginAtStart with both in
// sequence. A TestAppDir comes first in each, because the dialogs find their database and
// config.ini without being handed them. Results are read from the current session, the end
// request, config.ini and the account table.
class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The end request is shared by the whole program, and LoginAtStart shows nothing once it is
    // set, so one left over would spoil the tests that follow. The modal driver may also still
    // hold a handler that was deliberately never used.
    void cleanup()
    {
        ResetModalDriver();
        ResetEndRequest();
    }

    // The names refer to the accounts that checkLogin creates. For refused rows the operator name
    // and the rights are placeholders, as there is no outcome to compare them with.
    void checkLogin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<quint32>("rights");

        // Pasted between quotes in an SQL condition, this text would make the condition true for
        // every row. It has to be treated as an ordinary name or password that matches nothing.
        const QString injection = u"' or ''='"_s;
        // This account has a single right column set, the next one none; both get AllRights, so
        // the rank decides and the columns do not matter.
        QTest::newRow("super user") << u"admin"_s << Password << true << u"管理员"_s << AllRights;
        QTest::newRow("super user without right columns") << u"root"_s << Password << true << u"主管"_s << AllRights;
        // Three right columns are set for this account, and the result is exactly those three bits
        // joined.
        QTest::newRow("ordinary user gets exactly its bits")
            << u"clerk"_s << Password << true << u"店员"_s
            << quint32(rights::OrderEntry | rights::StockQuery | rights::PurchaseOrders);
        // With each column of RightColumns() set, the low 24 bits are on and the upper eight stay
        // clear.
        QTest::newRow("every right column is not all rights")
            << u"all"_s << Password << true << u"全能"_s << quint32(0x00FFFFFF);
        // Success is told by the outcome being there, not by its contents: an empty operator name
        // and zero rights are still a valid login.
        QTest::newRow("no rights, no name, still logs in") << u"idle"_s << Password << true << QString() << quint32(0);
        QTest::newRow("name in other case") << u"ADMIN"_s << Password << true << u"管理员"_s << AllRights;
        QTest::newRow("blanks and control characters around both")
            << u" \tadmin \r\n"_s << u"  "_s + Password + u"\t"_s << true << u"管理员"_s << AllRights;
        QTest::newRow("wrong password") << u"admin"_s << u"Sesam8"_s << false << QString() << quint32(0);
        // Accepted, because letter case does not count in passwords. The row above, with a
        // different last digit, shows that the text itself still does.
        QTest::newRow("password in other case") << u"admin"_s << Password.toUpper() << true << u"管理员"_s << AllRights;
        QTest::newRow("empty password") << u"admin"_s << QString() << false << QString() << quint32(0);
        QTest::newRow("unknown name") << u"ghost"_s << Password << false << QString() << quint32(0);
        QTest::newRow("injection as name") << injection << Password << false << QString() << quint32(0);
        QTest::newRow("injection as password") << u"admin"_s << injection << false << QString() << quint32(0);
        // The stored text equals the password typed, yet the login is refused: a stored value
        // counts only as a hash and is never compared as plain text.
        QTest::newRow("old plain-text password") << u"old"_s << u"plain"_s << false << QString() << quint32(0);
    }

    // Creates the same six accounts for each row, so a login also has to pick the right one among
    // several that share a password hash.
    void checkLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, found);
        QFETCH(QString, operatorName);
        QFETCH(quint32, rights);

        TestAppDir dir;
        Db& db = dir.db();
        // The two ranks used in the fixtures. This one brings all rights by itself; with the other
        // the right columns decide.
        const QString super = u"超级用户"_s;
        const QString assigned = u"待分配"_s;
        addAccount(db, u"admin"_s, u"管理员"_s, PasswordHash(), super, { u"订单登记"_s });
        addAccount(db, u"root"_s, u"主管"_s, PasswordHash(), super);
        addAccount(
            db, u"clerk"_s, u"店员"_s, PasswordHash(), assigned, { u"订单登记"_s, u"库存查询"_s, u"查看货品采购单"_s });
        addAccount(db, u"all"_s, u"全能"_s, PasswordHash(), assigned, RightColumns());
        addAccount(db, u"idle"_s, QString(), PasswordHash(), assigned);
        addAccount(db, u"old"_s, u"老用户"_s, u"plain"_s, assigned, RightColumns());

        const std::optional<LoginOutcome> outcome = CheckLogin(db, name, password);
        // Presence is compared first. The fields are read only when there is an outcome, since
        // refused rows have none.
        QCOMPARE(outcome.has_value(), found);
        if (outcome) {
            QCOMPARE(outcome->operatorName, operatorName);
            QCOMPARE(outcome->rights, rights);
        }
    }

    // Follows a super user from creation to login: existence, the stored row, the hash, and the
    // login with it.
    void superUserIsStoredWithAHash()
    {
        TestAppDir dir;
        Db& db = dir.db();
        QVERIFY(!SuperUserExists(db));
        // An account of another rank does not count as a super user, so a start with only such
        // accounts would still lack one.
        addAccount(db, u"zed"_s, u"某人"_s, u"x"_s, u"待分配"_s);
        QVERIFY(!SuperUserExists(db));

        // Eight bytes of GBK each: the longest name and password accepted.
        CreateSuperUser(db, u" 管理员甲 "_s, u"\t12345678 "_s);
        QVERIFY(SuperUserExists(db));
        // The name has lost the blanks around it. Four Chinese characters at two bytes each make
        // exactly eight, so the limit is applied after trimming; the same holds for the password
        // with its tab and blank. The new name stands after the older one.
        QCOMPARE(LoginNames(db), (QStringList { u"zed"_s, u"管理员甲"_s }));
        QSqlQuery q = db.exec(u"SELECT 姓名, 密码, 权限 FROM 用户管理 WHERE 用户名=?"_s, { u"管理员甲"_s });
        QVERIFY(q.next());
        // The full name is filled with the login name, as CreateSuperUser is given no other. It is
        // what the session later shows as the operator.
        QCOMPARE(q.value(0).toString(), u"管理员甲"_s);
        QCOMPARE(q.value(2).toString(), u"超级用户"_s);
        const QString stored = q.value(1).toString();
        // The prefix marks an Argon2id hash string, which carries its own salt and cost settings,
        // so checking it needs nothing besides the stored text and the password.
        QVERIFY2(stored.startsWith(u"$argon2id$"_s), qPrintable(stored));
        QVERIFY(!stored.contains(u"12345678"_s));
        QVERIFY(VerifyPassword(stored, u"12345678"_s));
        // One digit short of the real password, so a matching beginning is not enough.
        QVERIFY(!VerifyPassword(stored, u"1234567"_s));

        const auto outcome = CheckLogin(db, u"管理员甲"_s, u"12345678"_s);
        QVERIFY(outcome);
        QCOMPARE(outcome->rights, AllRights);

        // Values that are not hashes open nothing, not even with themselves as the password.
        QVERIFY(!VerifyPassword(QString(), QString()));
        QVERIFY(!VerifyPassword(u"12345678"_s, u"12345678"_s));
        // The right prefix with nothing after it is malformed and must fail like any other text
        // that is no hash.
        QVERIFY(!VerifyPassword(u"$argon2id$"_s, QString()));
    }

    // Passwords match without regard to letter case, like names: what is stored is the hash of the
    // case-folded text, whether the password was set by the first start or another way.
    void passwordsIgnoreLetterCase()
    {
        TestAppDir dir;
        Db& db = dir.db();
        // Returns the name as it was stored, without the surrounding blanks and with its capital
        // kept.
        QCOMPARE(CreateSuperUser(db, u" Boss "_s, u"secret"_s), u"Boss"_s);
        // Added without CreateSuperUser, so the case-folding has to happen in HashPassword itself
        // for "mixed1" to match below.
        addAccount(db, u"clerk"_s, u"店员"_s, HashPassword(u"MiXeD1"_s), u"待分配"_s);
        for (const auto& [name, password] : {std::pair{u"Boss"_s, u"SECRET"_s}, std::pair{u"boss"_s, u"Secret"_s},
                                             std::pair{u"CLERK"_s, u"mixed1"_s}})
            QVERIFY2(CheckLogin(db, name, password), qPrintable(name + u"/"_s + password));
        // One letter too many is still wrong: folding removes differences of case and nothing
        // else.
        QVERIFY(!CheckLogin(db, u"Boss"_s, u"SECRETS"_s));
        QVERIFY(!CheckLogin(db, u"clerk"_s, u"mixed2"_s));
        const QString stored = db.scalar(u"SELECT 密码 FROM 用户管理 WHERE 用户名='Boss'"_s).toString();
        // VerifyPassword folds the text it is given, so callers can pass the password as typed.
        QVERIFY(VerifyPassword(stored, u"sEcReT"_s));
        QVERIFY(!stored.contains(u"secret"_s, Qt::CaseInsensitive));
    }

    // Rows with two faults at once fix the order of the checks: a name that is empty or too long
    // is reported before an empty password.
    void superUserRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");

        const QString emptyName = u"用户名不能为空！"_s;
        const QString longName = u"用户名不能超过8个字节！"_s;
        const QString emptyPassword = u"密码不能为空！"_s;
        const QString longPassword = u"密码不能超过8个字节！"_s;
        QTest::newRow("empty name") << QString() << u"pw"_s << emptyName;
        QTest::newRow("blank name") << u" \t "_s << u"pw"_s << emptyName;
        QTest::newRow("both empty: the name first") << QString() << QString() << emptyName;
        QTest::newRow("name of 9 bytes") << u"abcdefghi"_s << u"pw"_s << longName;
        // Five characters, but ten bytes in GBK. The limit of eight counts bytes, not characters.
        QTest::newRow("name of 5 Chinese characters") << u"一二三四五"_s << u"pw"_s << longName;
        QTest::newRow("long name before empty password") << u"abcdefghi"_s << QString() << longName;
        QTest::newRow("empty password") << u"boss"_s << QString() << emptyPassword;
        QTest::newRow("blank password") << u"boss"_s << u"   "_s << emptyPassword;
        QTest::newRow("password of 9 bytes") << u"boss"_s << u"123456789"_s << longPassword;
        QTest::newRow("password of 5 Chinese characters") << u"boss"_s << u"一二三四五"_s << longPassword;
        // The existing account is "admin", so names that differ only in letter case count as the
        // same.
        QTest::newRow("name taken in other case") << u"ADMIN"_s << u"pw"_s << u"用户名已存在！"_s;
    }

    void superUserRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);

        TestAppDir dir;
        Db& db = dir.db();
        // The account already there has an ordinary rank, so a name clash is refused whatever the
        // rank of its owner.
        addAccount(db, u"admin"_s, u"管理员"_s, u"x"_s, u"待分配"_s);
        try {
            CreateSuperUser(db, name, password);
            // QFAIL leaves the test function, so the row count below is reached only after an
            // AppError was thrown.
            QFAIL("accepted");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        // Still the one fixture account: a refusal leaves no half-made row behind.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 用户管理"_s).toInt(), 1);
    }

    // Pairs the name kept in config.ini with what the dialog then shows. A name that can be used
    // leaves the password as the next thing to type, so the focus goes there; otherwise it starts
    // in the name field.
    void formShow_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("focus");

        QTest::newRow("nothing remembered") << QString() << QString() << false << u"Edit1"_s;
        // The dialog shows the account's own spelling, "admin", and not the one remembered.
        QTest::newRow("remembered in other case") << u"ADMIN"_s << u"admin"_s << true << u"MaskEdit1"_s;
        // A remembered name without an account is treated as if nothing had been remembered, and
        // without a message.
        QTest::newRow("account gone") << u"ghost"_s << QString() << false << u"Edit1"_s;
    }

    void formShow()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, shownName);
        QFETCH(bool, ticked);
        QFETCH(QString, focus);

        TestAppDir dir;
        addAccount(dir.db(), u"clerk"_s, u"店员"_s, u"x"_s, u"待分配"_s);
        // Added after "clerk" although it sorts before it, so the list checked below shows the
        // order of adding and not the alphabet.
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, u"x"_s, u"超级用户"_s);
        // Written before the dialog is built, so that the dialog finds the name when it opens.
        setConfig(u"Other"_s, u"user"_s, remembered);

        ScriptedMsg msg;
        TForm_login dialog;
        dialog.show();
        auto* edit = Child<QComboBox>(&dialog, "Edit1");
        QStringList items;
        for (int i = 0; i < edit->count(); ++i)
            items << edit->itemText(i);
        QCOMPARE(items, (QStringList { u"clerk"_s, u"admin"_s }));
        QCOMPARE(edit->currentText(), shownName);
        QVERIFY(Child<QLineEdit>(&dialog, "MaskEdit1")->text().isEmpty());
        QCOMPARE(Child<QLineEdit>(&dialog, "MaskEdit1")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QCheckBox>(&dialog, "CheckBox1")->isChecked(), ticked);
        // Checked first, as the next line dereferences the pointer.
        QVERIFY(dialog.focusWidget());
        QCOMPARE(dialog.focusWidget()->objectName(), focus);
        QVERIFY(msg.shown().isEmpty());
    }

    // Logs in twice with separate dialogs, first with the box ticked, then unticked. Config.ini is
    // the only thing that carries the name from the first to the second.
    void rememberOnThenOff()
    {
        TestAppDir dir;
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, PasswordHash(), u"超级用户"_s);
        ScriptedMsg msg;
        {
            TForm_login dialog;
            dialog.show();
            QVERIFY(!Child<QCheckBox>(&dialog, "CheckBox1")->isChecked());
            // Typed with blanks around it; the name saved below is "admin" without them.
            fillLogin(&dialog, u" admin "_s, Password);
            Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(true);
            Child<QPushButton>(&dialog, "BitBtn1")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
        }
        QCOMPARE(CurrentSession().operatorName, u"管理员"_s);
        QCOMPARE(CurrentSession().rights, AllRights);
        QCOMPARE(rememberedInFile(), u"admin"_s);
        // Searched without regard to case, as a case-folded password in the file would give it
        // away just as well.
        QVERIFY(!configText().contains(Password, Qt::CaseInsensitive));

        // Emptied so that the rights found after the second login can come only from that login.
        SetCurrentSession({});
        {
            TForm_login dialog;
            dialog.show();
            QCOMPARE(Child<QComboBox>(&dialog, "Edit1")->currentText(), u"admin"_s);
            QVERIFY(Child<QLineEdit>(&dialog, "MaskEdit1")->text().isEmpty());
            Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(false);
            // Only the password is entered here: the name was filled in from config.ini.
            Child<QLineEdit>(&dialog, "MaskEdit1")->setText(Password);
            Child<QPushButton>(&dialog, "BitBtn1")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(CurrentSession().rights, AllRights);
        // Unticking empties the key but leaves it in the file; a removed key would read as
        // "<missing>".
        QCOMPARE(rememberedInFile(), QString());
        QVERIFY(!configText().contains(Password, Qt::CaseInsensitive));
        QVERIFY(msg.shown().isEmpty());
        QVERIFY(!EndRequested());
    }

    // A refused login keeps the dialog open and changes neither the session nor config.ini; a
    // right password in the same dialog then succeeds.
    void wrongPasswordStaysOpen()
    {
        TestAppDir dir;
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, PasswordHash(), u"超级用户"_s);
        ScriptedMsg msg;
        TForm_login dialog;
        dialog.show();
        auto* edit = Child<QComboBox>(&dialog, "Edit1");
        auto* password = Child<QLineEdit>(&dialog, "MaskEdit1");
        Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(true);
        fillLogin(&dialog, u"admin"_s, u"Sesam8"_s);

        // Enter in the name only moves on; Enter in the password logs in, once.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(dialog.focusWidget(), password);
        QVERIFY(msg.shown().isEmpty());
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(msg.infoTexts(), QStringList { WrongLogin });
        QVERIFY(dialog.isVisible());
        // After a refusal the focus returns to the name, since either of the two may be wrong.
        QCOMPARE(dialog.focusWidget(), edit);
        QVERIFY(CurrentSession().operatorName.isEmpty());
        QCOMPARE(CurrentSession().rights, quint32(0));
        // The box was ticked before the try, so a name is saved only once its login has succeeded.
        QCOMPARE(rememberedInFile(), QString());

        // There is no limit on the tries.
        password->setText(Password);
        // The Enter key of the number pad has its own key code, apart from Key_Return, and must
        // log in as well. The name still stands in its field from the first try.
        QTest::keyClick(password, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(msg.infoTexts(), QStringList { WrongLogin });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentSession().rights, AllRights);
        QCOMPARE(rememberedInFile(), u"admin"_s);
    }

    // A login checks the stored hash with the memory the hash names, on top of all the program holds;
    // an earlier build's hash (64 MiB) is stored anew with today's settings once it matched, so that
    // only that one login pays for it.
    void loginRenewsAnEarlierBuildsHash()
    {
        // Takes the memory setting in KiB out of a hash string: from "$m=65536,t=2" it skips the
        // three characters of "$m=" and reads up to the comma, giving 65536. The result is -1 when
        // there is no such part.
        const auto memoryKiB = [](const QString& hash) {
            const qsizetype at = hash.indexOf(u"$m="_s);
            return at < 0 ? -1 : hash.mid(at + 3).section(u',', 0, 0).toLongLong();
        };
        // The lower bound rules out -1 and the 0 of a number that could not be read. The upper
        // one, 20 * 1024 KiB, is 20 MiB.
        QVERIFY2(memoryKiB(PasswordHash()) > 0 && memoryKiB(PasswordHash()) <= 20 * 1024, qPrintable(PasswordHash()));
        QVERIFY(!PasswordNeedsRehash(PasswordHash()));

        // libsodium must be initialised before its other functions are used. It returns 0 the
        // first time and 1 when that was already done, so both are accepted; a negative value is a
        // failure.
        QVERIFY(sodium_init() >= 0);
        char earlier[crypto_pwhash_STRBYTES];
        // Folded by hand because libsodium is called directly here. HashPassword hashes the folded
        // text too, and without this step the login below would not match.
        const QByteArray folded = Password.toCaseFolded().toUtf8();
        // Builds the older kind of hash with libsodium's interactive limits. Zero means success;
        // the call fails when the memory cannot be had.
        QCOMPARE(crypto_pwhash_str(earlier, folded.constData(), quint64(folded.size()),
                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
            0);
        const QString earlierHash = QString::fromLatin1(earlier);
        QCOMPARE(memoryKiB(earlierHash), 64 * 1024);
        QVERIFY(PasswordNeedsRehash(earlierHash));

        TestAppDir dir;
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, earlierHash, u"超级用户"_s);
        // A second account with the identical hash string, so that a renewal which picked its row
        // by the old hash instead of by the account would be noticed.
        addAccount(dir.db(), u"clerk"_s, u"店员"_s, earlierHash, u"待分配"_s);
        const auto stored = [&dir](const QString& name) {
            return dir.db().scalar(u"SELECT 密码 FROM 用户管理 WHERE 用户名=?"_s, { name }).toString();
        };
        ScriptedMsg msg;
        {
            // A wrong password changes nothing.
            TForm_login dialog;
            dialog.show();
            // Other case and a trailing blank: the renewal further down has to find the row of
            // "admin" although the typed text differs from the stored name.
            fillLogin(&dialog, u"ADMIN "_s, u"Sesam8"_s);
            Child<QPushButton>(&dialog, "BitBtn1")->click();
            QCOMPARE(msg.infoTexts(), QStringList { WrongLogin });
            QCOMPARE(stored(u"admin"_s), earlierHash);

            fillLogin(&dialog, u"ADMIN "_s, Password);
            Child<QPushButton>(&dialog, "BitBtn1")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QString renewed = stored(u"admin"_s);
        QVERIFY2(memoryKiB(renewed) > 0 && memoryKiB(renewed) <= 20 * 1024, qPrintable(renewed));
        // The renewed hash still ignores letter case and still refuses the wrong password, so the
        // user notices nothing of the change.
        QVERIFY(VerifyPassword(renewed, Password.toUpper()));
        QVERIFY(!VerifyPassword(renewed, u"Sesam8"_s));
        QCOMPARE(stored(u"clerk"_s), earlierHash); // the other account keeps its own until it logs in

        // The next login finds nothing to renew.
        TForm_login again;
        // Goes through the whole login again with the renewed hash. libsodium salts each hash
        // string at random, so an unchanged string means that nothing was hashed and stored a
        // second time.
        again.show();
        fillLogin(&again, u"admin"_s, Password);
        Child<QPushButton>(&again, "BitBtn1")->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QCOMPARE(stored(u"admin"_s), renewed);
    }

    // The hash is slow on purpose: it is checked beside the dialog, which goes on answering meanwhile.
    // A wrong password is still refused; 退出 pressed during a check ends the run and nobody logs in.
    void passwordCheckedBesideTheDialog()
    {
        // The session outlives the dialogs, so it is emptied first; the empty operator name
        // checked below then proves that nobody logged in here.
        SetCurrentSession({});
        TestAppDir dir;
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, PasswordHash(), u"超级用户"_s);
        ScriptedMsg msg;
        TForm_login dialog;
        dialog.show();
        auto* ok = Child<QPushButton>(&dialog, "BitBtn1");
        bool answered = false;
        bool okEnabledMeanwhile = true;
        // A timer of zero fires as soon as events are processed. It is queued before the press,
        // and click() returns only when the login is decided, so finding answered set right
        // afterwards shows that events were served during the check.
        QTimer::singleShot(0, &dialog, [&] {
            answered = true;
            okEnabledMeanwhile = ok->isEnabled();
        });
        fillLogin(&dialog, u"admin"_s, u"Sesam8"_s);
        ok->click();
        QVERIFY(answered);
        QVERIFY(!okEnabledMeanwhile); // a second press has nothing to add
        QCOMPARE(msg.infoTexts(), QStringList { WrongLogin });
        // Enabled again after the refusal, or there could be no further try.
        QVERIFY(ok->isEnabled());
        QVERIFY(dialog.isVisible());
        QVERIFY(CurrentSession().operatorName.isEmpty());

        fillLogin(&dialog, u"admin"_s, Password);
        // Queued before the press like the timer above, so 退出 is pressed while the correct
        // password is still being checked. The finished check must then be dropped.
        QTimer::singleShot(0, &dialog, [&dialog] { Child<QPushButton>(&dialog, "BitBtn2")->click(); });
        ok->click();
        QVERIFY(EndRequested());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(CurrentSession().operatorName.isEmpty());
        QCOMPARE(CurrentSession().rights, quint32(0));
        QCOMPARE(rememberedInFile(), QString());
        // Still the one message from the first try: the check that was cut short reports nothing.
        QCOMPARE(msg.infoTexts(), QStringList { WrongLogin });
    }

    // Four ways to leave the dialog, each expected to have the same effect as 退出.
    void closingWithoutLoginEndsTheRun_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("退出") << u"button"_s;
        QTest::newRow("Esc") << u"escape"_s;
        QTest::newRow("Ctrl+W") << u"ctrl+w"_s;
        QTest::newRow("close request") << u"close"_s;
    }

    void closingWithoutLoginEndsTheRun()
    {
        QFETCH(QString, way);
        TestAppDir dir;
        addAccount(dir.db(), u"admin"_s, u"管理员"_s, u"x"_s, u"超级用户"_s);
        ScriptedMsg msg;
        TForm_login dialog;
        dialog.show();
        // Name and password are filled in but not confirmed, so leaving must not be taken for a
        // login.
        fillLogin(&dialog, u"admin"_s, u"x"_s);
        if (way == u"button"_s)
            Child<QPushButton>(&dialog, "BitBtn2")->click();
        else if (way == u"escape"_s)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (way == u"ctrl+w"_s) {
            dialog.activateWindow();
            // A keyboard shortcut takes effect only in the active window, so the test waits for
            // that. The key goes to the password field because Ctrl+W has to work while typing.
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QTest::keyClick(Child<QLineEdit>(&dialog, "MaskEdit1"), Qt::Key_W, Qt::ControlModifier);
        } else
            dialog.close();
        QVERIFY(EndRequested());
        QVERIFY(!dialog.isVisible());
        // The end request, the Rejected result and the empty session belong together: LoginAtStart
        // reports such a start as failed.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(CurrentSession().operatorName.isEmpty());
        QCOMPARE(CurrentSession().rights, quint32(0));
        QVERIFY(msg.shown().isEmpty());
    }

    // Borderless, with the captions every window uses, and each field named by its label.
    void looksLikeTheSystem()
    {
        TestAppDir dir;
        TForm_login login;
        QVERIFY(login.windowFlags() & Qt::FramelessWindowHint);
        // The "&" makes the following letter the button's mnemonic, so this one answers to Alt+L.
        QCOMPARE(Child<QPushButton>(&login, "BitBtn1")->text(), u"登陆[&L]"_s);
        QCOMPARE(Child<QPushButton>(&login, "BitBtn2")->text(), u"退出[&E]"_s);
        QCOMPARE(UnnamedEdits(&login), QStringList());
        // Saves a picture only when the variable is set. Its value is the folder, which must exist
        // already, as saving does not create it; the result is not checked, so a failed save does
        // not fail the test.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            login.show();
            login.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/login.png"_s);
        }
        TForm_firstrun first;
        QCOMPARE(Child<QPushButton>(&first, "BitBtnOK")->text(), u"确定[&O]"_s);
        QCOMPARE(Child<QPushButton>(&first, "BitBtnCancel")->text(), u"取消[&C]"_s);
        QCOMPARE(UnnamedEdits(&first), QStringList());
    }

    // Covers the link that appears when a site is configured, and the label that changes colour
    // while the pointer is near it.
    void siteLinkAndLabelColour()
    {
        TestAppDir dir;
        {
            TForm_login dialog;
            dialog.show();
            // Without a site in config.ini both the label and the link stay hidden, even though
            // the dialog is shown.
            QVERIFY(Child<QLabel>(&dialog, "Label3")->isHidden());
            QVERIFY(Child<QLabel>(&dialog, "Label5")->isHidden());
        }
        setConfig(u"Web"_s, u"Site"_s, u"https://shop.example.com/"_s);
        TForm_login dialog;
        dialog.resize(400, 220);
        dialog.show();
        auto* label3 = Child<QLabel>(&dialog, "Label3");
        auto* link = Child<QLabel>(&dialog, "Label5");
        QVERIFY(label3->isVisible());
        QVERIFY(link->isVisible());
        QVERIFY(link->openExternalLinks());
        // The site was configured with a slash at the end, and the link is built without it.
        QVERIFY2(link->text().contains(u"href=\"https://shop.example.com\""_s), qPrintable(link->text()));

        // Sends the move straight to one widget, without the real pointer. sendEvent returns after
        // the event was handled, so the colour can be read at once.
        const auto moveTo = [](QWidget* target, QPoint pos) {
            QMouseEvent move(
                QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
        };
        const auto colour = [label3] { return label3->palette().color(QPalette::WindowText); };
        const QColor lime(0x00, 0xFF, 0x00);
        // The label's area in the dialog's coordinates, so that the distances below can be counted
        // from its edges.
        const QRect rect(label3->mapTo(&dialog, QPoint(0, 0)), label3->size());
        QCOMPARE(colour(), QColor(Qt::black));
        // The label lights up within two pixels of its edge: left() - 2 is still lime, left() - 3
        // is black again.
        moveTo(&dialog, QPoint(rect.left() - 2, rect.center().y()));
        QCOMPARE(colour(), lime);
        moveTo(&dialog, QPoint(rect.left() - 3, rect.center().y()));
        QCOMPARE(colour(), QColor(Qt::black));
        // QRect::bottom() is the last row inside the rectangle, so adding 2 gives the second row
        // of pixels below the label, just within the margin.
        moveTo(&dialog, QPoint(rect.center().x(), rect.bottom() + 2));
        QCOMPARE(colour(), lime);
        // The pointer over a control is followed too.
        auto* edit = Child<QComboBox>(&dialog, "Edit1");
        // Positions sent to a control count from that control's own corner, so they have to be
        // converted to the dialog's coordinates before they are compared with the label's area.
        moveTo(edit, QPoint(5, 5));
        QCOMPARE(colour(), QColor(Qt::black));
        moveTo(label3, QPoint(1, 1));
        QCOMPARE(colour(), lime);
    }

    // Plays the very first start. The two handlers are used in the order they are registered,
    // first for creating the super user, then for the login, and both must be in place before
    // LoginAtStart, which returns only after both dialogs.
    void firstRunThenLogin()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        OnNextModal([&msg](QWidget* w) {
            QVERIFY(qobject_cast<TForm_firstrun*>(w));
            QCOMPARE(w->windowTitle(), u"创建超级用户"_s);
            auto* ok = Child<QPushButton>(w, "BitBtnOK");
            // The name is valid here and the passwords differ, so the message can only be about
            // the passwords. The dialog stays open for another try.
            Child<QLineEdit>(w, "EditPassword")->setText(Password);
            Child<QLineEdit>(w, "EditPassword2")->setText(u"Sesam8"_s);
            Child<QLineEdit>(w, "EditName")->setText(u"admin"_s);
            ok->click();
            QCOMPARE(msg.infoTexts(), QStringList { u"两次输入的密码不一致！"_s });
            QVERIFY(w->isVisible());

            // Now the passwords match and the name is missing; the user sees the same text that
            // CreateSuperUser gives for an empty name.
            Child<QLineEdit>(w, "EditName")->clear();
            Child<QLineEdit>(w, "EditPassword")->setText(Password);
            Child<QLineEdit>(w, "EditPassword2")->setText(Password);
            ok->click();
            QCOMPARE(msg.infoTexts().last(), u"用户名不能为空！"_s);
            QVERIFY(w->isVisible());

            Child<QLineEdit>(w, "EditName")->setText(u"admin"_s);
            ok->click();
            QVERIFY(!w->isVisible());
        });
        OnNextModal([](QWidget* w) {
            QVERIFY(qobject_cast<TForm_login*>(w));
            auto* edit = Child<QComboBox>(w, "Edit1");
            QCOMPARE(edit->count(), 1);
            QCOMPARE(edit->itemText(0), u"admin"_s);
            // The super user just created is offered; only the password is left to type.
            QCOMPARE(edit->currentText(), u"admin"_s);
            QCOMPARE(w->focusWidget(), Child<QLineEdit>(w, "MaskEdit1"));
            // The name is offered although the box is not ticked, so it comes from the account
            // just created and not from config.ini.
            QVERIFY(!Child<QCheckBox>(w, "CheckBox1")->isChecked());
            // In lower case, unlike the password set a moment ago, so folding is also covered on
            // the way through both dialogs.
            Child<QLineEdit>(w, "MaskEdit1")->setText(Password.toLower());
            Child<QPushButton>(w, "BitBtn1")->click();
        });

        QVERIFY(LoginAtStart(nullptr));
        QVERIFY(AllModalsHandled());
        // Both messages belong to the creation dialog; the login itself brought none.
        QCOMPARE(msg.infoTexts().size(), 2);
        // The login name, because the first super user gets it as full name too.
        QCOMPARE(CurrentSession().operatorName, u"admin"_s);
        QCOMPARE(CurrentSession().rights, AllRights);
        QVERIFY(SuperUserExists(dir.db()));
        QVERIFY(!EndRequested());
    }

    // Giving up the creation of the super user ends the run: no login dialog follows and no
    // account is made, although a name was already typed.
    void firstRunCancelledEndsTheRun()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        OnNextModal([](QWidget* w) {
            Child<QLineEdit>(w, "EditName")->setText(u"admin"_s);
            Child<QPushButton>(w, "BitBtnCancel")->click();
        });
        QVERIFY(!LoginAtStart(nullptr));
        QVERIFY(AllModalsHandled());
        QVERIFY(EndRequested());
        QVERIFY(!SuperUserExists(dir.db()));
        QCOMPARE(CurrentSession().rights, quint32(0));

        // Once the end is requested nothing is shown at all.
        OnNextModal([](QWidget*) { QFAIL("a dialog was shown after the end request"); });
        QVERIFY(!LoginAtStart(nullptr));
        // Gives a dialog that might open late the time to appear. The handler is then still
        // waiting, which is why AllModalsHandled must be false here; cleanup discards it.
        QTest::qWait(50);
        QVERIFY(!AllModalsHandled());
    }
};

QUORVEL_TEST(login, TestLogin)
#include "tst_login.moc"
