#pragma once
// Redeeming a customer's points (消费积分): the checks of the amount typed, and the redemption itself,
// which records its 消费积分 row and lowers the customer's 积分 together.

#include <QList>
#include <QString>
#include <optional>

class Db;
struct Session;

namespace customers {

struct RedemptionRow {
    QString date;  // 日期, yyyy-MM-dd
    qint64 points = 0;
    QString note;  // 说明
};

// The customer's redemptions in the order they were made.
QList<RedemptionRow> RedemptionHistory(Db& db, const QString& netName);

// The checks before the question, in order (AppError): no points "当前没有积分，操作失败！"; nothing
// or "0" typed "请输入要兑现的积分！"; anything but a whole number of at least 1
// "请正确输入要兑现的积分！"; more than the points "要兑现的积分不能大于当前积分，请正确输入要兑现的积分！".
// Returns the amount.
qint64 CheckRedemption(qint64 currentPoints, const QString& typed);

// The customer's stored 积分; nothing when the customer is gone.
std::optional<qint64> StoredPoints(Db& db, const QString& netName);

// Whether a refusal of CheckRedemption belongs to the amount field (the focus goes back there).
bool IsAmountRefusal(const QString& message);

// Redeems `points` (checked) for the customer: a 消费积分 row (today, the note trimmed) and 积分 lowered
// by the amount, in one transaction, only while the stored 积分 still covers it (otherwise the
// larger-than refusal, nothing written). A customer that is gone: "提取客户信息失败，操作失败！".
// Needs 编辑客户信息. Returns the customer's new 积分.
qint64 RedeemPoints(Db& db, const Session& session, const QString& netName, qint64 points, const QString& note);

} // namespace customers
