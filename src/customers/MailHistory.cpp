/*
 * Works on three tables: 模板 for mail templates, 历史邮件 for sent mails and 群发 for the mass mail
 * queue. Every write opens its own Transaction and takes effect at commit(), so a return before
 * that leaves the table as it was. The session serves two ends: it carries the rights checked
 * before templates are changed or history is deleted, and it is the clock for appended history
 * rows. The filter functions run no query; they return SQL text and values for the caller to use.
 */
#include "customers/MailHistory.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DateText.h"

using namespace Qt::Literals::StringLiterals;

namespace customers {

const QList<MailKind>& MailKinds()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<MailKind> kinds{{u"CJTZ"_s, u"成交通知"_s},
                                       {u"JYTX"_s, u"交易提醒"_s},
                                       {u"FHTZ"_s, u"发货通知"_s},
                                       {u"SKTZ"_s, u"收款通知"_s},
                                       {u"YWHF"_s, u"业务回访"_s}};
    return kinds;
}

QString MailKindCategory(const QString& code)
{
    // The comparison is exact and case-sensitive: "FHTZ" gives 发货通知, "fhtz" gives an empty string.
    for (const MailKind& k : MailKinds()) {
        if (k.code == code)
            return k.category;
    }
    return {};
}

QStringList MailTemplateNames(Db& db, const QString& category)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 名称 FROM 模板 WHERE 类别=? ORDER BY id"_s, {category});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

std::optional<MailTemplateText> FindMailTemplate(Db& db, const QString& name)
{
    // The name as stored: the editor keeps blanks the operator typed, so it is not compared trimmed.
    QSqlQuery q = db.exec(u"SELECT 标题, 内容 FROM 模板 WHERE 名称=? ORDER BY id LIMIT 1"_s, {name});
    // No value means there is no such template; a template whose subject and body are both empty
    // still comes back as a value.
    if (!q.next())
        return std::nullopt;
    return MailTemplateText{q.value(0).toString(), q.value(1).toString()};
}

QList<MailTemplateRow> MailTemplateRows(Db& db, const QString& category)
{
    QList<MailTemplateRow> rows;
    QSqlQuery q = db.exec(u"SELECT id, 名称, 类别, 标题, 内容, 备注 FROM 模板 WHERE 类别=? ORDER BY id"_s, {category});
    while (q.next())
        rows << MailTemplateRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    return rows;
}

std::optional<QString> CreateMailTemplate(Db& db, const Session& session, const QString& name,
                                          const QString& category, qint64* id)
{
    RequireRight(session, rights::EditTemplates);
    // A name made of blanks passes this test, since the name is taken as typed.
    if (name.isEmpty())
        return TemplateNameEmptyText;
    // The name check and the insert share one transaction; the refusal below returns before
    // anything is written.
    Transaction tx(db);
    // 名称 compares without regard to case (COLLATE NOCASE), so "Ab" and "aB" are one name.
    if (db.exists(u"SELECT 1 FROM 模板 WHERE 名称=?"_s, {name}))
        return TemplateNameTakenText;
    const qint64 newId = db.insert(u"模板"_s, u"INSERT INTO 模板 (名称, 类别) VALUES (?, ?)"_s, {name, category});
    tx.commit();
    // Set after the commit, so a refused name leaves the caller's variable untouched. Pass null
    // when the id is not needed.
    if (id)
        *id = newId;
    return std::nullopt;
}

void SaveMailTemplate(Db& db, const Session& session, qint64 id, const QString& subject, const QString& body)
{
    RequireRight(session, rights::EditTemplates);
    Transaction tx(db);
    // Name, category and note stay as they are. An id that matches no row changes nothing and
    // raises no SQL error.
    db.exec(u"UPDATE 模板 SET 标题=?, 内容=? WHERE id=?"_s, {subject, body, id});
    tx.commit();
}

void DeleteMailTemplate(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::EditTemplates);
    Transaction tx(db);
    db.exec(u"DELETE FROM 模板 WHERE id=?"_s, {id});
    tx.commit();
}

void AppendMailHistory(Db& db, const Session& session, const MailHistoryEntry& e)
{
    Transaction tx(db);
    // 类别 takes the kind code, such as "FHTZ", not the category text, because MailHistoryKindFilter
    // compares with the code.
    db.insert(u"历史邮件"_s, u"INSERT INTO 历史邮件 (目的地址, 收件人, 主题, 内容, 时间, 类别) VALUES (?, ?, ?, ?, ?, ?)"_s,
              {e.address, e.customer, e.subject, e.body, DateTimeText(session.now()), e.kind});
    tx.commit();
}

MailHistoryFilter MailHistorySearchFilter(MailHistorySearch mode, const QString& text)
{
    // A column name cannot be bound to a placeholder, so it is picked from these fixed names and
    // put into the SQL text; what the operator typed travels in params alone. A new search mode
    // needs its own case here, or the column stays empty.
    QString column;
    switch (mode) {
    case MailHistorySearch::All:
        return {u"FROM 历史邮件"_s, {}};
    case MailHistorySearch::Recipient:
        column = u"收件人"_s;
        break;
    case MailHistorySearch::Subject:
        column = u"主题"_s;
        break;
    case MailHistorySearch::Address:
        column = u"目的地址"_s;
        break;
    case MailHistorySearch::Content:
        column = u"内容"_s;
        break;
    }
    // The C++ literal '\\' is a single backslash in the SQL, and it has to be the same escape
    // character LikeContains uses. A Subject search for " 发货 " gives WHERE 主题 LIKE ? with the
    // pattern made from "发货".
    return {u"FROM 历史邮件 WHERE %1 LIKE ? ESCAPE '\\'"_s.arg(column), {LikeContains(text.trimmed())}};
}

MailHistoryFilter MailHistoryKindFilter(const QString& kindCode)
{
    if (kindCode.isEmpty())
        return {u"FROM 历史邮件"_s, {}};
    return {u"FROM 历史邮件 WHERE 类别=?"_s, {kindCode}};
}

void DeleteMailHistory(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::MailHistory);
    Transaction tx(db);
    db.exec(u"DELETE FROM 历史邮件 WHERE id=?"_s, {id});
    tx.commit();
}

void ClearMailHistory(Db& db, const Session& session)
{
    RequireRight(session, rights::SuperUser);
    Transaction tx(db);
    db.exec(u"DELETE FROM 历史邮件"_s);
    tx.commit();
}

QList<MailQueueRow> MailQueueRows(Db& db)
{
    QList<MailQueueRow> rows;
    // The id settles equal numbers: when rows 1, 2, 3 lose row 2, AddToMailQueue counts two rows
    // and numbers the next one 3 as well, and the older row still comes first.
    QSqlQuery q = db.exec(u"SELECT id, 序号, 地址, 状态 FROM 群发 ORDER BY 序号, id"_s);
    while (q.next())
        rows << MailQueueRow{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString()};
    return rows;
}

void AddToMailQueue(Db& db, const QString& address)
{
    Transaction tx(db);
    const qint64 count = db.scalar(u"SELECT COUNT(*) FROM 群发"_s).toLongLong();
    db.insert(u"群发"_s, u"INSERT INTO 群发 (序号, 地址, 状态) VALUES (?, ?, ?)"_s, {count + 1, address.trimmed(), QueueWaitingText});
    tx.commit();
}

void DeleteFromMailQueue(Db& db, qint64 id)
{
    Transaction tx(db);
    db.exec(u"DELETE FROM 群发 WHERE id=?"_s, {id});
    tx.commit();
}

void ClearMailQueue(Db& db)
{
    Transaction tx(db);
    db.exec(u"DELETE FROM 群发"_s);
    tx.commit();
}

void RefillMailQueue(Db& db, const QStringList& addresses)
{
    Transaction tx(db);
    db.exec(u"DELETE FROM 群发"_s);
    qint64 number = 0;
    for (const QString& a : addresses) {
        const QString t = a.trimmed();
        // Skipped before the counter moves, so the numbers have no gaps: " a ", "" and "b" become
        // a with 1 and b with 2.
        if (t.isEmpty())
            continue;
        db.insert(u"群发"_s, u"INSERT INTO 群发 (序号, 地址, 状态) VALUES (?, ?, ?)"_s, {++number, t, QueueWaitingText});
    }
    tx.commit();
}

void SetMailQueueState(Db& db, qint64 id, const QString& state)
{
    Transaction tx(db);
    db.exec(u"UPDATE 群发 SET 状态=? WHERE id=?"_s, {state, id});
    tx.commit();
}

} // namespace customers
