#include "data/Dialect.h"

#include "data/LetterCase.h"
#include "data/SortKeys.h"

using namespace Qt::Literals::StringLiterals;

QString Dialect::nameOrder(const QString& column) const
{
    return onServer() ? column + u" COLLATE zh"_s : sortkeys::KeyColumnOf(column);
}

QString Dialect::textKey(const QString& text) const { return lettercase::Folded(text); }

QString Dialect::caseSensitiveEquals(const QString& column) const
{
    return onServer() ? column + u"::text = ?"_s : column + u" = ? COLLATE BINARY"_s;
}

QString Dialect::likeTest(const QString& column, bool caseless) const
{
    if (onServer() && caseless)
        return column + u"::text ILIKE ? ESCAPE '\\'"_s;
    return column + u" LIKE ? ESCAPE '\\'"_s;
}

QString Dialect::pairsTest(const QString& column) const
{
    return pairedText(column) + u" LIKE '%' || "_s + pairedText(u"?"_s) + u" || '%'"_s;
}

QString Dialect::pairedText(const QString& expression)
{
    // lower() on both sides: the server's own case folding, the one citext compares with.
    return u"regexp_replace(lower((%1)::text), '(.)', '\\1\\1', 'g')"_s.arg(expression);
}

QString Dialect::sampledTable(const QString& table, int share)
{
    return u"%1 TABLESAMPLE SYSTEM (%2)"_s.arg(table, QString::number(100.0 / share));
}

QStringList Dialect::beginWrite() const
{
    // The lock's number is the shop's own: any fixed value that no other program on the database uses.
    if (onServer())
        return {u"BEGIN ISOLATION LEVEL READ COMMITTED"_s, u"SELECT pg_advisory_xact_lock(7301)"_s};
    return {u"BEGIN IMMEDIATE"_s};
}

QString Dialect::insertReturningKey(const QString& insert, const QString& keyColumn) const
{
    return onServer() ? insert + u" RETURNING "_s + keyColumn : insert;
}
