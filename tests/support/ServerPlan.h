#pragma once

#include "data/Db.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A server's plan of a statement with its values written in (a server cannot prepare EXPLAIN), one
// line of the plan a line.
inline QString explained(Db& db, QString sql, const QVariantList& params)
{
    using namespace Qt::StringLiterals;
    for (const QVariant& value : params)
        sql.replace(sql.indexOf(u'?'), 1, u'\'' + value.toString().replace(u'\'', u"''"_s) + u'\'');
    QStringList lines;
    for (QSqlQuery q = db.exec(u"EXPLAIN "_s + sql); q.next();)
        lines << q.value(0).toString();
    return lines.join(u'\n');
}
