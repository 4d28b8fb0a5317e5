#pragma once
// The operator accounts as the super user maintains them: the list (never a password or its hash), the
// checks of a typed account in the order the editor shows them, saving and deleting. The shop must
// always keep a super user, so the last one can be neither deleted nor demoted.

#include "data/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace admin {

inline const QString SuperUserRank = QStringLiteral("超级用户");
inline const QString AssignedRank = QStringLiteral("待分配");
// What the editor says when an action would leave rows but no super user.
inline const QString NeedSuperUserText = QStringLiteral("至少要分配一个超级用户，否则将导致无法进入系统！");

struct UserAccount {
    qint64 id = 0;
    QString login; // 用户名
    QString name;  // 姓名
    QString rank;  // 权限
    quint32 rights = 0; // one bit per right column (common/Rights.h), as stored
};

// Every account in the order of the rows.
QList<UserAccount> UserAccounts(Db& db);

// An account as typed in the editor.
struct UserInput {
    QString login;
    QString name;
    QString rank;
    // A new password typed twice; nothing when the password edit was left unchanged (the stored hash
    // stays). A new account always has one.
    std::optional<QString> password;
    QString passwordRepeat;
    quint32 rights = 0;
};

// The field a refusal puts the focus on.
enum class UserField { Login, Password, PasswordRepeat, Name, Rank };

// A refusal of a typed account: the message and the field to correct.
class UserRefused : public AppError {
public:
    UserRefused(const QString& message, UserField field) : AppError(message), m_field(field) {}
    UserField field() const { return m_field; }

private:
    UserField m_field;
};

// The single-field checks the Enter key runs in the editor; nothing when the field is acceptable.
std::optional<QString> CheckUserName(const QString& name);
std::optional<QString> CheckUserLogin(const QString& login); // length only: an empty one passes on Enter
std::optional<QString> CheckUserPassword(const QString& password); // length only
std::optional<QString> CheckUserRank(const QString& rank);

// The checks of "保存" in the order of adding or of changing (they differ in where the password's
// emptiness and the login's length come); the first failure is thrown as UserRefused. Does not look
// at the data (a duplicate login is the save's to find).
void CheckUserInput(const UserInput& input, bool adding);

// Writes a new account (id 0) or changes one; returns its id. Needs AllRights. Checks the input first
// (UserRefused), then, in one transaction: a login already held by another account, without regard to
// case, is refused ("用户名已存在！"), and so is demoting the last super user (NeedSuperUserText).
// The password is stored as its hash only; an unchanged password keeps the stored hash.
qint64 SaveUserAccount(Db& db, const Session& session, qint64 id, const UserInput& input);

// Deletes an account. Needs AllRights. The last super user is refused with NeedSuperUserText; an id
// that no longer exists is not an error.
void DeleteUserAccount(Db& db, const Session& session, qint64 id);

// The close rule of the editor: the message when the table holds rows but no super user.
std::optional<QString> UserTableCloseRefusal(Db& db);

} // namespace admin
