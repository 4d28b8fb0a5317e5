/*
 * Keeps the operator's links in the table 链接, with each change in a transaction of its own, and
 * turns a stored address into a URL to open.
 */
#include "admin/Links.h"

#include "data/Db.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace links {

QList<Link> LinkRows(Db& db)
{
    QList<Link> rows;
    QSqlQuery q = db.exec(u"SELECT 流水号, 名称, 链接 FROM 链接 ORDER BY 流水号"_s);
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

qint64 AddLink(Db& db, const QString& name, const QString& address)
{
    Transaction tx(db);
    const qint64 id = db.insert(u"链接"_s, u"INSERT INTO 链接 (名称, 链接) VALUES (?, ?)"_s, {name, address});
    tx.commit();
    return id;
}

void UpdateLink(Db& db, qint64 id, const QString& name, const QString& address)
{
    Transaction tx(db);
    // Values bind in the order of the question marks, so the id goes last. An id that no longer
    // exists changes no row.
    db.exec(u"UPDATE 链接 SET 名称=?, 链接=? WHERE 流水号=?"_s, {name, address, id});
    tx.commit();
}

void DeleteLink(Db& db, qint64 id)
{
    Transaction tx(db);
    db.exec(u"DELETE FROM 链接 WHERE 流水号=?"_s, {id});
    tx.commit();
}

QUrl LinkUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.startsWith(u"www."_s, Qt::CaseInsensitive))
        return QUrl(u"http://"_s + text, QUrl::TolerantMode);
    return QUrl(text, QUrl::TolerantMode);
}

} // namespace links
