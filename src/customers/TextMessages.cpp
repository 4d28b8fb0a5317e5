/*
 * Keeps the text-message templates and the two carrier accounts, and gives the trade values that
 * fill a template. Templates and account numbers live in the database, while passwords belong in
 * the secret store and stay in the table only for older rows when no keyring can hold them. The
 * writing functions check the operator's right first, and those that take a template or account
 * numbers then check these too, whatever the window has checked. Passwords are stored after the
 * account row is committed.
 */
#include "customers/TextMessages.h"

#include "common/Rights.h"
#include "customers/SecretStore.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace customers {

// The list lives as long as the program, so callers may keep the reference.
const QStringList& SmsCategories()
{
    static const QStringList categories{u"成交通知"_s, u"发货通知"_s, u"收款通知"_s,
                                        u"交易提醒"_s, u"好评通知"_s, u"交易回访"_s};
    return categories;
}

QList<SmsTemplateRow> SmsTemplateRows(Db& db)
{
    QList<SmsTemplateRow> rows;
    QSqlQuery q = db.exec(u"SELECT id, COALESCE(类别, ''), COALESCE(内容, '') FROM 短信模板 ORDER BY id"_s);
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// An empty category list means no filter and gives the texts of all templates. Otherwise upper and
// lower case are treated alike, unlike in CheckSmsTemplate(), which wants an exact match.
QStringList SmsTemplateTexts(Db& db, const QStringList& categories)
{
    QStringList texts;
    for (const SmsTemplateRow& row : SmsTemplateRows(db))
        if (categories.isEmpty() || categories.contains(row.category, Qt::CaseInsensitive))
            texts << row.content;
    return texts;
}

// The category is checked first, so a template with both faults is refused for its category.
// Length is counted in GBK bytes: ten Chinese characters count as 20, ten Latin letters as 10. A
// text exactly at the limit passes, and placeholders count as written, not by the values that
// replace them later.
std::optional<SmsTemplateRefusal> CheckSmsTemplate(const QString& category, const QString& content)
{
    if (!SmsCategories().contains(category))
        return SmsTemplateRefusal{SmsTemplateField::Category, SmsCategoryRefusedText};
    if (GbkByteLength(content) > SmsTextLimit)
        return SmsTemplateRefusal{SmsTemplateField::Content, SmsTemplateTooLongText};
    return std::nullopt;
}

qint64 SaveSmsTemplate(Db& db, const Session& session, qint64 id, const QString& category, const QString& content)
{
    RequireRight(session, rights::EditTemplates);
    if (const auto refusal = CheckSmsTemplate(category, content))
        throw AppError(refusal->message);
    Transaction tx(db);
    // A null QString would be bound as SQL NULL; an empty one is stored as an empty text.
    const QString text = content.isNull() ? u""_s : content;
    // Id 0 means a new template, and its new id is returned. An update that touches no row means
    // somebody deleted the template meanwhile; it throws before the commit.
    if (id == 0) {
        id = db.insert(u"短信模板"_s, u"INSERT INTO 短信模板 (类别, 内容) VALUES (?, ?)"_s, {category, text});
    } else if (!db.exec(u"UPDATE 短信模板 SET 类别 = ?, 内容 = ? WHERE id = ?"_s, {category, text, id})
                    .numRowsAffected()) {
        throw AppError(u"该模板已被删除，请重新打开窗口。"_s);
    }
    tx.commit();
    return id;
}

// Deleting an id that no longer exists is no error: the row is gone either way.
void DeleteSmsTemplate(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::EditTemplates);
    Transaction tx(db);
    db.exec(u"DELETE FROM 短信模板 WHERE id = ?"_s, {id});
    tx.commit();
}

// Decides by length and the first three characters alone. An 11-character number starting with 138
// gives Mobile, with 131 Unicom, with 150 None. The rest is not checked for digits;
// IsMobileNumber() does that.
SmsCarrier CarrierOf(const QString& number)
{
    const QString n = number.trimmed();
    if (n.size() != 11)
        return SmsCarrier::None;
    const QStringView prefix = QStringView(n).left(3);
    for (const char16_t* p : {u"130", u"131", u"132", u"133"})
        if (prefix == QStringView(p))
            return SmsCarrier::Unicom;
    for (const char16_t* p : {u"135", u"136", u"137", u"138", u"139"})
        if (prefix == QStringView(p))
            return SmsCarrier::Mobile;
    return SmsCarrier::None;
}

// Compares with '0' to '9' directly, because QChar::isDigit() also accepts the digits of other
// scripts. Nothing is trimmed, so a leading or trailing space fails here although CarrierOf()
// ignores it.
bool IsMobileNumber(const QString& number)
{
    if (number.size() != 11)
        return false;
    for (const QChar c : number)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Every carrier other than Mobile, None included, gets the unicom key.
QString SmsPasswordKey(SmsCarrier carrier)
{
    return carrier == SmsCarrier::Mobile ? u"sms/mobile"_s : u"sms/unicom"_s;
}

// Without a settings row the result is empty, even if the store holds passwords.
std::optional<SmsAccounts> ReadSmsAccounts(Db& db, SecretStore& secrets)
{
    QSqlQuery q = db.exec(u"SELECT COALESCE(联通手机号码, ''), COALESCE(联通密码, ''), COALESCE(联通区域码, ''), "
                          "COALESCE(移动手机号码, ''), COALESCE(移动密码, ''), COALESCE(移动区域码, '') "
                          "FROM 短信设置 ORDER BY id LIMIT 1"_s);
    if (!q.next())
        return std::nullopt;
    SmsAccounts a;
    a.unicom = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    a.mobile = {q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    // The store wins over the table; the row's own password counts only while the store has none
    // for that carrier.
    if (const auto stored = secrets.read(SmsPasswordKey(SmsCarrier::Unicom)))
        a.unicom.password = *stored;
    if (const auto stored = secrets.read(SmsPasswordKey(SmsCarrier::Mobile)))
        a.mobile.password = *stored;
    return a;
}

// Checks the length only. An empty number is allowed, so a shop may use just one carrier.
std::optional<SmsAccountRefusal> CheckSmsAccounts(const SmsAccounts& accounts)
{
    if (!accounts.unicom.number.isEmpty() && accounts.unicom.number.size() != 11)
        return SmsAccountRefusal{SmsAccountField::UnicomNumber, SmsAccountNumberRefusedText};
    if (!accounts.mobile.number.isEmpty() && accounts.mobile.number.size() != 11)
        return SmsAccountRefusal{SmsAccountField::MobileNumber, SmsAccountNumberRefusedText};
    return std::nullopt;
}

namespace {

// The first 短信设置 row and which passwords it still holds (a row written before the keyring).
struct HeldPasswords {
    QVariant id; // null: no row
    bool unicom = false;
    bool mobile = false;
};

// Picks the row by the same order and limit as ReadSmsAccounts(), so both speak of the same one.
HeldPasswords HeldSmsPasswords(Db& db)
{
    HeldPasswords held;
    QSqlQuery row = db.exec(u"SELECT id, COALESCE(联通密码, ''), COALESCE(移动密码, '') FROM 短信设置 ORDER BY id LIMIT 1"_s);
    if (row.next())
        held = {row.value(0), !row.value(1).toString().isEmpty(), !row.value(2).toString().isEmpty()};
    return held;
}

// Outside any transaction. An older row's passwords leave the table once the keyring holds them.
// Without a keyring the store keeps them for this run only: the row then keeps holding them, as typed.
void StoreSmsPasswords(Db& db, SecretStore& secrets, const HeldPasswords& held, const QString& unicom,
                       const QString& mobile)
{
    secrets.write(SmsPasswordKey(SmsCarrier::Unicom), unicom);
    secrets.write(SmsPasswordKey(SmsCarrier::Mobile), mobile);
    if (!held.unicom && !held.mobile)
        return;
    const bool kept = secrets.keptAfterExit();
    const auto text = [](const QString& s) { return s.isNull() ? u""_s : s; };
    Transaction tx(db);
    // A column that was empty stays empty. Without a keyring, a row that held only the unicom
    // password gets the new unicom text and an empty mobile one; with a keyring both are emptied.
    db.exec(u"UPDATE 短信设置 SET 联通密码 = ?, 移动密码 = ? WHERE id = ?"_s,
            {kept || !held.unicom ? u""_s : text(unicom), kept || !held.mobile ? u""_s : text(mobile), held.id});
    tx.commit();
}

} // namespace

void SaveSmsAccounts(Db& db, const Session& session, SecretStore& secrets, const SmsAccounts& accounts)
{
    RequireRight(session, rights::SuperUser);
    if (const auto refusal = CheckSmsAccounts(accounts))
        throw AppError(refusal->message);
    auto text = [](const QString& s) { return s.isNull() ? u""_s : s; };
    const QVariantList values{text(accounts.unicom.number), text(accounts.unicom.areaCode),
                              text(accounts.mobile.number), text(accounts.mobile.areaCode)};
    // Declared outside the block because StoreSmsPasswords() needs it after the transaction has
    // ended.
    HeldPasswords held;
    {
        Transaction tx(db);
        held = HeldSmsPasswords(db);
        // The four values stand in the order of the placeholders, with the id last for the update.
        // A new row gets empty passwords and leaves both flags in "held" false, so
        // StoreSmsPasswords() then writes to the store alone.
        if (!held.id.isNull()) {
            db.exec(u"UPDATE 短信设置 SET 联通手机号码 = ?, 联通区域码 = ?, 移动手机号码 = ?, 移动区域码 = ? WHERE id = ?"_s,
                    values + QVariantList{held.id});
        } else {
            db.insert(u"短信设置"_s, u"INSERT INTO 短信设置 (联通手机号码, 联通密码, 联通区域码, 移动手机号码, 移动密码, 移动区域码) "
                      "VALUES (?, '', ?, ?, '', ?)"_s,
                      values);
        }
        tx.commit();
    }
    // The passwords go to the store after the commit: a keyring may ask the desktop's user and wait,
    // and nothing may hold the shop's write lock meanwhile. A store that fails leaves the rows saved
    // and the passwords where they were.
    StoreSmsPasswords(db, secrets, held, accounts.unicom.password, accounts.mobile.password);
}

// Changes passwords only; numbers and area codes stay as stored. It has its own right check, so an
// operator refused by SaveSmsAccounts() may still be let in here.
void SaveSmsPasswords(Db& db, const Session& session, SecretStore& secrets, const QString& unicom,
                      const QString& mobile)
{
    if (!MayReenterPasswords(session, secrets))
        throw RightDenied();
    StoreSmsPasswords(db, secrets, HeldSmsPasswords(db), unicom, mobile);
}

// Narrows the mail values to the placeholders text messages know. A name without a value gets an
// empty entry, and the messages collected along the way are dropped. An empty trade number gives
// no entries at all.
TemplateValues SmsTradeValues(Db& db, const Session& session, const QString& tradeNo)
{
    TemplateValues values;
    if (tradeNo.isEmpty())
        return values;
    const CollectedValues collected = CollectTemplateValues(db, session, tradeNo);
    for (const QString& name : SmsPlaceholders())
        values.insert(name, collected.values.value(name));
    return values;
}

} // namespace customers
