#pragma once
// Mail templates as the composer picks them, the record of mails sent (历史邮件), and the queue of the
// mass mail (群发).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Db;
struct Session;

namespace customers {

// The kind codes of the mail windows and their template categories (模板.类别).
struct MailKind {
    QString code;     // "CJTZ"
    QString category; // "成交通知"
};
const QList<MailKind>& MailKinds();
// The category of a kind code; empty for an unknown or empty code.
QString MailKindCategory(const QString& code);

// The names of the templates of a category, in the table's order.
QStringList MailTemplateNames(Db& db, const QString& category);
struct MailTemplateText {
    QString subject; // 标题
    QString body;    // 内容
};
std::optional<MailTemplateText> FindMailTemplate(Db& db, const QString& name);

// The template editor's rows of one category, in the table's order.
struct MailTemplateRow {
    qint64 id = 0;
    QString name;
    QString category;
    QString subject;
    QString body;
    QString note; // 备注
};
QList<MailTemplateRow> MailTemplateRows(Db& db, const QString& category);
inline const QString TemplateNameEmptyText = QStringLiteral("模板名称不能为空！");
inline const QString TemplateNameTakenText = QStringLiteral("模板名称重复，新建失败！");
// A new template named as typed (not trimmed) in the category; the refusal's text when the name is
// empty or held by a template of any category (without regard to case). Needs the template right.
// The new row's id goes to *id.
std::optional<QString> CreateMailTemplate(Db& db, const Session& session, const QString& name,
                                          const QString& category, qint64* id);
void SaveMailTemplate(Db& db, const Session& session, qint64 id, const QString& subject, const QString& body);
void DeleteMailTemplate(Db& db, const Session& session, qint64 id);

struct MailHistoryEntry {
    QString address;  // 目的地址
    QString customer; // 收件人: 客户姓名(客户网名)
    QString subject;
    QString body;
    QString kind;     // 类别: the kind code
};
// One row, stamped with the session's clock.
void AppendMailHistory(Db& db, const Session& session, const MailHistoryEntry& entry);

// The list of the history window: the rows of a tree node or of a search, as a WHERE part with its
// values (no ORDER BY).
struct MailHistoryFilter {
    QString fromWhere; // "FROM 历史邮件 …"
    QVariantList params;
};
enum class MailHistorySearch { All, Recipient, Subject, Address, Content };
MailHistoryFilter MailHistorySearchFilter(MailHistorySearch mode, const QString& text);
// A kind code, or empty for all rows.
MailHistoryFilter MailHistoryKindFilter(const QString& kindCode);
// Needs the history right; deleting a row that is gone already is not an error.
void DeleteMailHistory(Db& db, const Session& session, qint64 id);
// Needs a super user.
void ClearMailHistory(Db& db, const Session& session);

// 群发
struct MailQueueRow {
    qint64 id = 0;
    qint64 number = 0; // 序号
    QString address;
    QString state;
};
inline const QString QueueWaitingText = QStringLiteral("等待发送");
QList<MailQueueRow> MailQueueRows(Db& db);
// A row for an address the caller has checked: 序号 = rows + 1, 状态 "等待发送".
void AddToMailQueue(Db& db, const QString& address);
void DeleteFromMailQueue(Db& db, qint64 id);
void ClearMailQueue(Db& db);
// Replaces the queue by the addresses (trimmed; blank ones left out), numbered 1, 2, 3 …, in one
// transaction.
void RefillMailQueue(Db& db, const QStringList& addresses);
void SetMailQueueState(Db& db, qint64 id, const QString& state);

} // namespace customers
