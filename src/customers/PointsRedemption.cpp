/*
 * Checks an amount of points typed as text, then takes it off the customer's balance and records
 * it in the history. CheckRedemption works only on the balance handed to it, so RedeemPoints
 * compares the amount with the stored balance again inside its transaction. The refusal texts are
 * shared constants because IsAmountRefusal recognises a refusal by its text.
 */
#include "customers/PointsRedemption.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace customers {

namespace {

const QString NoPoints = u"当前没有积分，操作失败！"_s;
const QString NothingTyped = u"请输入要兑现的积分！"_s;
const QString NotWhole = u"请正确输入要兑现的积分！"_s;
const QString TooMany = u"要兑现的积分不能大于当前积分，请正确输入要兑现的积分！"_s;

} // namespace

QList<RedemptionRow> RedemptionHistory(Db& db, const QString& netName)
{
    QList<RedemptionRow> rows;
    QSqlQuery q = db.exec(u"SELECT 日期, 积分, 说明 FROM 消费积分 WHERE 客户 = ? ORDER BY id"_s, {netName.trimmed()});
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString()});
    return rows;
}

qint64 CheckRedemption(qint64 currentPoints, const QString& typed)
{
    if (currentPoints == 0)
        throw AppError(NoPoints);
    const QString text = typed.trimmed();
    // Only the exact text "0" counts as nothing typed; "00" passes the digit pattern and is
    // refused below as less than 1.
    if (text.isEmpty() || text == u"0")
        throw AppError(NothingTyped);
    // Digits only: a sign, a fraction or letters are no amount to redeem.
    static const QRegularExpression digits(u"^[0-9]{1,15}$"_s);
    // At most 15 digits keeps the value well inside qint64, so the conversion below cannot
    // overflow.
    if (!digits.match(text).hasMatch())
        throw AppError(NotWhole);
    const qint64 points = text.toLongLong();
    if (points < 1)
        throw AppError(NotWhole);
    // A negative balance passes the zero check above and ends here, since even 1 is more than it.
    if (points > currentPoints)
        throw AppError(TooMany);
    return points;
}

bool IsAmountRefusal(const QString& message) { return message != NoPoints; }

std::optional<qint64> StoredPoints(Db& db, const QString& netName)
{
    const QVariant points = db.scalar(u"SELECT 积分 FROM 客户 WHERE 网名 = ?"_s, {netName.trimmed()});
    if (!points.isValid())
        return std::nullopt;
    return points.toLongLong();
}

qint64 RedeemPoints(Db& db, const Session& session, const QString& netName, qint64 points, const QString& note)
{
    RequireRight(session, rights::EditCustomer);
    if (points < 1)
        throw AppError(NotWhole);
    const QString name = netName.trimmed();
    Transaction tx(db);
    QSqlQuery row = db.exec(u"SELECT 流水号, 网名, 积分 FROM 客户 WHERE 网名 = ?"_s, {name});
    if (!row.next())
        throw AppError(u"提取客户信息失败，操作失败！"_s);
    const qint64 serial = row.value(0).toLongLong();
    const QString stored = row.value(1).toString(); // the history names the customer as the row does
    // The points may have been lowered at another station since the window showed them.
    if (row.value(2).toLongLong() < points)
        throw AppError(TooMany);
    db.exec(u"UPDATE 客户 SET 积分 = 积分 - ? WHERE 流水号 = ? AND 积分 >= ?"_s, {points, serial, points});
    const QString text = note.trimmed();
    // A null QString would be bound as SQL NULL, so an absent note is stored as empty text.
    db.insert(u"消费积分"_s, u"INSERT INTO 消费积分 (客户, 日期, 积分, 说明) VALUES (?, ?, ?, ?)"_s,
              {stored, DateText(session.today()), points, text.isNull() ? u""_s : text});
    // Read before the commit, so the result includes this redemption's own update.
    const qint64 now = db.scalar(u"SELECT 积分 FROM 客户 WHERE 流水号 = ?"_s, {serial}).toLongLong();
    tx.commit();
    return now;
}

} // namespace customers
