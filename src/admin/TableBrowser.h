#pragma once
// The back-end table browser's data side: its 25 entries, the columns it shows and searches (from the
// schema description only, so columns that are not operator data never appear, the password column of
// 用户管理 never at all), a grid model that keeps the operator's edits until they are written as one
// batch, and the free query, which only reads, within limits of rows, size and time.

#include "data/DbError.h"
#include "data/Schema.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class Db;

namespace admin {

struct BrowserEntry {
    QString caption; // the list's text
    QString table;   // the table it opens
    QString order;   // the column it is ordered by; empty: the order of the rows
};

// The entries in list order.
const QList<BrowserEntry>& BrowserEntries();

// The columns the browser shows for a table: the visible ones of the schema description, without the
// password column of 用户管理. Empty for a table the description does not know.
QList<schema::Column> BrowsedColumns(const QString& table);
// The text and memo columns among them, in column order: what the field search offers.
QStringList SearchableColumns(const QString& table);
// 用户管理 is only looked at here: accounts are changed in the users editor, which checks them.
bool BrowsedReadOnly(const QString& table);
// The connection a table lives on: the reference file's tables are browsed in that file.
Db& BrowsedDb(const QString& table);

// "等于" or "包含".
enum class SearchMode { Equal, Contains };

// The rows of one table, with the edits not yet written. Values are typed through the schema
// description: a value the column cannot hold is refused (refused() is emitted, the cell keeps its
// value). New rows, changed cells and deleted rows wait until writePending() writes them in one
// transaction; when that fails everything stays pending and the error passes to the caller.
class TableBrowserModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PageSize = 200;

    explicit TableBrowserModel(QObject* parent = nullptr);

    // Opens a table (throws AppError for a table the browser does not know, DbError when it cannot be
    // read). The pending edits must have been written: they are dropped.
    void openTable(const QString& table, const QString& order = {});
    // Opens the rows of the current table whose column equals or contains the value (bound; the
    // column must be one of SearchableColumns).
    void search(const QString& column, SearchMode mode, const QString& value);
    // A title click: ascending, or descending when already ascending on that column. Reads again, so
    // the pending edits must have been written.
    void sortByColumn(int column);

    QString table() const { return m_table; }
    // The key of a row in the grid (0: a new row not written yet).
    qint64 keyOf(int row) const;
    // The row of a key in the opened rows; the rows up to it are read in one statement when they are
    // not read yet. -1 when the opened rows do not hold it.
    int rowOfKey(qint64 key);
    bool readOnly() const { return BrowsedReadOnly(m_table); }
    // The statement of every shown column of the opened rows (search and title sort included), in the
    // grid's order, for the export; its values are appended to params.
    QString exportSelect(QVariantList* params) const;
    // The rows of the opened query (the rows still to be fetched included), with the pending new and
    // deleted rows counted.
    int totalCount() const;

    // A new empty row at the end; its row number. -1 when the table is read-only.
    int appendRow();
    // Removes a row from the grid; a row of the table is deleted by the next writePending().
    void deleteRow(int row);
    bool hasPending() const;
    // Writes every pending edit in one transaction; needs the current session's AllRights.
    void writePending();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    // Called by the view outside any handler: a page that cannot be read is reported through
    // refused() and the rows stay as they were.
    void fetchMore(const QModelIndex& parent = {}) override;

Q_SIGNALS:
    // A value refused or a page that could not be read: the window tells the operator.
    void refused(const QString& message);

private:
    struct Row {
        qint64 key = 0; // the table's numbering column; 0: a new row not written yet
        QVariantList values;
        QSet<int> changed;
    };

    // Applies a change of what is opened and reads it; when the reading fails the change is undone.
    void reopen(const std::function<void()>& change);
    void reload();
    QString whereText() const;
    QString selectText(const QStringList& fields, QVariantList* params) const;
    QString orderText() const; // what the rows are ordered by: the title sort, then the key
    QList<Row> readPage(qsizetype offset, qsizetype limit = PageSize) const;
    // Reads the next page into the grid; a failure is reported by refused().
    void fetchPage();
    // Puts rows read after the fetched ones into the grid (those already shown are skipped); fewer
    // than asked: the opened rows end there.
    void appendFetched(QList<Row> page, qsizetype asked);
    void dropUntouchedNewRows();
    // The value to store for typed text, or the refusal.
    std::optional<QVariant> typedValue(const schema::Column& column, const QString& text, QString* refusal) const;

    QString m_table;
    QString m_key; // the column that numbers its rows (its autonumber or hidden id), on both backends
    QList<schema::Column> m_columns;
    QString m_searchColumn;
    SearchMode m_searchMode = SearchMode::Equal;
    QString m_searchValue;
    QString m_order;          // column name
    bool m_descending = false;
    bool m_titleSort = false;

    QList<Row> m_rows;        // fetched rows, then the new ones
    int m_dbRows = 0;         // how many of m_rows came from pages (the new ones follow)
    bool m_fetchEnded = true; // the last page was short: nothing more to read
    int m_fetched = 0;        // rows read from the table so far
    int m_writtenDeletes = 0; // rows of the fetched range deleted since the table was opened
    int m_total = 0;          // COUNT of the opened query at opening
    int m_added = 0;          // rows added since the opening (written or not)
    int m_removed = 0;        // rows of the table deleted since the opening (written or not)
    QList<qint64> m_deleted;  // keys waiting to be deleted
    QSet<qint64> m_shown;     // keys in the grid, so that a page never brings one twice
};

// What a free query may cost: beyond these it is stopped and the operator told the result is too big.
struct FreeQueryLimits {
    qint64 maxRows = 100000;
    qint64 maxBytes = qint64(256) << 20; // of the values kept for the grid, roughly
    int timeLimitMs = 15000;             // below a station's wait for the write lock on a server (30 s)
    // One value (a text or blob) the query makes or reads, refused before it is built whole; a grid
    // cell shows a fraction of it anyway. Never more than maxBytes.
    qint64 maxValueBytes = qint64(16) << 20;
};

// A free query stopped by a limit, or one that cannot be run safely on this server: the message says
// which, and is shown as it is.
class FreeQueryRefused : public AppError {
public:
    using AppError::AppError;
};

// The rows of a free query, as read: only looked at.
class FreeQueryResult : public QAbstractTableModel {
public:
    FreeQueryResult(QStringList columns, QList<QVariantList> rows, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// A free query typed by the operator: exactly one SELECT, read within the limits. On a data file it runs
// in a copy of the process (given up at the time limit, while this thread's events go on), on a
// read-only connection of its own that refuses every statement that is not a read and reads the
// password column of 用户管理 as NULL; on a server as the reader role (data/ServerDb.h), which cannot
// read that column at all. Every row is read before it returns, so no read lock outlives the call.
// Throws FreeQueryRefused (a limit, a server not set up for it), or AppError with the database's text
// when the statement is refused or fails.
FreeQueryResult* RunFreeQuery(const QString& mainDataFile, const QString& sql, QObject* parent,
                              const FreeQueryLimits& limits = {});

} // namespace admin
