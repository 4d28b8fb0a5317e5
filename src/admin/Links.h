#pragma once
// "我的链接": named web addresses the operator keeps and opens in the desktop's browser.

#include <QList>
#include <QString>
#include <QUrl>

class Db;

namespace links {

struct Link {
    qint64 id = 0;     // 流水号: links are listed in the order they were added
    QString name;      // 名称
    QString address;   // 链接
};

QList<Link> LinkRows(Db& db);
qint64 AddLink(Db& db, const QString& name, const QString& address);
void UpdateLink(Db& db, qint64 id, const QString& name, const QString& address);
void DeleteLink(Db& db, qint64 id);

// The address to open: a bare "www.…" is a web address (http); anything else is taken as written, and
// the shell's opener refuses what is not http, https or mailto.
QUrl LinkUrl(const QString& address);

} // namespace links
