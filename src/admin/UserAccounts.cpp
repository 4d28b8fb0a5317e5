#include "admin/UserAccounts.h"

#include "admin/Login.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/Gbk.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace admin {

namespace {

constexpr qsizetype MaxLoginBytes = 8;
constexpr qsizetype MaxPasswordBytes = 8;
constexpr qsizetype MaxNameBytes = 10;

const QString NameEmpty = u"姓名不能为空！"_s;
const QString NameTooLong = u"姓名太长！"_s;
const QString PasswordTooLong = u"密码位数不能大于8！"_s;
const QString PasswordEmpty = u"密码不能为空！"_s;
const QString LoginTooLong = u"用户名的位数不能大于8！"_s;
const QString LoginEmpty = u"用户名不能为空！"_s;
const QString RankWrong = u"权限有误，请从下拉框中选择！"_s;
const QString PasswordsDiffer = u"两次输入的密码不一致！"_s;
const QString LoginTaken = u"用户名已存在！"_s;

bool isSuperUser(Db& db, qint64 id)
{
    return db.exists(u"SELECT 1 FROM 用户管理 WHERE id=? AND 权限=?"_s, {id, SuperUserRank});
}

bool otherSuperUserExists(Db& db, qint64 id)
{
    return db.exists(u"SELECT 1 FROM 用户管理 WHERE id<>? AND 权限=?"_s, {id, SuperUserRank});
}

// Whether an account other than `id` holds the login, compared as the books keep names and fold their
// keys (the key the unique index on 用户名 holds), so that an account an earlier build stored with a
// space pasted from a page or a character that shows nothing is found as well. Accounts are few.
bool loginTaken(Db& db, const QString& login, qint64 id)
{
    const QString key = MainDialect().textKey(login);
    QSqlQuery q = db.exec(u"SELECT 用户名 FROM 用户管理 WHERE id<>?"_s, {id});
    while (q.next())
        if (MainDialect().textKey(CleanName(q.value(0).toString())) == key)
            return true;
    return false;
}

// The login a save writes (NameToStore): an account an earlier build stored uncleaned, beside another
// that holds the cleaned login, keeps its own. *held: the typed login is the one the account holds.
QString loginToStore(Db& db, const QString& typed, qint64 id, bool* held)
{
    const QString stored = id ? db.scalar(u"SELECT 用户名 FROM 用户管理 WHERE id=?"_s, {id}).toString() : QString();
    *held = id && CleanName(stored) == CleanName(typed);
    return NameToStore(typed, stored, [&db, id](const QString& login) { return loginTaken(db, login, id); });
}

} // namespace

QList<UserAccount> UserAccounts(Db& db)
{
    const QStringList& columns = RightColumns();
    QSqlQuery q = db.exec(u"SELECT id, 用户名, 姓名, 权限, "_s + columns.join(u", "_s) + u" FROM 用户管理 ORDER BY id"_s);
    QList<UserAccount> accounts;
    while (q.next()) {
        UserAccount a;
        a.id = q.value(0).toLongLong();
        a.login = q.value(1).toString();
        a.name = q.value(2).toString();
        a.rank = q.value(3).toString();
        for (qsizetype bit = 0; bit < columns.size(); ++bit)
            if (q.value(int(4 + bit)).toInt() == 1)
                a.rights |= quint32(1) << bit;
        accounts.append(a);
    }
    return accounts;
}

std::optional<QString> CheckUserName(const QString& name)
{
    const QString n = CleanName(name);
    if (n.isEmpty())
        return NameEmpty;
    if (GbkByteLength(n) > MaxNameBytes)
        return NameTooLong;
    return std::nullopt;
}

std::optional<QString> CheckUserLogin(const QString& login)
{
    if (GbkByteLength(CleanName(login)) > MaxLoginBytes)
        return LoginTooLong;
    return std::nullopt;
}

std::optional<QString> CheckUserPassword(const QString& password)
{
    if (GbkByteLength(TrimTypedText(password)) > MaxPasswordBytes)
        return PasswordTooLong;
    return std::nullopt;
}

std::optional<QString> CheckUserRank(const QString& rank)
{
    if (rank != SuperUserRank && rank != AssignedRank)
        return RankWrong;
    return std::nullopt;
}

void CheckUserInput(const UserInput& input, bool adding)
{
    const QString login = CleanName(input.login);
    // A new account always gets a password: no password given counts as an empty one.
    const bool passwordTyped = adding || input.password.has_value();
    const QString password = TrimTypedText(input.password.value_or(QString()));

    if (auto refusal = CheckUserName(input.name))
        throw UserRefused(*refusal, UserField::Name);
    if (passwordTyped && GbkByteLength(password) > MaxPasswordBytes)
        throw UserRefused(PasswordTooLong, UserField::Password);
    // Adding asks for the password before the login's length, changing the other way round.
    const auto passwordEmpty = [&] {
        if (passwordTyped && password.isEmpty())
            throw UserRefused(PasswordEmpty, UserField::Password);
    };
    const auto loginTooLong = [&] {
        if (GbkByteLength(login) > MaxLoginBytes)
            throw UserRefused(LoginTooLong, UserField::Login);
    };
    if (adding) {
        passwordEmpty();
        loginTooLong();
    } else {
        loginTooLong();
        passwordEmpty();
    }
    if (login.isEmpty())
        throw UserRefused(LoginEmpty, UserField::Login);
    if (auto refusal = CheckUserRank(input.rank))
        throw UserRefused(*refusal, UserField::Rank);
    if (passwordTyped && TrimTypedText(input.passwordRepeat) != password)
        throw UserRefused(PasswordsDiffer, UserField::PasswordRepeat);
}

qint64 SaveUserAccount(Db& db, const Session& session, qint64 id, const UserInput& input)
{
    RequireRight(session, rights::SuperUser);
    const bool adding = id == 0;
    CheckUserInput(input, adding);
    const QString name = CleanName(input.name);
    // Hashing takes a while, so it happens before the write lock is taken.
    const std::optional<QString> hash =
        adding || input.password ? std::optional<QString>(HashPassword(TrimTypedText(*input.password)))
                                 : std::nullopt;

    Transaction tx(db);
    // The login is compared as its unique key folds it, cleaned as the login window cleans it: a name
    // the key would hold as this one is refused here, with the editor's message, and a name the key
    // keeps apart (the long s beside s) is another account. The login the account holds passes.
    bool held = false;
    const QString login = loginToStore(db, input.login, id, &held);
    if (!held && loginTaken(db, login, id))
        throw UserRefused(LoginTaken, UserField::Login);

    QStringList columns{u"用户名"_s, u"姓名"_s, u"权限"_s};
    QVariantList values{login, name, input.rank};
    if (hash) {
        columns << u"密码"_s;
        values << *hash;
    }
    const QStringList& rightColumns = RightColumns();
    for (qsizetype bit = 0; bit < rightColumns.size(); ++bit) {
        columns << rightColumns[bit];
        values << ((input.rights >> bit) & 1u ? 1 : 0);
    }

    if (adding) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << u"?"_s;
        id = db.insert(u"用户管理"_s, u"INSERT INTO 用户管理 ("_s + columns.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s)
                           + u")"_s,
                       values);
    } else {
        if (input.rank != SuperUserRank && isSuperUser(db, id) && !otherSuperUserExists(db, id))
            throw UserRefused(NeedSuperUserText, UserField::Rank);
        QStringList sets;
        for (const QString& c : columns)
            sets << c + u"=?"_s;
        values << id;
        if (!db.exec(u"UPDATE 用户管理 SET "_s + sets.join(u", "_s) + u" WHERE id=?"_s, values).numRowsAffected())
            throw AppError(u"该用户已被删除，请刷新后再试！"_s);
    }
    tx.commit();
    return id;
}

void DeleteUserAccount(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::SuperUser);
    Transaction tx(db);
    if (isSuperUser(db, id) && !otherSuperUserExists(db, id))
        throw AppError(NeedSuperUserText);
    db.exec(u"DELETE FROM 用户管理 WHERE id=?"_s, {id});
    tx.commit();
}

std::optional<QString> UserTableCloseRefusal(Db& db)
{
    if (db.exists(u"SELECT 1 FROM 用户管理"_s) && !db.exists(u"SELECT 1 FROM 用户管理 WHERE 权限=?"_s, {SuperUserRank}))
        return NeedSuperUserText;
    return std::nullopt;
}

} // namespace admin
