#pragma once
// The lists trades take their payment and shipping methods from: 发货方式 is a directory of names;
// 汇款方式 adds the flag 银行帐, which makes a method one of the bank ledger's accounts. Both keep
// names trimmed, non-empty and unique without regard to case, and both need 基本目录修改 to change.
//
// The bank ledger finds an account's rows by its name (银行帐.帐户), so a payment method that bank rows
// name keeps its name, its flag and its row: renaming, un-flagging or deleting it would make its rows
// vanish from the ledger.

#include "common/DirectoryService.h"

#include <QList>
#include <QString>

class Db;
struct Session;

namespace trade {

const DirectorySpec& ShippingMethodDirectory();
// The name rules and texts of 汇款方式 ("汇款方式不能为空！", …, "汇款方式目录为空，操作失败！").
const DirectorySpec& PaymentMethodDirectory();

inline const QString MethodInBankRenamed = QStringLiteral("该汇款方式已记入银行帐，不能修改名称！");
inline const QString MethodInBankUnflagged = QStringLiteral("该汇款方式已记入银行帐，不能取消银行帐户！");
inline const QString MethodInBankDeleted = QStringLiteral("该汇款方式已记入银行帐，不能删除！");

struct PaymentMethod {
    qint64 id = 0;
    QString name;             // 汇款方式
    bool bankAccount = false; // 银行帐

    bool operator==(const PaymentMethod&) const = default;
};

// The rows in the table's own order.
QList<PaymentMethod> PaymentMethodRows(Db& db);

// Each checks first and writes in one transaction; refusals are AppError with the texts above or the
// directory's, RightDenied without 基本目录修改.
qint64 AddPaymentMethod(Db& db, const Session& session, const QString& name, bool bankAccount);
void ChangePaymentMethod(Db& db, const Session& session, qint64 id, const QString& name, bool bankAccount);
void DeletePaymentMethod(Db& db, const Session& session, qint64 id);

} // namespace trade
