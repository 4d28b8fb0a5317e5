#pragma once
// Saving one customer from the record editor or the new-customer entry, with their checks in the
// order the operator meets them, and the directory's writes to one row: delete, mark, blacklist and
// 附注. Each write is one transaction with its right checked inside; texts are stored trimmed.

#include "customers/CustomerRecords.h"
#include "data/DbError.h"

#include <QString>
#include <optional>

class Db;
struct Session;

namespace customers {

// The fields of the customer forms, for a refusal that sends the focus back to one of them.
enum class CustomerField {
    NetName,
    Name,
    City,
    Address,
    PostCode,
    Email,
    Credit,
    Phone,
    QQ,
    MemberLevel,
    Class,
    Style,
};

class CustomerRefused : public AppError {
public:
    CustomerRefused(CustomerField field, const QString& message) : AppError(message), m_field(field) {}
    CustomerField field() const { return m_field; }

private:
    CustomerField m_field;
};

// Everything the customer forms show of a row.
struct CustomerRecord {
    qint64 serial = 0; // 流水号; 0 for a customer not saved yet
    CustomerDetails details;
    QString style;       // 风格
    QString power;       // 购买力
    QString sensitivity; // 价格敏感度
    QString impression;  // 客户印象
    QString notes;       // 附注
    bool blacklisted = false;
    qint64 points = 0;   // 积分, shown only
};

// The values the appraisal lists offer (free text is accepted as well).
const QStringList& StyleChoices();       // 风格
const QStringList& PowerChoices();       // 购买力
const QStringList& SensitivityChoices(); // 价格敏感度
const QStringList& ImpressionChoices();  // 客户印象

// The customer classes (客户类别目录) in the table's own order.
QStringList CustomerClassNames(Db& db);

std::optional<CustomerRecord> ReadCustomerRecord(Db& db, qint64 serial);
// By 网名, trimmed and without regard to case.
std::optional<CustomerRecord> ReadCustomerRecord(Db& db, const QString& netName);

// The name check: empty "网名不能为空！", over 20 GBK bytes "网名太长，请简写！", held by another row than
// `ownSerial` (0 for a new customer) "网名重复，请重新输入！". The name counts as the books keep names
// (CleanName) and without regard to case. The name the row holds passes, also where an earlier build
// stored it uncleaned beside a row holding its cleaned form.
void CheckCustomerNetName(Db& db, const QString& netName, qint64 ownSerial);
// The check of one other field, as Enter runs it: the byte limit of its column, or for 会员等级 and 类别
// an empty text or one found in its directory ("不存在此会员等级", "不存在此客户类别"), or 风格's 50 bytes
// ("太长，请简写！"). A field without a check passes.
void CheckCustomerFormField(Db& db, CustomerField field, const QString& text);

struct SaveOptions {
    bool writeBlacklist = false; // the editor's check box; the new-customer entry has none
    bool checkStyle = false;     // 风格 at most 50 bytes (the new-customer entry)
};

// Saves a new customer (record.serial 0) or a change, after every check in order: the name, the nine
// byte limits (姓名, 城市, 地址, 邮编, 电子邮件地址, 信誉等级, 电话号码, QQ), the member level, the class,
// and 风格 when asked. Writes the form's columns, 助记码 from 姓名, and 登记时间 (today) for a new row;
// never 积分, the amounts, flag or 会员编号. Needs 编辑客户信息. A rename is not carried into trades,
// visits or redemptions. Returns the row's 流水号. A changed row that is gone meanwhile is refused with
// "提取客户信息失败，操作失败！".
qint64 SaveCustomer(Db& db, const Session& session, const CustomerRecord& record, SaveOptions options);

// Deletes the row only: trades, visits and redemptions keep their rows. Needs 编辑客户信息.
void DeleteCustomer(Db& db, const Session& session, qint64 serial);

// "做标记" / "撤销标记", "打入黑名单" / "撤销黑名单", and the directory's memo. Each needs 编辑客户信息; a
// row that is gone changes nothing.
void SetCustomerMarked(Db& db, const Session& session, qint64 serial, bool marked);
void SetCustomerBlacklisted(Db& db, const Session& session, qint64 serial, bool blacklisted);
void WriteCustomerNotes(Db& db, const Session& session, qint64 serial, const QString& notes);

} // namespace customers
