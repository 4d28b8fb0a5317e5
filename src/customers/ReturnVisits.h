#pragma once
// Return visits (回访): the sweep that brings planned visits due and due ones to expiry, the operator's
// closing and cancelling of a visit, the notes written with it, the contact-log entries of a visit by
// mail or otherwise, and the customer's fields the visit list lets the operator correct.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace customers {

// The values of 回访.当前状态.
inline const QString VisitPlanned = QStringLiteral("计划中");
inline const QString VisitDue = QStringLiteral("待回访");
inline const QString VisitExpired = QStringLiteral("已过期");
inline const QString VisitClosed = QStringLiteral("已结束");
inline const QString VisitCancelled = QStringLiteral("已取消");

inline const QString VisitTradeMissingText = QStringLiteral("找不到该回访的交易，操作失败！");
inline const QString VisitCustomerMissingText = QStringLiteral("提取客户信息失败，操作失败！");
inline const QString VisitPhoneMissingText = QStringLiteral("提取客户的手机号码信息失败，操作失败！");
inline const QString VisitAlreadyClosedText = QStringLiteral("该回访已经完成，操作被取消！");
inline const QString VisitAlreadyCancelledText = QStringLiteral("该回访已经取消，操作被取消！");
inline const QString VisitMovedText = QStringLiteral("该回访已被其他操作改变，列表已刷新。");

// The satisfaction the list offers (other text may be typed).
const QStringList& SatisfactionChoices();

struct SweepResult {
    int due = 0;     // made due in this sweep
    int expired = 0; // expired in this sweep
    QStringList unreadable; // 业务编号 of planned visits made due because their end date cannot be read
};
// What the visit list says once about such visits.
QString UnreadableEndDatesText(const QStringList& tradeNos);
// Whole days from the visit's end date to now, cut toward zero; nothing for a date that cannot be read.
std::optional<qint64> DaysSinceEnd(const QString& endDate, const QDateTime& now);
// Brings the visits up to date as of the session's now, in one transaction: every planned visit gets
// its day count and becomes due from 回访起始天 on; every due visit then gets its day count and expires
// after 回访截止天 when 过期取消 is set. Visits in other states are not touched. A planned visit whose
// end date cannot be read becomes due at once (no day count), so that it is seen and handled by hand;
// a due one whose end date cannot be read stays due.
SweepResult SweepReturnVisits(Db& db, const Session& session);

// The outcome of closing or cancelling a visit shown in the list in state `shownState`.
enum class VisitChange { Done, AlreadyClosed, AlreadyCancelled };
// 当前状态 := 已结束 and 回访时间 := today, with the satisfaction and remarks. AlreadyClosed when it is
// closed already; AppError(VisitMovedText) when it is no longer in the state shown.
VisitChange CloseReturnVisit(Db& db, const Session& session, qint64 id, const QString& shownState,
                             const QString& satisfaction, const QString& remarks);
// 当前状态 := 已取消; AlreadyCancelled when it is; AppError(VisitMovedText) as above.
VisitChange CancelReturnVisit(Db& db, const Session& session, qint64 id, const QString& shownState);

// The notes of a visit: satisfaction and remarks (the list), opinion and remarks (the history).
void SaveVisitNotes(Db& db, const Session& session, qint64 id, const QString& satisfaction, const QString& remarks);
void SaveVisitMemos(Db& db, const Session& session, qint64 id, const QString& opinion, const QString& remarks);

struct VisitMail {
    QString subject;   // "来自“" + 所在店铺 + "”的业务回访"
    QString recipient; // the customer's 电子邮件地址; empty when no customer is found
    QString tradeNo;
};
// "邮件回访": writes the notes, appends "发送业务回访邮件" to the trade's contact log and gives what the
// composer is opened with. AppError(VisitTradeMissingText) and nothing written when the trade is gone.
VisitMail StartVisitMail(Db& db, const Session& session, qint64 id, const QString& satisfaction,
                         const QString& remarks);
// "其它回访": appends "其他回访" to the trade's contact log; AppError(VisitTradeMissingText) when gone.
void LogOtherVisit(Db& db, const Session& session, qint64 id);
// "短信回访": the customer's mobile number (empty when the phone text holds none). AppError with
// VisitCustomerMissingText without a customer of that 网名, VisitPhoneMissingText for an empty phone.
QString VisitMobileNumber(Db& db, const QString& netName);

// What the tab "业务情况" shows of a visit's trade, as text; nothing when the trade is gone.
struct VisitTrade {
    QString tradeNo, dealTime, paidTime, goodsTotal, charged, shop, parcelNo, shipping, receiver, payMethods;
};
std::optional<VisitTrade> ReadVisitTrade(Db& db, const QString& tradeNo);

// The visit list's customer panel: one field of the 客户 row named by 网名, written when left. Needs
// 编辑客户信息; the byte limit refuses with the customer windows' message. 网名 is not written here.
void SaveVisitCustomerField(Db& db, const Session& session, const QString& netName, const QString& column,
                            const QString& text);

} // namespace customers
