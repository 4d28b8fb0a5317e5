#pragma once
// The supplier directory (供应商目录): its rows, the checks of a typed supplier and its writes. The
// names fill the supplier boxes of the stock-in bill and the purchase orders; everything else that
// names a supplier holds the name as plain text, so renaming or deleting one here changes nothing
// else. Writes need 基本目录修改 (rights::DirectoryEdit), as in every other directory.

#include "common/SqlListModel.h"
#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <optional>

class Db;
struct Session;

namespace stock {

enum class SupplierField { Name, Contact, Phone, Address, Postcode, Email, Fax, Remark };

// A refused supplier: the operator's message and the field to correct.
class SupplierRefused : public AppError {
public:
    SupplierRefused(SupplierField field, const QString& message) : AppError(message), m_field(field) {}
    SupplierField field() const { return m_field; }

private:
    SupplierField m_field;
};

struct Supplier {
    qint64 id = 0;     // 0 for a supplier not saved yet
    QString name;      // 供应商名称
    QString contact;   // 联系人
    QString phone;     // 电话
    QString address;   // 地址
    QString postcode;  // 邮编
    QString email;     // 电子邮件地址
    QString fax;       // 传真
    QString remark;    // 备注
};

// The names in the table's order, for the supplier boxes.
QStringList SupplierNames(Db& db);
std::optional<Supplier> ReadSupplier(Db& db, qint64 id);

// The byte limit of one field (GBK), refused with the field's own message when the text is longer.
// The remark has no limit.
void CheckSupplierField(SupplierField field, const QString& text);
// The name as the books keep names (CleanName): present, within its limit and held by no other row
// than ownId (0 while adding), compared as the books fold their keys. The name the row holds passes,
// also where an earlier build stored it uncleaned beside a row holding its cleaned form.
void CheckSupplierName(Db& db, const QString& name, qint64 ownId);

// Saves a new supplier (id 0) or a change in one transaction, after every check; the name is stored
// as CleanName leaves it, unless it is the name the row holds uncleaned and its cleaned form is another
// row's (the row then keeps it). Returns the row's id.
qint64 SaveSupplier(Db& db, const Session& session, const Supplier& supplier);
// False when the row was gone already.
bool DeleteSupplier(Db& db, const Session& session, qint64 id);

// The list of the directory window.
QList<ListColumn> SupplierColumns();

} // namespace stock
