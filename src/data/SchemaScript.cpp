/*
 * Loads a script resource as UTF-8 and cuts it into statements line by line, so two statements
 * sharing a line come out as one entry.
 */
#include "data/SchemaScript.h"

#include "data/DbError.h"

#include <QFile>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

QString ReadSchemaScript(const QString& resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(u"缺少数据文件结构：%1"_s.arg(resource));
    return QString::fromUtf8(f.readAll());
}

QStringList StatementsOf(const QString& script)
{
    QStringList result;
    QString current;
    for (const QString& line : script.split(u'\n')) {
        current += line + u'\n';
        // A trigger's body stays whole: its inner semicolons do not complete it, only the one
        // after END.
        if (sqlite3_complete(current.toUtf8().constData())) {
            if (!current.trimmed().isEmpty())
                result.append(current.trimmed());
            current.clear();
        }
    }
    // A last statement lacking its semicolon still counts; closing comments do not.
    if (!current.trimmed().isEmpty() && !current.trimmed().startsWith(u"--"_s))
        result.append(current.trimmed());
    return result;
}
