/*
 * Holds a table of named columns and rows in memory, filled either from a query or row by row.
 * FromQuery also gives each column its schema type and converts money and yes/no values
 * accordingly. Column names are matched without regard to case, and reads outside the table give
 * an empty value.
 */
#include "reports/engine/DataSource.h"

#include "data/Money.h"
#include "data/Schema.h"

#include <QSqlField>
#include <QSqlRecord>

namespace report {

DataSource::DataSource(QStringList columns)
    : m_columns(std::move(columns))
{
}

// Reads the query to its end, so it must be executed and not yet stepped: rows already passed are
// not included.
DataSource DataSource::FromQuery(QSqlQuery& query, const QStringList& tables)
{
    const QSqlRecord record = query.record();
    QStringList columns;
    QList<schema::ColType> types;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        columns << field.name();
        schema::ColType type = schema::ColType::Text;
        // The table the driver reports for the field is tried first, then the caller's tables in
        // order. The first one that has a column of this name decides; with none, the column stays
        // Text.
        QStringList candidates = tables;
        if (!field.tableName().isEmpty())
            candidates.prepend(field.tableName());
        for (const QString& tableName : std::as_const(candidates)) {
            if (const schema::Table* table = schema::FindTable(tableName)) {
                if (const schema::Column* column = table->column(field.name())) {
                    type = column->type;
                    break;
                }
            }
        }
        types << type;
    }

    DataSource source(columns);
    source.m_types = types;
    while (query.next()) {
        QVariantList row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = query.value(i);
            switch (types[i]) {
            case schema::ColType::Currency:
                row << QVariant::fromValue(Money::fromDb(v));
                break;
            case schema::ColType::Boolean:
                // NULL stays empty instead of turning into false.
                row << (v.isNull() ? QVariant() : QVariant(v.toLongLong() != 0));
                break;
            default:
                row << v;
            }
        }
        source.m_rows.append(std::move(row));
    }
    return source;
}

int DataSource::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Columns that did not come from a query have no entry in m_types and count as Text.
schema::ColType DataSource::columnType(int column) const
{
    return column >= 0 && column < m_types.size() ? m_types[column] : schema::ColType::Text;
}

void DataSource::addRow(QVariantList values)
{
    // A short row is padded with empty values, and surplus values are cut off.
    values.resize(m_columns.size());
    m_rows.append(std::move(values));
}

void DataSource::addRow(const QVariantMap& values)
{
    // New names become columns before the row is built, so each key has an index. With columns
    // {a}, adding {a: 1, b: 2} appends b, and earlier rows get an empty b below.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (columnIndex(it.key()) < 0)
            m_columns << it.key();
    QVariantList row(m_columns.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row[columnIndex(it.key())] = it.value();
    for (QVariantList& r : m_rows)
        r.resize(m_columns.size());
    m_rows.append(std::move(row));
}

QVariant DataSource::value(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

} // namespace report
