#pragma once
// The rows a report prints: an in-memory list of rows of named values, bound to a report under the
// name its bands use (frDBDataSet1 …). Sources are filled on the UI thread, usually from a query.

#include "data/Schema.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace report {

class DataSource {
public:
    DataSource() = default;
    explicit DataSource(QStringList columns);

    // Every row of an executed query, read front to back. Columns are taken by their result names;
    // a column that one of `tables` describes as currency is read as Money, a boolean as bool (the
    // first table that has a column of that name decides).
    static DataSource FromQuery(QSqlQuery& query, const QStringList& tables = {});

    const QStringList& columns() const { return m_columns; }
    // The column of that name (compared without case), or -1.
    int columnIndex(const QString& name) const;
    // How the schema describes the column a query read (Text when no table described it, and for
    // columns of rows added by hand).
    schema::ColType columnType(int column) const;
    qsizetype rowCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // A row in column order; missing values are empty.
    void addRow(QVariantList values);
    // A row by column names; names the source does not have are added as columns.
    void addRow(const QVariantMap& values);

    QVariant value(qsizetype row, int column) const;
    QVariant value(qsizetype row, const QString& column) const { return value(row, columnIndex(column)); }

private:
    QStringList m_columns;
    QList<schema::ColType> m_types; // of the columns a query read
    QList<QVariantList> m_rows;
};

} // namespace report
