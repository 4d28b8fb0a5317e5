#pragma once
// The operator a window acts for: the operator's name, rights and clock. Services take it together with
// Db& and read the operator, the rights and today's date only from it; they never look at process
// state for them. Windows take the process's current session (set by the login) when they act.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

class Clock;

struct Session {
    QString operatorName{};       // 用户管理.姓名 of the logged-in operator
    quint32 rights = 0;           // AllRights for a super user, else one bit per right column (common/Rights.h)
    const Clock* clock = nullptr; // nullptr: the process's clock (common/Clock.h), which tests can fix

    const Clock& clockInUse() const;
    QDate today() const;
    QDateTime now() const;
};

// The session of the operator logged in to this program: written by the login, read by the shell and
// by windows to pass it on. Empty (no name, no rights) before a login.
const Session& CurrentSession();
void SetCurrentSession(const Session& session);
