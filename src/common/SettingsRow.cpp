/*
 * Builds one SELECT from schema-checked column names and returns the first row's values; SettingOn
 * reads a single switch the same way.
 */
#include "common/SettingsRow.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

QVariantList ReadSettings(Db& db, const QStringList& columns)
{
    const schema::Table* t = schema::FindTable(u"基本信息");
    QStringList names;
    for (const QString& column : columns) {
        const schema::Column* c = t ? t->column(column) : nullptr;
        // A missing table ends here too, at the first column asked.
        if (!c)
            throw DbError(u"数据库操作失败。"_s, u"no column 基本信息.%1 in the schema"_s.arg(column));
        names << c->name;
    }
    // Sized beforehand with nulls, so without a row SettingOn's constFirst still finds a value,
    // which reads as 0.
    QVariantList values(columns.size());
    if (names.isEmpty())
        return values;
    QSqlQuery q = db.exec(u"SELECT %1 FROM 基本信息 ORDER BY id LIMIT 1"_s.arg(names.join(u", "_s)));
    if (q.next())
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = q.value(int(i));
    return values;
}

bool SettingOn(Db& db, const QString& column) { return ReadSettings(db, {column}).constFirst().toInt() != 0; }
