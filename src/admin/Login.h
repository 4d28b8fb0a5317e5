#pragma once
// Operator accounts at login: the lookup of name and password, the first super user of a fresh data
// file, and the login name remembered in config.ini. Passwords are kept as Argon2id hashes only.

#include <QString>
#include <QStringList>
#include <optional>

class Db;

struct LoginOutcome {
    QString operatorName; // 用户管理.姓名
    quint32 rights = 0;   // AllRights for a super user, else the bits of the right columns
};

bool SuperUserExists(Db& db);
// Every login name, in the order of the rows.
QStringList LoginNames(Db& db);
// The account of the name (without regard to case) whose password matches; nothing otherwise.
std::optional<LoginOutcome> CheckLogin(Db& db, const QString& name, const QString& password);
// CheckLogin in two steps, so that the slow hash can run beside the window, away from the database: the
// stored hash and the outcome of the name (nothing when the name is unknown), then VerifyPassword with
// the typed password as TrimTypedText leaves it.
struct LoginAccount {
    QString hash;
    LoginOutcome outcome;
    QString login; // 用户管理.用户名 as stored
};
// The account of a typed login: the one that holds it as stored (without regard to case), else the
// first whose login is the typed one as the books keep names (CleanName) and fold their keys.
std::optional<LoginAccount> FindLoginAccount(Db& db, const QString& name);
// Writes the first super user (权限 "超级用户", 姓名 = the login name) and returns the login name as
// stored. Throws AppError with the operator's message when the name or password is not acceptable.
QString CreateSuperUser(Db& db, const QString& loginName, const QString& password);

// Passwords match without regard to letter case, as names do: the case-folded text is what is hashed
// and what is checked.
QString HashPassword(const QString& password);
bool VerifyPassword(const QString& hash, const QString& password);
// Whether a stored hash was made with other settings than HashPassword's (an earlier build's): after a
// login it matched, the login stores the password's hash anew (RenewPasswordHash, the login as stored).
bool PasswordNeedsRehash(const QString& hash);
void RenewPasswordHash(Db& db, const QString& name, const QString& oldHash, const QString& newHash);

// A typed password as login compares it: blanks and control characters at either end removed. Logins
// are names, cleaned as the books keep them (CleanName).
QString TrimTypedText(const QString& text);

// config.ini [Other] user in AppDir.
QString RememberedLoginName();
void RememberLoginName(const QString& nameOrEmpty);
