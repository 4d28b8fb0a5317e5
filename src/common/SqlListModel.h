#pragma once
// The model of a list window: rows of a bound query, read a page at a time by key (a list opens with
// its first rows and the true total from COUNT; any other page, the last included, is one query away;
// a list longer than FirstCount rows opens with that many and is counted on in slices while the
// operator already works in it, so a search for a common word does not wait for every match),
// sorted in SQL by a title click, with per-row colours from the window. Identifiers (fields, tables)
// come from the code, values are always bound.

#include "data/Schema.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Db;
class BackgroundCount;

struct ListColumn {
    QString field;  // a column of the query's tables ("商品编号"); shown under its title
    QString title;  // empty: the field's name
    schema::ColType type = schema::ColType::Text;
    int width = 80;
    bool pinyin = false; // a name column: sorted as the operator reads it, by its sort key (data/SortKeys.h)
};

class SqlListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PageSize = 200;
    // The most rows counted before a list shows: beyond it the total is counted on in slices.
    static constexpr int FirstCount = 5000;
    // How long a list's count may take before the list shows without its total (tests set 0).
    static inline int countWaitMs = 80;
    // On a data file, the count before a list shows may take this many steps of SQLite's machine
    // (a few hundred rows): one that walks the list is made after the first page instead.
    static constexpr qint64 QuickCountSteps = 5000;
    // On a server the place of a row in a counted list of at least this many rows is counted on its
    // shorter side, the rows before it or those after it, as a sample of about one in
    // shorterSideSample of the table's rows tells (tests sample every row of a short list).
    static inline int shorterSideFrom = 20000;
    static inline int shorterSideSample = 500;

    // The rows are read from db, which must outlive the model.
    explicit SqlListModel(Db& db, QObject* parent = nullptr);
    ~SqlListModel() override;

    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return m_columns; }
    // A column's own cell colour (a row colour from rowRole takes precedence) and its title's colour.
    void setColumnBackground(int column, const QColor& colour) { m_backgrounds[column] = colour; }
    void setTitleColor(int column, const QColor& colour) { m_titleColors[column] = colour; }
    // Fields fetched besides the shown columns (for colours, say).
    void setExtraFields(const QStringList& fields);

    // The rows: the text after SELECT … ("FROM 商品目录 WHERE 类别 = ?"), its values, the field that
    // names a row (unique: pages are read by it), and the column the rows are in until a title is
    // clicked ("登记时间", "网名_zhkey", optionally followed by " DESC"). Setting a query drops the title
    // sort.
    //
    // `countFromWhere` (with `countParams`) states the same rows for a count, when the list's own
    // statement finds them by walking the list in its order (a common word: a page costs a page of
    // rows, a count every row) and the other statement finds them in bulk (SearchCondition::countSql).
    // Such a list opens with its first page before any count and is counted afterwards with that
    // statement on a connection of its own (data/BackgroundCount.h); on a data file shared over the
    // network, or inside a transaction, at once when it answers within countWaitMs, else on in slices.
    void setQuery(const QString& fromWhere, const QVariantList& params, const QString& keyField,
                  const QString& defaultOrder = {}, const QString& countFromWhere = {},
                  const QVariantList& countParams = {});
    // Reads again with the same query and sort: the true total and the first page. When the reading
    // fails the list is left empty (no rows, total 0) and the error passes on to the caller's guard.
    // On a server the first page comes first and a full page is counted on a connection of its own
    // (data/BackgroundCount.h), cancelled by the next reload or when the list goes; so is a list on a
    // data file opened with its first page.
    void reload();

    // The rows known so far: the true total once counted (totalFinal), else a lower bound that grows
    // to it (totalCounted is emitted then).
    int totalCount() const { return m_total; }
    bool totalFinal() const { return !m_counting; }
    // Counts the rest of the list at once, when it is still being counted.
    void finishCount();
    // Makes the list's true last rows its last rows now, while it is still being counted (Ctrl+End): they
    // are read backward from the list's end in one query and follow the rows counted so far, and the
    // rows between are put before them when the count ends. Rows are numbered as far as they are
    // counted until then.
    void readEnd();
    // A title click: descending when the list is already sorted ascending on that column, else ascending.
    // The first page in the new order is read here when that is quick: within quickPageSteps steps of
    // SQLite's machine and quickPageMs on a data file, quickPageMs of the server's time (a column
    // with an index of its own, or few rows). Otherwise (a column without one over many rows: every
    // row read and sorted), and for a list whose own statement walks it in order (a common word, whose
    // row is placed by counting the rows before it), the list's keys are read in the new order on a
    // connection of their own, while the list keeps its number of rows and shows those not read yet
    // blank (readingFirstPage); its pages are then read by their keys. Clicked again with nothing
    // written meanwhile, the keys read are reversed. Inside a transaction, and on a data file shared
    // over the network, the order is read here, as a count is.
    void sortByColumn(int column);
    static inline qint64 quickPageSteps = 200000;
    static inline int quickPageMs = 25;
    bool readingFirstPage() const { return m_keyed.reading != nullptr; }
    QString sortText() const { return m_sort; }

    // Every row up to the total can be asked for: a row whose page is not read yet is read on the spot
    // (from its nearest read neighbour by key). A page that cannot be read gives invalid values; the
    // operator is told once.
    QVariant value(int row, const QString& field) const;
    QVariant key(int row) const;
    // Shows new values of one row that is already read, without reading the list again (a correction
    // the window made to the row): fields the list is not ordered or paged by only; the row keeps its
    // place until the next reload. False when the row's page is not read.
    bool setCachedValues(int row, const QStringList& fields, const QVariantList& values);
    // The row of a key: its place from one counting query, then only its page is read; -1 when the
    // query has no such row (or it could not be read: the operator is told).
    int rowOfKey(const QVariant& key);
    // The row of a key in a list read again in another order (a title click), without keeping the
    // window waiting: the row when its place is known at once (a page read, or a count that answers
    // within QuickLocateSteps), -1 when the list has no such row, Locating while the rows before it
    // are counted on a connection of its own (and, for a row beyond the rows counted so far, while
    // the list is counted on): keyLocated tells the row then. The next call, a reload or the list's
    // going stops it; so does cancelLocate.
    static constexpr int Locating = -2;
    static constexpr qint64 QuickLocateSteps = 100000;
    int locateKey(const QVariant& key);
    void cancelLocate();
    bool locating() const { return m_locate.key.isValid(); }
    // Every row of the list in the order shown (query and title sort), the given fields only, as one
    // forward-only statement: exports read the whole list without fetching it into the model. The
    // fields are identifiers from the code (quote them where they need it).
    QSqlQuery selectAll(const QStringList& fields) const;

    // Per-row roles (Qt::BackgroundRole, Qt::ForegroundRole …) decided by the window from the row.
    std::function<QVariant(const SqlListModel& model, int row, int role)> rowRole;

    // The cell's index, with an id of its row that keeps the hashes of all the list's indexes apart.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    // The true total: the view's scroll bar and Ctrl+End reach the last row in one step.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Called by the view outside any handler, so it never throws: the rows of a page that cannot be read
    // stay blank and the operator is told (once, after the view's call has returned); the view's
    // painting does not read that page again until a reload or the window's own reading of it.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The counting of a long list has reached its true total (rows were added at its end).
    void totalCounted();
    // The row of the key locateKey was counting for (-1: the list no longer has it).
    void keyLocated(const QVariant& key, int row);

protected:
    bool event(QEvent* e) override;

private:
    // A row's place in the order: its sort value and its key.
    struct Edge {
        QVariant sort;
        QVariant key;
    };
    using Rows = QList<QVariantList>;

    void setOrder(const QString& order);
    QString keyExpr() const;
    int pageRows(int page) const;
    // The rows read by page: all of them, unless the list's end was read before its count ended.
    int headRows() const { return m_total - int(m_tail.size()); }
    const QVariantList* rowAt(int row, bool forView) const;
    // The page's rows, read when missing; nullptr when it cannot be read (the operator is told).
    const Rows* page(int page, bool forView) const;
    Rows readPage(int page) const;
    // Up to limit rows of the list following the edge (forward) or preceding it (backward), after
    // skipping offset rows, in list order; from the list's start or end without an edge. Inclusive
    // takes the edge's own row too.
    Rows readRows(const Edge* edge, bool forward, bool inclusive, qint64 offset, qint64 limit) const;
    // How many rows precede the edge in list order (follow it, with after); with a limit, at most
    // about that many are counted (the answer is then at least the limit).
    qint64 countBefore(const Edge& edge, bool after = false, qint64 limit = -1) const;
    // The same within ms milliseconds on a data file (ms < 0: no limit); nothing when it takes longer.
    std::optional<qint64> countBeforeWithin(const Edge& edge, bool after, qint64 limit, int ms) const;
    // On a server, the share of the list's rows before the edge as a sample of its table has them,
    // with the number of rows sampled; nothing where the list is not one table's rows or the sample
    // finds none.
    struct Share {
        double before = 0;
        qint64 sampled = 0;
    };
    std::optional<Share> sampledShareBefore(const Edge& edge) const;
    // On a server, for a list sorted by a name or by a column that a unique index keeps apart: how
    // many rows precede the edge in list order (follow it, with after), found by reading the list
    // from its start (end) in its order, at most reach rows; nothing when the edge's row is not
    // among them or the list is sorted otherwise.
    std::optional<qint64> walkedCount(const Edge& edge, bool after, qint64 reach) const;
    // The same for a column that a unique index of its own keeps apart: by reading its values.
    std::optional<qint64> walkedValues(const Edge& edge, bool after, qint64 reach) const;
    // The table of a list of one table's rows ("FROM 交易 WHERE …"); empty for any other list.
    QString oneTable() const;
    // One slice of the counting of a long list, now or from the event loop; with all, the rest of it.
    // Counts the rows from the first on, in slices after the first page; wholeTried: the count
    // statement is not tried whole first (it was, or the count runs elsewhere).
    void startCount(const QString& stamp, bool wholeTried);
    void countSlice(bool all);
    void countLater();
    // The first slice after a reload: once a view has drawn the first page, so that the operator
    // sees the rows before the list is counted.
    void countWhenShown();
    // The count a reload left waiting for a view (countWhenShown) begins now, once.
    void countAwaited();
    static constexpr int CountUndrawnAfterMs = 200;
    void countEnded(qint64 total);
    QString countStatement() const;
    QVariantList countParams() const;
    // Counts on a connection of its own (data/BackgroundCount.h); a count failed there goes on in slices.
    void countInBackground();
    void backgroundCounted(qint64 total);
    void dropBackgroundCount();
    Edge edgeOf(const QVariantList& row) const;
    QString where(const QStringList& conditions) const;
    static QString whereIn(const QString& fromWhere, const QStringList& conditions);
    // The row of a key among the rows read (pages and the list's end); nothing when not read.
    std::optional<int> readRowOfKey(const QVariant& key) const;
    // The key's place in list order (its sort value); nothing when the list has no such row.
    std::optional<Edge> edgeOfKey(const QVariant& key) const;
    // One statement that counts the rows before the edge in list order (as countBefore does), with the
    // list's count statement where it has one (a common word's rows are gathered in bulk there).
    std::pair<QString, QVariantList> countBeforeStatement(const Edge& edge) const;
    // Makes the page around the row read (from the row's edge both ways).
    void readPageAround(const Edge& edge, qint64 row);
    // The located row, its page read: the row, or Locating while the list is counted on to reach it.
    int placeLocated(qint64 row);
    void locateCounted(qint64 before);
    void finishLocate();
    void reportFetchFailure(const QString& message) const;
    // Runs work, whose reads may fail: its answer, or nothing when it failed and the failure was
    // reported (reportFetchFailure). Qt calls the model outside any handler: no exception may reach
    // its event loop.
    template <typename Work>
    auto reportingFailure(Work&& work) const -> std::optional<std::invoke_result_t<Work>>;

    Db& m_db;
    QList<ListColumn> m_columns;
    QHash<int, QColor> m_backgrounds;
    QHash<int, QColor> m_titleColors;
    QStringList m_extra;
    QStringList m_fields; // what is selected: columns, extras, key, sort expression
    QString m_fromWhere;
    QVariantList m_params;
    QString m_countFromWhere; // empty: counted with m_fromWhere, before the first page
    QVariantList m_countParams;
    QString m_keyField;
    QString m_sort;       // the title sort as the windows see it: "客户姓名 DESC"
    QString m_orderExpr;  // what the rows are ordered by before the key: a column or a sort-key column
    bool m_descending = false;
    bool m_byName = false; // sorted by a name column's title (ListColumn::pinyin)
    int m_sortIndex = -1; // in m_fields; -1: ordered by the key alone
    bool m_sortNulls = true; // rows without a sort value may be in the list (their run is read)
    // Whether the list's tables held rows without a sort value, by the statement that asked, as the
    // data stood at the stamp.
    struct {
        QString stamp;
        QHash<QString, bool> held;
    } m_nullRuns;
    int m_keyIndex = -1;
    int m_total = 0;
    struct Count {
        QString stamp; // DataChangeStamp when counted
        QString fromWhere;
        QVariantList params;
        int total = 0;
    } m_counted;
    // The counting of a list longer than FirstCount: where it stands in list order and how far a slice
    // reaches, grown or shrunk so that a slice keeps the window answering.
    bool m_counting = false;
    struct Counting {
        Edge edge;
        qint64 counted = 0;
        qint64 slice = FirstCount;
        QString stamp;
        int generation = 0;
        bool wholeTried = false; // the count statement was given its countWaitMs
    } m_count;
    std::unique_ptr<BackgroundCount> m_backgroundCount;
    // A title click's locating of the current row (locateKey).
    struct Locate {
        QVariant key; // invalid: none under way
        Edge edge;
        qint64 row = -1; // counted, waiting for the list's count to reach it
        std::unique_ptr<BackgroundCount> count;
    } m_locate;
    // A title sort's keys in list order, read on a connection of their own, as the data stood at the
    // stamp: the pages are read by them while `on`.
    struct Keyed {
        bool on = false;
        QVariantList keys;
        QString stamp;
        QString fromWhere;
        QVariantList params;
        QString orderExpr;
        bool descending = false;
        std::unique_ptr<BackgroundCount> reading;
    } m_keyed;
    // Reads the keys of the list in its order on a connection of their own, or reverses those read
    // for the other direction: true when the pages are read by them (now, or once read).
    bool readKeyed(const QString& stamp, std::optional<Rows>& first);
    void keyedRead(qint64 total);
    void dropKeyedReading();
    // Waits for the keys being read (a value the window asks for now).
    void finishKeyedReading();
    Rows readKeyedPage(int page) const;
    // The order of the whole list as ORDER BY states it (NULL first in the natural direction).
    QString orderClause() const;
    mutable QHash<int, Rows> m_pages;
    Rows m_tail; // the list's last rows in order, read ahead of its count; they follow the counted rows
    mutable QSet<int> m_failedPages;
    mutable bool m_fetchFailed = false; // a failed page read waits for its message
    mutable bool m_countAwaitsView = false;
    mutable bool m_viewWaited = false; // the view's rows were left blank while a row was located
    // The view draws again the rows it was left without while the row was located.
    void redrawWaitedRows(); // the count begins when a view asks for rows (countWhenShown)
};

// The two status panels of list windows.
QString RecordCountText(int count);   // "总记录：n条"
QString RecordCountText(const SqlListModel& model); // "总记录：≥n条" while the list is still counted

QString CurrentRowText(int rowNumber); // "当前第：k条" (1-based; 0 when there is no row)
