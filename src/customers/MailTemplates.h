#pragma once
// Placeholders in mail and text-message templates: the names, the values one trade gives them, the
// goods table one of them holds, and the translation of a template text. A placeholder is
// "{." + name + ".}" written exactly; any other text in braces stays as it is.

#include <QHash>
#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace customers {

// Name -> value; a name without a value is replaced by the empty text.
using TemplateValues = QHash<QString, QString>;

// The 36 mail placeholders in the order they are replaced.
const QStringList& MailPlaceholders();
// The text-message placeholders in the order they are replaced: the eleven the text-message window
// fills from its opener, then 实际收款.
const QStringList& SmsPlaceholders();

QString PlaceholderText(const QString& name);

// Each name of the list, in order, replaced by its value. One pass per name: a value is never searched
// again for its own name (a 交易须知 holding "{.交易须知.}" would otherwise grow without end), while a
// value holding a later name's placeholder has it replaced too.
QString ReplacePlaceholders(const QString& text, const QStringList& names, const TemplateValues& values);

// A mail template's subject or body with the mail placeholders replaced; an empty text stays empty.
QString TranslateTemplate(const QString& text, const TemplateValues& values);
QString TranslateSmsTemplate(const QString& text, const TemplateValues& values);

// The messages for a missing source, in the order the sources are read.
inline const QString NoTradeNoText = QStringLiteral("交易编号不能为空，模板翻译失败！");
inline const QString NoOwnerText = QStringLiteral("获取基本信息失败，请进一步完善您的基本信息！");
inline const QString NoTradeText = QStringLiteral("获取交易信息失败！");
inline const QString NoGoodsText = QStringLiteral("获取商品信息失败！");
inline const QString NoCustomerText = QStringLiteral("获取客户信息失败！");

struct CollectedValues {
    TemplateValues values; // every mail placeholder has an entry
    QStringList messages;  // for the window to show, in order; reading goes on after each
};

// The 36 mail values of one trade: the owner's details (基本信息), the trade, its goods lines and its
// customer. A missing source leaves its values empty and adds its message.
CollectedValues CollectTemplateValues(Db& db, const Session& session, const QString& tradeNo);

// One line of the goods table: the seven column texts each cut or padded with blanks to its width in
// GBK bytes (44, 10, 4, 4, 6, 5, 7), then a line feed. A cut never splits a character: a
// two-byte character that would not fit whole is left out and a blank takes its place.
QString FormatGoodsLine(const QString& name, const QString& spec, const QString& unit, const QString& quantity,
                        const QString& price, const QString& discount, const QString& total);
// The lines that start the goods table (rule, header, rule) and the rule that ends it.
QString GoodsTableHead();
QString GoodsRuleLine();

} // namespace customers
