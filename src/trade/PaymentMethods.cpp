/*
 * Keeps the shipping and payment method lists on top of the shared directory functions, which
 * receive a DirectorySpec and do the work on the names. The code here adds the payment method's
 * bank flag and the guard for methods that 银行帐 rows refer to. Changing and deleting read the
 * stored row through storedMethod, check it and then write, all in one transaction, so that the
 * test still holds when the write happens.
 */
#include "trade/PaymentMethods.h"

#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

struct StoredMethod {
    QString name;
    bool bankAccount = false;
    bool inBankRows = false; // 银行帐 rows name it as their account
};

// Nothing comes back when the id has no row. The callers run this inside their own transaction,
// together with the write that depends on its answer.
std::optional<StoredMethod> storedMethod(Db& db, qint64 id)
{
    QSqlQuery q = db.exec(u"SELECT 汇款方式, 银行帐 FROM 汇款方式 WHERE id = ?"_s, {id});
    if (!q.next())
        return std::nullopt;
    StoredMethod m{q.value(0).toString(), q.value(1).toInt() != 0, false};
    // The ledger matches 帐户 = the method's name, in the column's collation; so does this test.
    m.inBankRows = db.exists(u"SELECT 1 FROM 银行帐 WHERE 帐户 = ?"_s, {m.name});
    return m;
}

} // namespace

const DirectorySpec& ShippingMethodDirectory()
{
    // The values go by position: a text moved to another slot would be shown for the wrong
    // failure.
    static const DirectorySpec spec{u"发货方式"_s,          u"发货方式"_s,
                                    rights::DirectoryEdit, u"发货方式不能为空！"_s,
                                    {},                    u"发货方式重复，添加失败！"_s,
                                    u"发货方式重复，修改失败！"_s, u"发货方式目录为空，操作失败！"_s};
    return spec;
}

const DirectorySpec& PaymentMethodDirectory()
{
    static const DirectorySpec spec{u"汇款方式"_s,          u"汇款方式"_s,
                                    rights::DirectoryEdit, u"汇款方式不能为空！"_s,
                                    {},                    u"汇款方式重复，添加失败！"_s,
                                    u"汇款方式重复，修改失败！"_s, u"汇款方式目录为空，操作失败！"_s};
    return spec;
}

QList<PaymentMethod> PaymentMethodRows(Db& db)
{
    QList<PaymentMethod> rows;
    QSqlQuery q = db.exec(u"SELECT id, 汇款方式, 银行帐 FROM 汇款方式 ORDER BY id"_s);
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt() != 0});
    return rows;
}

qint64 AddPaymentMethod(Db& db, const Session& session, const QString& name, bool bankAccount)
{
    Transaction tx(db);
    const qint64 id = AddDirectoryName(db, session, PaymentMethodDirectory(), name);
    // The directory function takes only the name, so the flag is set afterwards through the new
    // id. The shared transaction keeps a method from being stored without its flag.
    db.exec(u"UPDATE 汇款方式 SET 银行帐 = ? WHERE id = ?"_s, {bankAccount ? 1 : 0, id});
    tx.commit();
    return id;
}

void ChangePaymentMethod(Db& db, const Session& session, qint64 id, const QString& name, bool bankAccount)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    const std::optional<StoredMethod> stored = storedMethod(db, id);
    if (!stored)
        throw AppError(u"该汇款方式已被删除，请刷新后重试！"_s); // deleted at another station meanwhile
    if (stored->inBankRows) {
        // Another case of the same letters still finds the rows; anything else loses them.
        if (!db.exists(u"SELECT 1 FROM 汇款方式 WHERE id = ? AND 汇款方式 = ?"_s, {id, name.trimmed()}))
            throw AppError(MethodInBankRenamed);
        // Only going from flagged to unflagged is refused; setting the flag, or leaving it as it
        // is, passes even with bank rows present.
        if (stored->bankAccount && !bankAccount)
            throw AppError(MethodInBankUnflagged);
    }
    RenameDirectoryName(db, session, PaymentMethodDirectory(), id, name);
    db.exec(u"UPDATE 汇款方式 SET 银行帐 = ? WHERE id = ?"_s, {bankAccount ? 1 : 0, id});
    tx.commit();
}

void DeletePaymentMethod(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    // A method already gone yields no stored row and passes this test; DeleteDirectoryName then
    // deals with the id.
    if (const std::optional<StoredMethod> stored = storedMethod(db, id); stored && stored->inBankRows)
        throw AppError(MethodInBankDeleted);
    DeleteDirectoryName(db, session, PaymentMethodDirectory(), id);
    tx.commit();
}

} // namespace trade
