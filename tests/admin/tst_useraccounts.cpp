// The users and rights editor: the checks of a typed account in both orders, the super user that must
// stay, login names unique without regard to case, and passwords that exist only as hashes.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "admin/TForm_storeroomList.h"
#include "admin/UserAccounts.h"
#include "common/Globals.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using admin::UserField;

// Lets QTest carry a UserField through addColumn and QFETCH. The macro has to stand at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(admin::UserField)

namespace {

const QString Super = admin::SuperUserRank;
const QString Assigned = admin::AssignedRank;
const QString NeedSuper = admin::NeedSuperUserText;

// Goes through the real service, so a login it refuses throws from here, which the uniqueness
// tests rely on. The login doubles as the name; that fits, as a name may have 10 bytes and a login
// 8. The id 0 means a new account, and the last 0 in the input grants no single rights.
qint64 addAccount(ShopFixture& shop, const QString& login, const QString& rank, const QString& password = u"pw"_s)
{
    admin::UserInput in{login, login, rank, password, password, 0};
    return admin::SaveUserAccount(shop.db(), shop.session, 0, in);
}

// Every text a grid of the editor shows, titles included.
QStringList gridTexts(QTableView* grid)
{
    // Titles come first, then the cells row by row. With three columns, entries 0 to 2 are titles
    // and entry 3 is the first cell of the first account.
    QStringList texts;
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        texts << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            texts << m->index(r, c).data().toString();
    return texts;
}

// An editable combo box may hand the focus to its inner line edit, so a descendant counts as well.
// Without any focus widget the result is false.
bool focusIn(QWidget* w)
{
    QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

} // namespace

// The tests drive the account service directly and through the editor window, whose buttons end in
// the same table. Each test that needs a database builds its own ShopFixture, so ids and row
// counts start afresh. Where a refusal must leave no trace, the test takes a snapshot of 用户管理
// first and expects an empty diff afterwards.
class TestUserAccounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before each test function and again before each data row. The service calls
    // are handed a session as an argument, but the form's constructor takes none, so the current
    // session is set here.
    void init() { SetCurrentSession({u"admin"_s, AllRights}); }
    void cleanup()
    {
        // Checked before the reset, so an unhandled modal is reported against the test that left
        // it.
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
    }

    void checks_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password"); // "<kept>": the password edit left unchanged
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("message"); // empty: accepted
        // Compared only when the input is refused; accepted rows carry Name as a mere filler.
        QTest::addColumn<UserField>("field");

        // Limits count bytes, with two for a Chinese character: five make 10, the longest name
        // allowed, and one more letter makes 11. Logins and passwords end at 8, so four Chinese
        // characters just fit.
        const QString five = u"五个汉字名"_s;  // 10 bytes
        const QString six = u"五个汉字名a"_s; // 11 bytes
        const QString eight = u"abcdefgh"_s;
        const QString nine = u"abcdefghi"_s;
        const QString fourHan = u"四个汉字"_s; // 8 bytes
        for (bool adding : {true, false}) {
            // Both passes of the loop create the same rows, and the prefix keeps their names
            // apart.
            const QByteArray tag = adding ? "add: " : "change: ";
            const auto row = [&](const char* what) -> QTestData& { return QTest::newRow((tag + what).constData()); };
            row("limits exactly") << adding << five << eight << eight << Super << QString() << UserField::Name;
            row("Chinese login of 8 bytes") << adding << u"甲"_s << fourHan << u"pw"_s << Assigned << QString()
                                            << UserField::Name;
            // All the fields are bad here, and the name is the one reported, so it is checked
            // first. A lone blank counts as empty.
            row("name empty first") << adding << u" "_s << QString() << QString() << u"x"_s << u"姓名不能为空！"_s
                                    << UserField::Name;
            row("name one byte over") << adding << six << nine << nine << Super << u"姓名太长！"_s << UserField::Name;
            // Password and login are both 9 bytes long and the password is reported, in both
            // modes. An overlong password therefore comes before the login even when changing;
            // only the empty password changes its place, as the separate rows below show.
            row("password one byte over") << adding << five << nine << nine << Super << u"密码位数不能大于8！"_s
                                          << UserField::Password;
            row("login one byte over") << adding << five << nine << eight << Super << u"用户名的位数不能大于8！"_s
                                       << UserField::Login;
            row("login empty") << adding << five << QString() << eight << Super << u"用户名不能为空！"_s
                               << UserField::Login;
            // The rank must be one of those on offer, since the box lets the user type any text.
            row("rank typed") << adding << five << eight << eight << u"管理员"_s
                              << u"权限有误，请从下拉框中选择！"_s << UserField::Rank;
        }
        // The two orders differ where the password is empty and the login too long.
        QTest::newRow("add: empty password before long login")
            << true << u"甲"_s << u"abcdefghi"_s << QString() << Super << u"密码不能为空！"_s << UserField::Password;
        // The same input as in the row above, apart from the mode: now the login is reported,
        // because the check for an empty password comes later when changing.
        QTest::newRow("change: long login before empty password")
            << false << u"甲"_s << u"abcdefghi"_s << QString() << Super << u"用户名的位数不能大于8！"_s
            << UserField::Login;
        // No password at all (nullopt) means "leave it as it is" when changing. The next row shows
        // that a new account has nothing to leave and is refused.
        QTest::newRow("change: unchanged password passes")
            << false << u"甲"_s << u"abc"_s << u"<kept>"_s << Super << QString() << UserField::Name;
        QTest::newRow("add: no password is an empty one")
            << true << u"甲"_s << u"abc"_s << u"<kept>"_s << Super << u"密码不能为空！"_s << UserField::Password;
    }

    // The service's order of checks, and the window showing the same message with the focus on the field.
    void checks()
    {
        QFETCH(bool, adding);
        QFETCH(QString, name);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, rank);
        QFETCH(QString, message);
        QFETCH(UserField, field);

        admin::UserInput in{login, name, rank, std::nullopt, QString(), 0};
        // The marker leaves the password at nullopt, which is not the same as an empty string.
        // Otherwise the repeat is set alike, so a mismatch can't be the cause of a refusal here.
        if (password != u"<kept>"_s) {
            in.password = password;
            in.passwordRepeat = password;
        }
        try {
            admin::CheckUserInput(in, adding);
            // Reached only if nothing was thrown. A row that expects acceptance but is refused
            // fails in the handler instead, as its expected message is empty.
            QVERIFY2(message.isEmpty(), qPrintable(u"accepted, expected: "_s + message));
        } catch (const admin::UserRefused& refused) {
            QCOMPARE(refused.message(), message);
            QCOMPARE(refused.field(), field);
        }
    }

    void windowSaveShowsTheFirstFailureAndKeepsTheRecord_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("add") << true << u"密码不能为空！"_s << u"DBEdit2"_s;
        QTest::newRow("change") << false << u"用户名的位数不能大于8！"_s << u"DBEdit1"_s;
    }

    void windowSaveShowsTheFirstFailureAndKeepsTheRecord()
    {
        QFETCH(bool, adding);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ShopFixture shop;
        // Gives the change mode a record to edit.
        addAccount(shop, u"boss"_s, Super);
        ScriptedMsg msg;
        TForm_storeroomList w;
        w.show();
        // The focus checks below need an active window; a merely visible one may not hold the
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // One button both starts the edit and saves it: its text turns to 保存, while the other
        // mode's button and the delete button are disabled.
        auto* button = Child<QPushButton>(&w, adding ? "BitBtn1" : "BitBtn2");
        button->click();
        QCOMPARE(button->text(), u"保存[&S]"_s);
        QVERIFY(!Child<QPushButton>(&w, adding ? "BitBtn2" : "BitBtn1")->isEnabled());
        QVERIFY(!Child<QPushButton>(&w, "BitBtn3")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&w, "DBEdit3"));
        QVERIFY(!Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());

        Child<QLineEdit>(&w, "DBEdit3")->setText(u"甲"_s);
        Child<QLineEdit>(&w, "DBEdit1")->setText(u"abcdefghi"_s);
        // The keystroke marks the password as typed, since an untouched edit means keeping the old
        // one. When adding, the edit is left alone and counts as empty.
        if (!adding) { // a new password, typed empty
            QTest::keyClick(Child<QLineEdit>(&w, "DBEdit2"), Qt::Key_Backspace);
            Child<QLineEdit>(&w, "DBEdit2")->clear();
        }
        Child<QComboBox>(&w, "DBComboBox1")->setEditText(Super);
        const auto before = shop.snapshot({u"用户管理"_s});
        // Both modes now hold a 9-letter login and an empty password. Adding reports the password
        // and puts the focus on DBEdit2; changing reports the login and puts it on DBEdit1.
        button->click();
        QCOMPARE(msg.infoTexts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // Still showing 保存, so the edit goes on after the refusal and the typed values aren't
        // lost.
        QCOMPARE(button->text(), u"保存[&S]"_s);
        QVERIFY(shop.diff(before).isEmpty());
    }

    void savedPasswordIsAHashNeverShown()
    {
        ShopFixture shop;
        const qint64 id = addAccount(shop, u"boss"_s, Super, u"Sesam9"_s);
        // Queries the table anew at each call, so every comparison below sees the current row.
        const auto stored = [&] {
            return shop.db().scalar(u"SELECT 密码 FROM 用户管理 WHERE id=?"_s, {id}).toString();
        };
        const QString hash = stored();
        QVERIFY(hash.startsWith(u"$argon2id$"_s));
        QVERIFY(VerifyPassword(hash, u"Sesam9"_s));
        QVERIFY(CheckLogin(shop.db(), u"BOSS"_s, u"Sesam9"_s));

        // Changing the name with the password left alone keeps the hash; rights are written with it.
        admin::UserInput in{u"boss"_s, u"老板"_s, Super, std::nullopt, QString(), rights::CashBook | rights::EditTrade};
        admin::SaveUserAccount(shop.db(), shop.session, id, in);
        QCOMPARE(stored(), hash);
        QCOMPARE(admin::UserAccounts(shop.db()).value(0).rights, rights::CashBook | rights::EditTrade);
        // Each right has its own column. The two granted ones hold 1 and 银行帐 holds 0, so the sum
        // is 2.
        QCOMPARE(shop.db().scalar(u"SELECT 日常收支 + 编辑交易信息 + 银行帐 FROM 用户管理"_s).toInt(), 2);

        // A new password replaces it, but only when typed the same twice.
        in.password = u"neu"_s;
        in.passwordRepeat = u"nue"_s;
        QVERIFY_THROWS_EXCEPTION(admin::UserRefused, admin::SaveUserAccount(shop.db(), shop.session, id, in));
        QCOMPARE(stored(), hash);
        in.passwordRepeat = u"neu"_s;
        admin::SaveUserAccount(shop.db(), shop.session, id, in);
        QVERIFY(VerifyPassword(stored(), u"neu"_s));

        // The editor's grid and edits hold neither the password nor its hash.
        ScriptedMsg msg;
        TForm_storeroomList w;
        const QStringList texts = gridTexts(Child<QTableView>(&w, "DBGrid2"));
        QCOMPARE(texts.mid(0, 3), (QStringList{u"用户名"_s, u"权限"_s, u"姓名"_s}));
        // Comparing the whole remainder also proves that there is no further column or row in
        // which a hash could show.
        QCOMPARE(texts.mid(3), (QStringList{u"boss"_s, Super, u"老板"_s}));
        QVERIFY(Child<QLineEdit>(&w, "DBEdit2")->text().isEmpty());
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit2")->echoMode(), QLineEdit::Password);
        QVERIFY(Child<QCheckBox>(&w, "DBCheckBox20")->isChecked()); // 查看日常收支
        QVERIFY(!Child<QCheckBox>(&w, "DBCheckBox19")->isChecked()); // 查看银行帐

        // Changing in the window with the password edit untouched keeps the hash too.
        const QString newHash = stored();
        // The first click opens the record for editing, the second one saves it.
        Child<QPushButton>(&w, "BitBtn2")->click();
        QCOMPARE(Child<QLineEdit>(&w, "DBEdit2")->echoMode(), QLineEdit::Password);
        Child<QLineEdit>(&w, "DBEdit3")->setText(u"店主"_s);
        Child<QPushButton>(&w, "BitBtn2")->click();
        QCOMPARE(msg.infoTexts(), QStringList());
        QCOMPARE(Child<QPushButton>(&w, "BitBtn2")->text(), u"修改[&M]"_s);
        // An Argon2 hash is made with a random salt, so hashing even the same password again would
        // give another string. Equal strings mean the column was left alone.
        QCOMPARE(stored(), newHash);
        QCOMPARE(shop.db().scalar(u"SELECT 姓名 FROM 用户管理"_s).toString(), u"店主"_s);
    }

    void loginsAreUniqueWithoutRegardToCase()
    {
        ShopFixture shop;
        const qint64 boss = addAccount(shop, u"Boss"_s, Super);
        const qint64 clerk = addAccount(shop, u"clerk"_s, Assigned);
        const auto before = shop.snapshot({u"用户管理"_s});
        // The last one shows that blanks around a login are dropped before the comparison.
        for (const QString& login : {u"boss"_s, u"BOSS"_s, u" boss "_s}) {
            admin::UserInput in{login, u"甲"_s, Assigned, u"pw"_s, u"pw"_s, 0};
            try {
                admin::SaveUserAccount(shop.db(), shop.session, 0, in);
                QFAIL("a duplicate login was added");
            } catch (const admin::UserRefused& e) {
                QCOMPARE(e.message(), u"用户名已存在！"_s);
                QCOMPARE(e.field(), UserField::Login);
            }
            // Now the same login is tried as a new name for clerk, with the password kept.
            // Renaming must be refused just as adding is.
            in.password.reset();
            QVERIFY_THROWS_EXCEPTION(admin::UserRefused, admin::SaveUserAccount(shop.db(), shop.session, clerk, in));
        }
        QVERIFY(shop.diff(before).isEmpty());
        // An account keeps its own name in another case.
        admin::UserInput same{u"BOSS"_s, u"Boss"_s, Super, std::nullopt, QString(), 0};
        // The search for a duplicate has to leave out the account being saved, or nobody could
        // change the case of their own login. The new spelling is stored as typed.
        admin::SaveUserAccount(shop.db(), shop.session, boss, same);
        QCOMPARE(admin::UserAccounts(shop.db()).value(0).login, u"BOSS"_s);
    }

    // Two logins are one account exactly when the books' key holds them as one: the dotted capital I
    // folds to i there, the long s stays apart from s. The clash is the editor's own refusal, never
    // the database's.
    void loginsFoldAsTheBooksDo_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("taken");
        // Both orders are tested, because either spelling may be the one already stored.
        QTest::newRow("dotted capital I, then i") << u"\u0130x"_s << u"ix"_s << true;
        QTest::newRow("i, then dotted capital I") << u"ix"_s << u"\u0130x"_s << true;
        QTest::newRow("full-width letters") << u"ＡＢ"_s << u"ａｂ"_s << true;
        QTest::newRow("accented letters") << u"Äx"_s << u"äx"_s << true;
        QTest::newRow("long s beside s") << u"\u017Fa"_s << u"sa"_s << false;
        QTest::newRow("s beside long s") << u"sa"_s << u"\u017Fa"_s << false;
    }

    void loginsFoldAsTheBooksDo()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, taken);
        ShopFixture shop;
        addAccount(shop, first, Super);
        QString refusal;
        try {
            addAccount(shop, second, Assigned);
        } catch (const AppError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, taken ? u"用户名已存在！"_s : QString());
        QStringList logins;
        for (const admin::UserAccount& a : admin::UserAccounts(shop.db()))
            logins << a.login;
        // The accounts are listed in the order they were saved: the two long s rows swap the
        // logins, and each expects its first one in front.
        QCOMPARE(logins, taken ? QStringList{first} : (QStringList{first, second}));
    }

    // A login is cleaned as every other name, when an account is saved and at the login: a space of a
    // web page, a character that shows nothing, a tab or a line break does not make a second account,
    // and the login typed either way opens the one account. Only blanks and breaks is no login.
    void loginsCleanedAsNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("no-break space") << u"a b"_s << u"a\u00A0b"_s;
        QTest::newRow("zero width space") << u"ab"_s << u"a\u200Bb"_s;
        QTest::newRow("ideographic space") << u"a b"_s << u"a\u3000b"_s;
        QTest::newRow("tab") << u"a b"_s << u"a\tb"_s;
        QTest::newRow("CR LF") << u"a b"_s << u"a\r\nb"_s;
        // Here the unclean spelling is saved first, so the stored login must already be the
        // cleaned one for the second to clash with it.
        QTest::newRow("line feed, saved first") << u"a\nb"_s << u"a b"_s;
        QTest::newRow("byte order mark, saved first") << u"\uFEFFab"_s << u"AB"_s;
    }

    void loginsCleanedAsNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        ShopFixture shop;
        addAccount(shop, first, Super, u"pw1"_s);
        QString refusal;
        try {
            // Another password than the first, so the logins below with pw1 also show that the
            // refused attempt didn't replace it.
            addAccount(shop, second, Assigned, u"pw2"_s);
        } catch (const AppError& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, u"用户名已存在！"_s);
        QCOMPARE(admin::UserAccounts(shop.db()).size(), 1);
        QCOMPARE(admin::UserAccounts(shop.db()).value(0).login, CleanName(first));
        for (const QString& typed : {first, second}) {
            const auto login = CheckLogin(shop.db(), typed, u"pw1"_s);
            // The account was saved with rights 0, yet logs in with AllRights: a super user's
            // rights follow from the rank.
            QVERIFY2(login && login->rights == AllRights, qPrintable(typed));
        }
        // Cleaning leaves nothing of the tab, the line breaks and the line separator, so this is
        // treated as an empty login.
        admin::UserInput blank{u"\t\r\n\u2028"_s, u"甲"_s, Assigned, u"pw"_s, u"pw"_s, 0};
        QVERIFY_THROWS_EXCEPTION(admin::UserRefused, admin::SaveUserAccount(shop.db(), shop.session, 0, blank));
        try {
            admin::CheckUserInput(blank, true);
        } catch (const admin::UserRefused& e) {
            QCOMPARE(e.message(), u"用户名不能为空！"_s);
            QCOMPARE(e.field(), UserField::Login);
        }
    }

    // Accounts an earlier build stored with such a character: each logs in by the login as stored and,
    // when no account holds it as typed, by the login cleaned; each stays editable beside its twin.
    void earlierLoginsStillLogIn()
    {
        ShopFixture shop;
        // Inserts the rows directly, because SaveUserAccount would clean the logins and refuse the
        // second as a duplicate of the first.
        const auto add = [&](const QString& login, const QString& password) {
            return shop.db().insert(u"用户管理"_s, u"INSERT INTO 用户管理 (用户名, 姓名, 密码, 权限) VALUES (?, ?, ?, ?)"_s,
                                    {login, login.left(2), HashPassword(password), Super});
        };
        const qint64 spaced = add(u"a\u00A0b"_s, u"pw1"_s);
        add(u"a b"_s, u"pw2"_s);
        add(u"c\u200Bd"_s, u"pw3"_s);
        QVERIFY(CheckLogin(shop.db(), u"a\u00A0b"_s, u"pw1"_s));
        QVERIFY(CheckLogin(shop.db(), u"a b"_s, u"pw2"_s));
        // The login as typed takes precedence: "a b" finds its own account, whose password is pw2.
        // The twin that would match only after cleaning isn't tried with pw1.
        QVERIFY(!CheckLogin(shop.db(), u"a b"_s, u"pw1"_s));
        // No account is stored as "cd", so the cleaned form of the stored login is what matches.
        // The next line adds a difference in case.
        QVERIFY(CheckLogin(shop.db(), u"cd"_s, u"pw3"_s));
        QVERIFY(CheckLogin(shop.db(), u"C\u200BD"_s, u"pw3"_s));
        // Its rank changed, the earlier account keeps its login beside its twin.
        admin::UserInput in{u"a\u00A0b"_s, u"甲"_s, Assigned, std::nullopt, QString(), 0};
        admin::SaveUserAccount(shop.db(), shop.session, spaced, in);
        QCOMPARE(shop.db().scalar(u"SELECT 用户名 FROM 用户管理 WHERE id = ?"_s, {spaced}).toString(), u"a\u00A0b"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 权限 FROM 用户管理 WHERE id = ?"_s, {spaced}).toString(), Assigned);
    }

    void theLastSuperUserStays()
    {
        ShopFixture shop;
        const qint64 boss = addAccount(shop, u"boss"_s, Super);
        const qint64 clerk = addAccount(shop, u"clerk"_s, Assigned);
        const auto before = shop.snapshot({u"用户管理"_s});
        try {
            admin::DeleteUserAccount(shop.db(), shop.session, boss);
            QFAIL("the last super user was deleted");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), NeedSuper);
        }
        // Changing the rank would remove the last super user as surely as deleting the account, so
        // saving must enforce the same rule.
        admin::UserInput demote{u"boss"_s, u"boss"_s, Assigned, std::nullopt, QString(), 0};
        QVERIFY_THROWS_EXCEPTION(admin::UserRefused, admin::SaveUserAccount(shop.db(), shop.session, boss, demote));
        QVERIFY(shop.diff(before).isEmpty());

        // With a second super user either may go.
        admin::UserInput promote{u"clerk"_s, u"clerk"_s, Super, std::nullopt, QString(), 0};
        // Clerk has to be promoted first; only then can boss be demoted and deleted.
        admin::SaveUserAccount(shop.db(), shop.session, clerk, promote);
        admin::SaveUserAccount(shop.db(), shop.session, boss, demote);
        admin::DeleteUserAccount(shop.db(), shop.session, boss);
        QCOMPARE(admin::UserAccounts(shop.db()).size(), 1);

        // Only a super user maintains accounts.
        const Session clerkSession{u"clerk"_s, 0x00FFFFFFu};
        QVERIFY_THROWS_EXCEPTION(RightDenied, admin::DeleteUserAccount(shop.db(), clerkSession, clerk));
        QVERIFY_THROWS_EXCEPTION(RightDenied, admin::SaveUserAccount(shop.db(), clerkSession, 0, promote));
    }

    // Delete asks first; the last super user is refused in the window, an empty list says so; the close
    // rule holds rows without a super user (old data) but lets an empty table go.
    void deleteAndClose()
    {
        ShopFixture shop;
        addAccount(shop, u"boss"_s, Super);
        ScriptedMsg msg;
        {
            // The block ends this window before the table is changed underneath; the second one
            // then reads the new state.
            TForm_storeroomList w;
            // The answer is queued before the click, since the question comes up during it.
            msg.answer(false);
            Child<QPushButton>(&w, "BitBtn3")->click();
            msg.answer(true);
            Child<QPushButton>(&w, "BitBtn3")->click();
            // Answering no ends the first attempt after the question. Answering yes in the second
            // leads on to the refusal, which makes three texts, and the row stays.
            QCOMPARE(msg.texts(), (QStringList{u"确定删除吗？"_s, u"确定删除吗？"_s, NeedSuper}));
            QCOMPARE(msg.shown().value(0).caption, u"请确认"_s);
            QCOMPARE(Child<QTableView>(&w, "DBGrid2")->model()->rowCount(), 1);
        }
        msg.clear();
        // Written straight to the table, as the service would refuse to take the rank from the
        // last super user.
        shop.db().exec(u"UPDATE 用户管理 SET 权限='待分配'"_s); // as old data may hold it
        {
            TForm_storeroomList w;
            w.show();
            Child<QPushButton>(&w, "BitBtn4")->click();
            QVERIFY(w.isVisible());
            QCOMPARE(msg.infoTexts(), QStringList{NeedSuper});
            // Closing the window by other means than the button has to obey the same rule.
            w.close();
            QVERIFY(w.isVisible());
            msg.clear();
            // Two answers for two clicks: the question is asked even when the list is already
            // empty, and only then comes the message that there is nothing to delete.
            msg.answer(true).answer(true);
            Child<QPushButton>(&w, "BitBtn3")->click(); // not a super user: it may go
            Child<QPushButton>(&w, "BitBtn3")->click();
            QCOMPARE(msg.texts(),
                     (QStringList{u"确定删除吗？"_s, u"确定删除吗？"_s, u"不存在可删除的用户记录！"_s}));
            QCOMPARE(shop.db().scalar(u"SELECT count(*) FROM 用户管理"_s).toInt(), 0);
            // With no accounts left the rule no longer holds the window open.
            Child<QPushButton>(&w, "BitBtn4")->click();
            QVERIFY(!w.isVisible());
        }
    }

    // A new account through the window: Enter chain, boxes, and the written row.
    void addThroughTheWindow()
    {
        ShopFixture shop;
        addAccount(shop, u"boss"_s, Super);
        ScriptedMsg msg;
        TForm_storeroomList w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(&w, "BitBtn4"));
        QVERIFY(!Child<QCheckBox>(&w, "DBCheckBox1")->isEnabled()); // written only with the record
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&w, "DBEdit3"));
        Child<QLineEdit>(&w, "DBEdit3")->setText(u"五个汉字名a"_s); // 11 bytes
        // Enter checks the field before moving on: a name one byte too long brings the message and
        // keeps the focus where it is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(msg.infoTexts(), QStringList{u"姓名太长！"_s});
        QCOMPARE(QApplication::focusWidget()->objectName(), u"DBEdit3"_s);
        Child<QLineEdit>(&w, "DBEdit3")->setText(u"王芳"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"DBEdit1"_s);
        // Eight letters, exactly the longest login allowed.
        QTest::keyClicks(QApplication::focusWidget(), u"wangfang"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), u"DBEdit2"_s);
        QTest::keyClicks(QApplication::focusWidget(), u"Geheim1"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The first Enter after the password asks for it again, so it is typed a second time into
        // whatever has the focus. Only the second Enter leads on to the rank.
        QTest::keyClicks(QApplication::focusWidget(), u"Geheim1"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(focusIn(Child<QComboBox>(&w, "DBComboBox1")));
        Child<QComboBox>(&w, "DBComboBox1")->setEditText(Assigned);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Child<QPushButton>(&w, "BitBtn1"));
        Child<QCheckBox>(&w, "DBCheckBox1")->setChecked(true);  // 订单登记
        Child<QCheckBox>(&w, "DBCheckBox24")->setChecked(true); // 查看货品采购单
        msg.clear();
        // Taken after the fields are filled and just before saving, so the diff shows what that
        // one click writes.
        const auto before = shop.snapshot({u"用户管理"_s});
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(msg.infoTexts(), QStringList());
        QCOMPARE(Child<QPushButton>(&w, "BitBtn1")->text(), u"新建[&N]"_s);
        QVERIFY(Child<QLineEdit>(&w, "DBEdit1")->isReadOnly());
        const QStringList diff = shop.diff(before);
        QCOMPARE(diff.size(), 1);
        // The account boss, added first, has id 1, so the new row is number 2. A diff of size 1
        // shows that boss wasn't touched.
        QVERIFY(diff[0].startsWith(u"用户管理#2 added"_s));
        const auto login = CheckLogin(shop.db(), u"wangfang"_s, u"Geheim1"_s);
        QVERIFY(login);
        // Exactly the two ticked boxes come back as rights, which ties each box to its column and
        // its bit.
        QCOMPARE(login->rights, rights::OrderEntry | rights::PurchaseOrders);
        QCOMPARE(login->operatorName, u"王芳"_s);

        // Pictures are taken only on request, after all the checks, so the extra account can't
        // disturb them. Row 1 is the second account, counting from 0.
        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            addAccount(shop, u"lina"_s, Assigned);
            TForm_storeroomList shot;
            shot.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shot));
            Child<QTableView>(&shot, "DBGrid2")->selectRow(1);
            QVERIFY(shot.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/users.png"_s));
        }
    }
};

QUORVEL_TEST(useraccounts, TestUserAccounts)
#include "tst_useraccounts.moc"
