#pragma once
// Text messages: the templates of 短信模板, the sender accounts of 短信设置 (passwords in the secret
// store, never in the table), the carrier a number belongs to, and the values one trade gives a
// template's placeholders.

#include "customers/MailTemplates.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;
class SecretStore;
struct Session;

namespace customers {

// The six categories a template may have, in the order the category box lists them.
const QStringList& SmsCategories();

inline constexpr int SmsTextLimit = 120; // GBK bytes
inline const QString SmsCategoryRefusedText = QStringLiteral("请选择正确的类别");
inline const QString SmsTemplateTooLongText = QStringLiteral("字数不能超过120个字符！");

struct SmsTemplateRow {
    qint64 id = 0;
    QString category;
    QString content;
};

// Every template in the table's own order.
QList<SmsTemplateRow> SmsTemplateRows(Db& db);
// The texts of the templates of the given categories (every template when none are given), in the
// table's order.
QStringList SmsTemplateTexts(Db& db, const QStringList& categories);

enum class SmsTemplateField { Category, Content };
struct SmsTemplateRefusal {
    SmsTemplateField field;
    QString message;
};
// The save checks in their order: the category exactly one of the six (no trimming), the text at most
// 120 GBK bytes (it may be empty).
std::optional<SmsTemplateRefusal> CheckSmsTemplate(const QString& category, const QString& content);
// Writes a template (a new one for id 0) after the checks, which throw AppError; returns its id.
qint64 SaveSmsTemplate(Db& db, const Session& session, qint64 id, const QString& category, const QString& content);
void DeleteSmsTemplate(Db& db, const Session& session, qint64 id);

// ---- sender accounts ----

enum class SmsCarrier { None, Unicom, Mobile };
// The carrier of an 11-character number (trimmed) by its first three digits; None for any other text.
SmsCarrier CarrierOf(const QString& number);
// Only an eleven-digit number is sent to.
bool IsMobileNumber(const QString& number);

struct SmsAccount {
    QString number;
    QString password;
    QString areaCode;
};
struct SmsAccounts {
    SmsAccount unicom;
    SmsAccount mobile;
    const SmsAccount& of(SmsCarrier carrier) const { return carrier == SmsCarrier::Mobile ? mobile : unicom; }
};

// The secret store keys of the two passwords.
QString SmsPasswordKey(SmsCarrier carrier);

// The accounts of the first 短信设置 row, passwords from the secret store (a row written by an older
// version still holding one in the table gives that one until the next save); nothing without a row.
std::optional<SmsAccounts> ReadSmsAccounts(Db& db, SecretStore& secrets);

enum class SmsAccountField { UnicomNumber, MobileNumber };
struct SmsAccountRefusal {
    SmsAccountField field;
    QString message;
};
inline const QString SmsAccountNumberRefusedText = QStringLiteral("您的手机号码有误！");
// A number that is not empty must have 11 characters (as typed); the 联通 number is checked first.
std::optional<SmsAccountRefusal> CheckSmsAccounts(const SmsAccounts& accounts);
// Writes the one row (a new one when the table is empty), then, after its commit, the passwords to the
// secret store; an older row's password columns are emptied once the store keeps the passwords beyond
// this run, and keep the passwords as typed when it does not. Needs all rights: the row holds the
// accounts.
void SaveSmsAccounts(Db& db, const Session& session, SecretStore& secrets, const SmsAccounts& accounts);
// Writes only the two passwords, as SaveSmsAccounts does after its commit; the numbers and area codes
// stay. For whoever MayReenterPasswords (customers/SecretStore.h): throws RightDenied otherwise.
void SaveSmsPasswords(Db& db, const Session& session, SecretStore& secrets, const QString& unicom,
                      const QString& mobile);

// The twelve placeholder values of one trade, taken as the mail values are (sources that are missing
// give empty values, without messages); all empty without a trade number.
TemplateValues SmsTradeValues(Db& db, const Session& session, const QString& tradeNo);

} // namespace customers
