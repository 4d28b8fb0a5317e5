#pragma once
// The model of a list window: rows of a bound query, fetched a page at a time (a list opens with its
// first rows and the true total from COUNT), sorted in SQL by a title click, with per-row colours from
// the window. Identifiers (fields, tables) come from the code, values are always bound.

#include "data/Schema.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>

class Db;

struct ListColumn {
    QString field;  // a column of the query's tables ("商品编号"); shown under its title
    QString title;  // empty: the field's name
    schema::ColType type = schema::ColType::Text;
    int width = 80;
    bool pinyin = false; // a name column: sorted as the operator reads it (collation zh)
};

class SqlListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PageSize = 200;

    // The rows are read from db, which must outlive the model.
    explicit SqlListModel(Db& db, QObject* parent = nullptr);

    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return m_columns; }
    // Fields fetched besides the shown columns (for colours, say).
    void setExtraFields(const QStringList& fields);

    // The rows: the text after SELECT … ("FROM 商品目录 WHERE 类别 = ?"), its values, the field that
    // names a row, and the order used until a title is clicked. Setting a query drops the title sort.
    void setQuery(const QString& fromWhere, const QVariantList& params, const QString& keyField,
                  const QString& defaultOrder = {});
    // Reads again with the same query and sort. When the reading fails the list is left empty (no rows,
    // total 0) and the error passes on to the caller's guard.
    void reload();

    int totalCount() const { return m_total; }
    // A title click: descending when the list is already sorted ascending on that column, else ascending.
    void sortByColumn(int column);
    QString sortText() const { return m_sort; }

    QVariant value(int row, const QString& field) const;
    QVariant key(int row) const;
    // The row of a key, fetching further pages as needed; -1 when the query has no such row.
    int rowOfKey(const QVariant& key);
    // Every row of the list in the order shown (query and title sort), the given fields only, as one
    // forward-only statement: exports read the whole list without fetching it into the model. The
    // fields are identifiers from the code (quote them where they need it).
    QSqlQuery selectAll(const QStringList& fields) const;

    // Per-row roles (Qt::BackgroundRole, Qt::ForegroundRole …) decided by the window from the row.
    std::function<QVariant(const SqlListModel& model, int row, int role)> rowRole;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    // Called by the view outside any handler, so it never throws: a page that cannot be read leaves
    // the rows as they were and the operator is told (once, after the view's call has returned);
    // fetching resumes once the message has been shown.
    void fetchMore(const QModelIndex& parent = {}) override;

private:
    QString orderBy() const;
    QList<QVariantList> readPage(qsizetype offset) const;
    void reportFetchFailure(const QString& message);

    Db& m_db;
    QList<ListColumn> m_columns;
    QStringList m_extra;
    QStringList m_fields; // what is selected: columns, extras, key
    QString m_fromWhere;
    QVariantList m_params;
    QString m_keyField;
    QString m_defaultOrder;
    QString m_sort;
    int m_total = 0;
    QList<QVariantList> m_rows;
    bool m_fetchFailed = false; // a failed page read waits for its message
};

// The two status panels of list windows.
QString RecordCountText(int count);   // "总记录：n条"
QString CurrentRowText(int rowNumber); // "当前第：k条" (1-based; 0 when there is no row)
