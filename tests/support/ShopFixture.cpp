/*
 * Puts rows into the shop's tables, makes chosen writes fail, and reports what an operation
 * changed. A test takes a snapshot, runs the operation and calls diff(), which reads the same
 * tables again and has Diff compare the two as cell texts. Column lists, key columns and money
 * types come from the schema, so the snapshot follows it without lists of its own. The SQL helpers
 * work on both the SQLite file and the PostgreSQL server.
 */
#include "ShopFixture.h"

#include "data/Money.h"
#include "data/Schema.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

ShopFixture::ShopFixture(Session s) : session(std::move(s)) {}

void ShopFixture::InsertRow(Db& db, const QString& table, const QVariantHash& values)
{
    // The hash has no fixed order, but names, marks and values are gathered in one pass and so
    // line up. Only the values are bound; table and column names go into the SQL as they are.
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << u"?"_s;
        params << it.value();
    }
    db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s), marks.join(u", "_s)), params);
}

void ShopFixture::stock(const QString& code, qint64 onHand, qint64 reserved, const QString& name)
{
    db().exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES (?, ?, ?, ?)"_s,
              {code, name.isEmpty() ? u"品"_s + code : name, onHand, reserved});
}

namespace {

QString cellText(const schema::Column* c, const QVariant& v)
{
    // Null gets a text of its own, so a change between null and an empty string shows up in a
    // diff.
    if (v.isNull())
        return u"NULL"_s;
    return c && c->type == schema::ColType::Currency ? Money::fromDb(v).toString() : v.toString();
}

} // namespace

QString KeyColumn(const QString& table)
{
    // A table the schema does not know falls back to SQLite's own row number.
    const schema::Table* t = schema::FindTable(table);
    return t ? t->keyColumn() : u"rowid"_s;
}

QString MoneySql(const QString& column)
{
    // Money is stored as a whole number of ten-thousandths. For -5000 the sign is written apart,
    // since 5000 / 10000 is 0 and would lose it; 10000 + 5000 is 15000, whose text from its second
    // character is 5000, giving -0.5000. Adding 10000 keeps leading zeros: 120500 gives 12.0500.
    return u"(CASE WHEN %1 < 0 THEN '-' ELSE '' END || CAST(abs(%1) / 10000 AS TEXT) || '.' || "
           "substr(CAST(10000 + abs(%1) % 10000 AS TEXT), 2))"_s.arg(column);
}

QString Joined(Db& db, const QString& sql, const QString& separator)
{
    QStringList values;
    for (QSqlQuery q = db.exec(sql); q.next();)
        values << q.value(0).toString();
    return values.join(separator);
}

void FailWrites(Db& db, const QString& name, const QString& when, const QString& condition)
{
    if (db.onServer()) {
        // PostgreSQL triggers can only call a function, so one is made under a name derived from
        // the trigger's. StopFailing leaves it in place, and OR REPLACE lets the same name be used
        // again.
        db.exec(u"CREATE OR REPLACE FUNCTION %1_fails() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'injected'; END $$"_s.arg(name));
        db.exec(u"CREATE TRIGGER %1 %2 FOR EACH ROW %3 EXECUTE FUNCTION %1_fails()"_s.arg(
            name, when, condition.isEmpty() ? QString() : u"WHEN ("_s + condition + u')'));
    } else {
        // SQLite takes the body inline and fires for each row without being told; its WHEN needs
        // no parentheses, unlike the server's.
        db.exec(u"CREATE TRIGGER %1 %2 %3 BEGIN SELECT RAISE(ABORT, 'injected'); END"_s.arg(
            name, when, condition.isEmpty() ? QString() : u"WHEN "_s + condition));
    }
}

void StopFailing(Db& db, const QString& name, const QString& table)
{
    // A PostgreSQL trigger's name belongs to its table, so the drop must name both; in SQLite the
    // name alone finds it.
    db.exec(db.onServer() ? u"DROP TRIGGER %1 ON %2"_s.arg(name, table) : u"DROP TRIGGER %1"_s.arg(name));
}

ShopFixture::Snapshot ShopFixture::snapshot(const QStringList& tables)
{
    QStringList names = tables;
    if (names.isEmpty())
        for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main))
            if (t->name != u"数据变更"_s) // the count of changes moves with every write; it is no row of the books
                names << t->name;
    Snapshot s;
    for (const QString& table : names) {
        const schema::Table* t = schema::FindTable(table);
        Q_ASSERT(t);
        // Named by the schema's columns (a server folds the case of Latin names), keyed by the row's
        // autonumber; the sort keys beside the names are the data layer's own and left out.
        QStringList columns;
        // Unquoted, a slash in a column name would be read as a division.
        for (const schema::Column& c : t->columns)
            columns.append(c.name.contains(u'/') ? u'"' + c.name + u'"' : c.name);
        // The key is selected first, so the schema's column i is value i + 1 below.
        QSqlQuery q = db().exec(u"SELECT %1, %2 FROM %3"_s.arg(t->keyColumn(), columns.join(u", "_s), table));
        auto& rows = s[table]; // present even when empty, so diff() sees rows added to it
        while (q.next()) {
            QMap<QString, QString>& row = rows[q.value(0).toLongLong()];
            for (qsizetype i = 0; i < t->columns.size(); ++i)
                row[t->columns[i].name] = cellText(&t->columns[i], q.value(int(i) + 1));
        }
    }
    return s;
}

QStringList ShopFixture::diff(const Snapshot& before)
{
    // Limited to the tables in before; otherwise the rows of a table it left out would all be
    // listed as added.
    return Diff(before, snapshot(before.keys()));
}

QStringList ShopFixture::Diff(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    QStringList tables = before.keys() + after.keys();
    tables.removeDuplicates();
    for (const QString& table : tables) {
        const schema::Table* t = schema::FindTable(table);
        const auto a = before.value(table);
        const auto b = after.value(table);
        // Ids present on both sides appear twice until made unique: {1, 2} and {2, 3} become 1, 2,
        // 3, which read as deleted, compared and added.
        QList<qint64> ids = a.keys() + b.keys();
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (qint64 id : ids) {
            const QString name = u"%1#%2"_s.arg(table).arg(id);
            if (!b.contains(id)) {
                out << name + u" deleted"_s;
            } else if (!a.contains(id)) {
                // The cells an operator sees, in the table's column order: no row identity, no
                // autonumber, no nulls.
                QStringList cells;
                const QMap<QString, QString>& row = b[id];
                if (t) {
                    for (const schema::Column& c : t->columns)
                        if (!c.hidden() && c.type != schema::ColType::AutoNumber && row.contains(c.name)
                            && row[c.name] != u"NULL"_s)
                            cells << c.name + u'=' + row[c.name];
                } else {
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        if (it.value() != u"NULL"_s)
                            cells << it.key() + u'=' + it.value();
                }
                out << u"%1 added: %2"_s.arg(name, cells.join(u", "_s));
            } else {
                for (auto it = a[id].cbegin(); it != a[id].cend(); ++it)
                    if (b[id].value(it.key()) != it.value())
                        out << u"%1 %2: %3 -> %4"_s.arg(name, it.key(), it.value(), b[id].value(it.key()));
            }
        }
    }
    // The order is that of plain text, not of numbers: 库存#10 comes before 库存#2. Sorted() puts
    // expected lines in this same order.
    out.sort();
    return out;
}

QStringList ShopFixture::Sorted(QStringList lines)
{
    lines.sort();
    return lines;
}
