#include "common/SqlListModel.h"

#include "common/Msg.h"
#include "data/ChangeStamp.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Money.h"
#include "data/BackgroundCount.h"
#include "data/SortKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMutex>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// The query's own condition, so that the page conditions can be added to it: the text after the
// FROM's top-level WHERE (outside brackets and quotes), or empty.
qsizetype topLevelWhere(const QString& fromWhere)
{
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < fromWhere.size(); ++i) {
        const QChar c = fromWhere[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'W' || c == u'w') && i > 0 && fromWhere[i - 1].isSpace()
                   && fromWhere.mid(i, 5).compare(u"WHERE"_s, Qt::CaseInsensitive) == 0
                   && (i + 5 == fromWhere.size() || fromWhere[i + 5].isSpace() || fromWhere[i + 5] == u'(')) {
            return i;
        }
    }
    return -1;
}

} // namespace

SqlListModel::SqlListModel(Db& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

SqlListModel::~SqlListModel() = default;

void SqlListModel::setColumns(const QList<ListColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_pages.clear();
    m_tail.clear();
    m_total = 0;
    endResetModel();
}

void SqlListModel::setExtraFields(const QStringList& fields) { m_extra = fields; }

void SqlListModel::setQuery(const QString& fromWhere, const QVariantList& params, const QString& keyField,
                            const QString& defaultOrder, const QString& countFromWhere,
                            const QVariantList& countParams)
{
    m_fromWhere = fromWhere;
    m_params = params;
    m_countFromWhere = countFromWhere;
    m_countParams = countParams;
    m_keyField = keyField;
    m_sort.clear();
    m_byName = false;
    setOrder(defaultOrder);
    reload();
}

// One column, optionally " ASC" or " DESC"; the key follows in the same direction, so that one index
// (the column's, which SQLite ends with the row id) serves the order both ways.
void SqlListModel::setOrder(const QString& order)
{
    QString expr = order.trimmed();
    m_descending = false;
    if (expr.endsWith(u" DESC"_s, Qt::CaseInsensitive)) {
        m_descending = true;
        expr.chop(5);
    } else if (expr.endsWith(u" ASC"_s, Qt::CaseInsensitive)) {
        expr.chop(4);
    }
    m_orderExpr = expr.trimmed();
    if (m_orderExpr == keyExpr())
        m_orderExpr.clear();
}

QString SqlListModel::keyExpr() const { return m_keyField.isEmpty() ? u"rowid"_s : m_keyField; }

void SqlListModel::reload()
{
    beginResetModel();
    m_fields.clear();
    for (const ListColumn& c : m_columns)
        m_fields.append(c.field);
    for (const QString& f : m_extra)
        if (!m_fields.contains(f))
            m_fields.append(f);
    if (!m_fields.contains(keyExpr()))
        m_fields.append(keyExpr());
    if (!m_orderExpr.isEmpty() && !m_fields.contains(m_orderExpr))
        m_fields.append(m_orderExpr);
    m_keyIndex = int(m_fields.indexOf(keyExpr()));
    m_sortIndex = m_orderExpr.isEmpty() ? -1 : int(m_fields.indexOf(m_orderExpr));
    m_pages.clear();
    m_tail.clear();
    m_failedPages.clear();
    m_total = 0;
    m_fetchFailed = false;
    m_counting = false;
    ++m_count.generation; // a slice still queued for the earlier rows does nothing
    m_countAwaitsView = false;
    dropBackgroundCount();
    cancelLocate();
    dropKeyedReading();
    m_keyed.on = false;
    m_viewWaited = false;
    // Whatever fails below, the reset is finished on an empty list, so no old total makes the view
    // read the failing query again.
    const auto finish = qScopeGuard([this] { endResetModel(); });
    // Counting a long list costs as much as the list is long; when nothing was written since the
    // last count of the same rows (a title click, a refresh that finds no change) it still holds.
    int total = 0;
    bool pageFirst = false;
    std::optional<Rows> first; // read before the count
    QString stamp;
    // A list opened with its first page is counted on a connection of its own where one may read
    // beside this one (Db::readsBeside): on a server every list is, on a data file a search.
    const bool countOnItsOwn = m_db.readsBeside();
    if (!m_fromWhere.isEmpty()) {
        // The rows without a sort value are read as a run of their own, each run a statement of the
        // list's condition: a search gathered from its index gathers its rows again for each. Where
        // the list tables hold no such row (a sort column filled at every write) the run is not asked
        // for: the sort column's index says so at once, where the run would cost a statement planned
        // with the whole search. A FROM that binds values of its own is not asked about. The answer
        // holds until the data may have changed: the next search, or a refresh that finds no change,
        // does not ask again (the stamp is taken first, so a write landing meanwhile asks again).
        stamp = DataChangeStamp(m_db);
        m_sortNulls = true;
        if (!m_orderExpr.isEmpty()) {
            const qsizetype at = topLevelWhere(m_fromWhere);
            const QString from = at >= 0 ? m_fromWhere.left(at) : m_fromWhere;
            if (!from.contains(u'?')) {
                const QString ask = u"SELECT 1 "_s + from.trimmed() + u" WHERE "_s + m_orderExpr + u" IS NULL LIMIT 1"_s;
                if (m_nullRuns.stamp != stamp)
                    m_nullRuns = {stamp, {}};
                const auto known = m_nullRuns.held.constFind(ask);
                m_sortNulls = known != m_nullRuns.held.cend() ? *known : *m_nullRuns.held.insert(ask, m_db.exists(ask));
            }
        }
        if (stamp == m_counted.stamp && m_fromWhere == m_counted.fromWhere && m_params == m_counted.params) {
            total = m_counted.total;
        } else if (!m_countFromWhere.isEmpty() || (m_db.onServer() && countOnItsOwn)) {
            // The first page comes before any count: a page of a common word is a walk of a few
            // hundred rows, its count a walk of them all. A short first page is the whole list. A
            // full one is counted on a connection of its own while the operator works (a count that
            // fails there goes on in slices); where it cannot be, by the count statement when it
            // answers within countWaitMs, else in slices.
            m_counted = {};
            pageFirst = true;
            total = PageSize;
            startCount(stamp, countOnItsOwn);
        } else {
            m_counted = {};
            // Counting every row of a long list costs as much as walking it (a common word tests
            // every trade): a count that does not answer at once gives way, and the list shows with
            // its first FirstCount rows and is counted on.
            std::optional<QVariant> all;
            if (m_db.onServer()) {
                all = m_db.scalarWithin(u"SELECT count(*) "_s + m_fromWhere, m_params, countWaitMs);
            } else if (!(all = m_db.scalarWithinSteps(u"SELECT count(*) "_s + m_fromWhere, m_params, QuickCountSteps))) {
                // A count that an index answers at once (a customer's few trades) still comes first:
                // the first page then stops at the list's last row. One that walks the list gives way
                // at once, the first page is read, and only the rows after it are counted: a word in
                // few of the rows walks most of the list for its first page, which a count of the
                // whole list walked again. A short first page is the whole list.
                m_total = PageSize;
                try {
                    first = readPage(0);
                    if (first->size() < PageSize)
                        all = qint64(first->size());
                    else if (const std::optional<qint64> after = countBeforeWithin(edgeOf(first->last()), true, -1, countWaitMs))
                        all = PageSize + *after;
                } catch (...) {
                    m_total = 0;
                    throw;
                }
                m_total = 0;
            }
            if (all) {
                total = all->toInt();
            } else {
                const QVariantList limit{qint64(FirstCount) + 1};
                total = m_db.scalar(u"SELECT count(*) FROM (SELECT 1 "_s + m_fromWhere + u" LIMIT ?) AS first_rows"_s,
                                    m_params + limit)
                            .toInt();
            }
            if (all || total <= FirstCount) {
                m_counted = {stamp, m_fromWhere, m_params, total};
            } else {
                total = FirstCount;
                startCount(stamp, true);
            }
        }
    }
    if (total > 0) {
        m_total = total;
        try {
            if (!first && !m_sort.isEmpty() && countOnItsOwn && !m_orderExpr.isEmpty() && readKeyed(stamp, first)) {
                if (first)
                    m_pages.insert(0, std::move(*first));
                return;
            }
            if (!first)
                first = readPage(0);
            if (pageFirst && first->size() < PageSize) {
                // A short first page is the whole list.
                m_counting = false;
                m_total = int(first->size());
                m_counted = {m_count.stamp, m_fromWhere, m_params, m_total};
            }
            if (m_total > 0)
                m_pages.insert(0, std::move(*first));
        } catch (...) {
            m_total = 0;
            m_counting = false;
            dropBackgroundCount();
            throw;
        }
    }
    m_keyed.keys = {}; // kept for a second click only
    if (m_counting && pageFirst && countOnItsOwn) {
        countInBackground();
        return;
    }
    if (m_counting)
        countWhenShown();
}

bool SqlListModel::readKeyed(const QString& stamp, std::optional<Rows>& first)
{
    const auto keyed = [&] {
        m_keyed.on = true;
        m_counting = false;
        dropBackgroundCount();
        return true;
    };
    // Clicked again with nothing written meanwhile: the same keys, the other way round (the key
    // follows the sort value's direction and the rows without one come first in the natural one).
    if (!m_keyed.keys.isEmpty() && m_keyed.stamp == stamp && m_keyed.fromWhere == m_fromWhere
        && m_keyed.params == m_params && m_keyed.orderExpr == m_orderExpr) {
        if (m_keyed.descending != m_descending)
            std::reverse(m_keyed.keys.begin(), m_keyed.keys.end());
        m_keyed.descending = m_descending;
        m_total = int(m_keyed.keys.size());
        m_counted = {stamp, m_fromWhere, m_params, m_total};
        return keyed();
    }
    m_keyed.keys = {};
    // A common word's row is placed by counting the rows before it elsewhere, and its page is a walk
    // of the list here: its keys in order tell both, its first page shown meanwhile.
    const bool walked = !m_countFromWhere.isEmpty() && m_countFromWhere != m_fromWhere;
    if (!m_db.withinLimit(quickPageSteps, quickPageMs, [&] { first = readPage(0); }))
        first.reset();
    else if (!walked)
        return false;
    m_keyed.stamp = stamp;
    m_keyed.fromWhere = m_fromWhere;
    m_keyed.params = m_params;
    m_keyed.orderExpr = m_orderExpr;
    m_keyed.descending = m_descending;
    // A common word's rows are gathered in bulk by the count's statement.
    const QString& from = m_countFromWhere.isEmpty() ? m_fromWhere : m_countFromWhere;
    m_keyed.reading = std::make_unique<BackgroundCount>(
        m_db.settings(), u"SELECT "_s + keyExpr() + u' ' + from + u" ORDER BY "_s + orderClause(), countParams(),
        BackgroundCount::Reads::Column);
    connect(m_keyed.reading.get(), &BackgroundCount::finished, this, &SqlListModel::keyedRead);
    return keyed();
}

void SqlListModel::keyedRead(qint64 total)
{
    QVariantList keys = m_keyed.reading->takeValues();
    dropKeyedReading();
    const QVariant placing = m_locate.key;
    if (total < 0) {
        // Not read there (the books were closed meanwhile, say): read here, as without the keys.
        m_keyed = {};
        const QString sort = m_sort;
        m_sort.clear(); // no keys again
        reportingFailure([&] {
            const auto restore = qScopeGuard([&] { m_sort = sort; });
            reload();
            return 0;
        });
        if (placing.isValid())
            Q_EMIT keyLocated(placing, rowOfKey(placing));
        return;
    }
    m_keyed.keys = std::move(keys);
    const int rows = int(m_keyed.keys.size());
    if (rows > m_total) {
        beginInsertRows({}, m_total, rows - 1);
        m_total = rows;
        endInsertRows();
    } else if (rows < m_total) {
        beginRemoveRows({}, rows, m_total - 1);
        m_total = rows;
        endRemoveRows();
    }
    if (m_keyed.stamp == DataChangeStamp(m_db))
        m_counted = {m_keyed.stamp, m_fromWhere, m_params, rows};
    m_viewWaited = false;
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
    Q_EMIT totalCounted();
    if (placing.isValid()) {
        cancelLocate();
        Q_EMIT keyLocated(placing, int(m_keyed.keys.indexOf(placing)));
    }
}

void SqlListModel::dropKeyedReading()
{
    if (!m_keyed.reading)
        return;
    m_keyed.reading->disconnect(this);
    m_keyed.reading->cancel();
    m_keyed.reading.release()->deleteLater();
}

void SqlListModel::finishKeyedReading()
{
    if (!m_keyed.reading)
        return;
    const std::optional<qint64> total = m_keyed.reading->wait();
    keyedRead(total ? *total : -1);
}

SqlListModel::Rows SqlListModel::readKeyedPage(int page) const
{
    const QVariantList keys = m_keyed.keys.mid(qsizetype(page) * PageSize, pageRows(page));
    const QStringList marks(keys.size(), u"?"_s);
    QSqlQuery q = m_db.exec(u"SELECT "_s + m_fields.join(u", "_s) + u' '
                                + where({keyExpr() + u" IN ("_s + marks.join(u", "_s) + u')'}),
                            m_params + keys);
    QHash<QString, QVariantList> read;
    while (q.next()) {
        QVariantList row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.append(q.value(i));
        read.insert(row.value(m_keyIndex).toString(), row);
    }
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(u"数据库操作失败。"_s, q.lastError().text());
    Rows rows;
    rows.reserve(keys.size());
    for (const QVariant& key : keys) {
        if (const auto it = read.constFind(key.toString()); it != read.cend()) {
            rows.append(*it);
        } else {
            // Gone from the list since its keys were read: a blank row until the next reload.
            QVariantList blank(m_fields.size());
            blank[m_keyIndex] = key;
            rows.append(blank);
        }
    }
    return rows;
}

QString SqlListModel::orderClause() const
{
    const QString dir = m_descending ? u" DESC"_s : u" ASC"_s;
    const QString nulls = m_descending ? u" NULLS LAST"_s : u" NULLS FIRST"_s;
    return (m_orderExpr.isEmpty() ? QString() : m_orderExpr + dir + nulls + u", "_s) + keyExpr() + dir;
}

void SqlListModel::countWhenShown()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&QAbstractItemModel::modelReset))) {
        countLater();
        return;
    }
    // A view draws the rows first: its paint asks for them (data), and the count is posted from there,
    // behind the paint. A view that does not draw them soon (its window is not shown) has them counted
    // all the same.
    m_countAwaitsView = true;
    const int generation = m_count.generation;
    QTimer::singleShot(CountUndrawnAfterMs, this, [this, generation] {
        if (generation == m_count.generation)
            countAwaited();
    });
}

void SqlListModel::countAwaited()
{
    if (!m_countAwaitsView)
        return;
    m_countAwaitsView = false;
    countLater();
}

void SqlListModel::startCount(const QString& stamp, bool wholeTried)
{
    m_counting = true;
    m_count.edge = {};
    m_count.counted = 0;
    m_count.slice = FirstCount;
    m_count.stamp = stamp;
    m_count.wholeTried = wholeTried;
}

QString SqlListModel::countStatement() const
{
    return u"SELECT count(*) "_s + (m_countFromWhere.isEmpty() ? m_fromWhere : m_countFromWhere);
}

QVariantList SqlListModel::countParams() const { return m_countFromWhere.isEmpty() ? m_params : m_countParams; }

void SqlListModel::countInBackground()
{
    m_backgroundCount = std::make_unique<BackgroundCount>(m_db.settings(), countStatement(), countParams());
    connect(m_backgroundCount.get(), &BackgroundCount::finished, this, &SqlListModel::backgroundCounted);
}

void SqlListModel::backgroundCounted(qint64 total)
{
    if (!m_counting)
        return;
    // The object that sent this goes once control is back in the event loop.
    dropBackgroundCount();
    if (total < 0)
        countLater();
    else
        countEnded(total);
}

void SqlListModel::dropBackgroundCount()
{
    if (!m_backgroundCount)
        return;
    m_backgroundCount->disconnect(this);
    m_backgroundCount->cancel();
    // Its thread ends as soon as the statement has stopped; nothing here waits for that.
    m_backgroundCount.release()->deleteLater();
}

namespace {

// The next slice of a list's counting, posted at the windows' paint's own low priority, behind a paint
// already asked for: a queued call would go before it.
class CountSliceEvent final : public QEvent {
public:
    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    explicit CountSliceEvent(int ofGeneration) : QEvent(type()), generation(ofGeneration) {}
    const int generation;
};

} // namespace

void SqlListModel::countLater()
{
    QCoreApplication::postEvent(this, new CountSliceEvent(m_count.generation), Qt::LowEventPriority);
}

bool SqlListModel::event(QEvent* e)
{
    if (e->type() != CountSliceEvent::type())
        return QAbstractTableModel::event(e);
    if (static_cast<CountSliceEvent*>(e)->generation == m_count.generation && m_counting)
        countSlice(false);
    return true;
}

void SqlListModel::finishCount()
{
    if (!m_counting)
        return;
    if (m_backgroundCount) {
        const std::optional<qint64> total = m_backgroundCount->wait();
        dropBackgroundCount();
        if (total) {
            countEnded(*total);
            return;
        }
    }
    countSlice(true);
}

void SqlListModel::readEnd()
{
    if (!m_counting || !m_tail.isEmpty())
        return;
    // Where the list is known to go on from: the counting's edge, or the last row shown.
    Edge known = m_count.edge;
    qint64 knownRows = m_count.counted;
    if (knownRows == 0) {
        const QVariantList* last = rowAt(m_total - 1, false);
        if (!last)
            return;
        known = edgeOf(*last);
        knownRows = m_total;
    }
    Rows tail = readRows(nullptr, false, false, 0, PageSize);
    if (tail.isEmpty())
        return;
    // The end reaches back to where the count stands: the total is known without counting on.
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (tail[i].value(m_keyIndex) == known.key) {
            countEnded(knownRows + tail.size() - 1 - i);
            return;
        }
    }
    beginInsertRows({}, m_total, m_total + int(tail.size()) - 1);
    m_tail = std::move(tail);
    m_total += int(m_tail.size());
    endInsertRows();
}

// A slice finds the row `slice` rows on from where the counting stands (the database walks them
// without reading them out); when there is none, the rows left are counted and the list has its total.
// With all, the whole list is counted at once instead: the plain count is the quickest way through.
void SqlListModel::countSlice(bool all)
{
    QElapsedTimer clock;
    clock.start();
    const auto countAll = [this] { return m_db.scalar(countStatement(), countParams()).toLongLong(); };
    qint64 total = -1;
    try {
        if (all) {
            total = countAll();
        } else if (!m_count.wholeTried) {
            // Counted in bulk the whole list often answers at once; when not, it is counted on.
            m_count.wholeTried = true;
            if (const std::optional<QVariant> whole = m_db.scalarWithin(countStatement(), countParams(), countWaitMs)) {
                total = whole->toLongLong();
            } else {
                countLater();
                return;
            }
        } else if (m_count.counted == 0) {
            const Rows found = readRows(nullptr, true, false, m_count.slice - 1, 1);
            if (found.isEmpty())
                total = countAll();
            else
                m_count.edge = edgeOf(found.first());
        } else {
            const Rows found = readRows(&m_count.edge, true, false, m_count.slice - 1, 1);
            if (found.isEmpty())
                total = m_count.counted + countBefore(m_count.edge, true);
            else
                m_count.edge = edgeOf(found.first());
        }
    } catch (const std::exception&) {
        // The list stays as far as it was counted and still says so; a far row or the next reload
        // counts again.
        return;
    }
    if (total < 0) {
        m_count.counted += m_count.slice;
        // A list opened with its first page alone reaches as far as a list counted before it shows.
        const int reach = int(std::min<qint64>(m_count.counted, FirstCount));
        if (m_tail.isEmpty() && reach > m_total) {
            beginInsertRows({}, m_total, reach - 1);
            m_total = reach;
            endInsertRows();
            Q_EMIT totalCounted();
        }
        // Slices of about 30 ms keep the window answering between them.
        const qint64 ms = clock.elapsed();
        if (ms < 15)
            m_count.slice = std::min<qint64>(m_count.slice * 2, 1 << 22);
        else if (ms > 60)
            m_count.slice = std::max<qint64>(m_count.slice / 2, PageSize);
        countLater();
        return;
    }
    countEnded(total);
}

// The rows found on go after the counted ones, before the list's end when that was read ahead, so a
// current row there stays on its row.
void SqlListModel::countEnded(qint64 total)
{
    m_counting = false;
    dropBackgroundCount();
    const int final = int(std::max<qint64>(total, m_total));
    if (m_count.stamp == DataChangeStamp(m_db))
        m_counted = {m_count.stamp, m_fromWhere, m_params, final};
    if (final > m_total) {
        const int head = headRows();
        if (head % PageSize != 0) // a short last page of the counted rows has rows to come
            m_pages.remove(head / PageSize);
        beginInsertRows({}, head, head + final - m_total - 1);
        m_total = final;
        endInsertRows();
    }
    Q_EMIT totalCounted();
    // A row located beyond the rows counted before is there now.
    if (m_locate.key.isValid() && !m_locate.count && m_locate.row >= 0)
        finishLocate();
}

QString SqlListModel::where(const QStringList& conditions) const { return whereIn(m_fromWhere, conditions); }

QString SqlListModel::whereIn(const QString& fromWhere, const QStringList& conditions)
{
    const qsizetype at = topLevelWhere(fromWhere);
    QStringList all;
    QString from = fromWhere;
    if (at >= 0) {
        from = fromWhere.left(at);
        all.append(u'(' + fromWhere.mid(at + 5).trimmed() + u')');
    }
    all += conditions;
    return all.isEmpty() ? from : from.trimmed() + u" WHERE "_s + all.join(u" AND "_s);
}

SqlListModel::Edge SqlListModel::edgeOf(const QVariantList& row) const
{
    return {m_sortIndex >= 0 ? row.value(m_sortIndex) : QVariant(), row.value(m_keyIndex)};
}

// In the order's natural direction NULL sort values come first. Row values compare NULL as unknown, so
// the rows with a NULL sort value and the others are read as two runs, each from its own index range;
// a read that ends one run goes on into the next.
SqlListModel::Rows SqlListModel::readRows(const Edge* edge, bool forward, bool inclusive, qint64 offset,
                                          qint64 limit) const
{
    Rows rows;
    const bool up = forward != m_descending; // ascending in the index
    const QString dir = up ? u" ASC"_s : u" DESC"_s;
    const QString cmp = QString(up ? u'>' : u'<') + (inclusive ? u"="_s : QString());
    const QString key = keyExpr();
    const QString select = u"SELECT "_s + m_fields.join(u", "_s) + u' ';

    // The runs in reading order: 0 = NULL sort values, 1 = the others; without a sort column one run.
    QList<int> runs = m_orderExpr.isEmpty() ? QList<int>{1} : (up ? QList<int>{0, 1} : QList<int>{1, 0});
    if (!m_sortNulls && !(edge && edge->sort.isNull()))
        runs.removeAll(0);
    if (edge && !m_orderExpr.isEmpty())
        runs = runs.mid(runs.indexOf(edge->sort.isNull() ? 0 : 1));
    bool fromEdge = edge != nullptr;
    for (int run : runs) {
        QStringList conditions;
        QVariantList params = m_params;
        QString order;
        if (m_orderExpr.isEmpty()) {
            if (fromEdge) {
                conditions << key + u' ' + cmp + u" ?"_s;
                params << edge->key;
            }
            order = key + dir;
        } else if (run == 0) {
            conditions << m_orderExpr + u" IS NULL"_s;
            if (fromEdge) {
                conditions << key + u' ' + cmp + u" ?"_s;
                params << edge->key;
            }
            order = key + dir;
        } else {
            if (fromEdge) {
                conditions << u"(%1, %2) %3 (?, ?)"_s.arg(m_orderExpr, key, cmp);
                params << edge->sort << edge->key;
            } else {
                conditions << m_orderExpr + u" IS NOT NULL"_s;
            }
            order = m_orderExpr + dir + u", "_s + key + dir;
        }
        fromEdge = false;
        const QString fromWhere = where(conditions);
        QString statement = select + fromWhere + u" ORDER BY "_s + order + u" LIMIT ? OFFSET ?"_s;
        QVariantList values = params + QVariantList{limit, offset};
        if (offset > 0 && m_db.onServer()) {
            // A server reads every row it skips whole, only to pass it by (a far page of a long list
            // is tens of thousands of them). The place of the page's first row is read from the
            // order's own index instead, and the page from that row on.
            const QString place = run == 1 && !m_orderExpr.isEmpty() ? m_orderExpr + u", "_s + key : key;
            const QString first = u"SELECT "_s + place + u' ' + fromWhere + u" ORDER BY "_s + order + u" LIMIT 1 OFFSET ?"_s;
            statement = select + where(conditions + QStringList{u"(%1) %2 (%3)"_s.arg(place, up ? u">="_s : u"<="_s, first)})
                        + u" ORDER BY "_s + order + u" LIMIT ?"_s;
            values = params + params + QVariantList{offset, limit};
        }
        QSqlQuery q = m_db.exec(statement, values);
        qint64 read = 0;
        while (q.next()) {
            QVariantList row;
            row.reserve(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                row.append(q.value(i));
            rows.append(row);
            ++read;
        }
        // A row that fails to be read ends the loop like the last one would: a short page must not
        // pass for the end of the list.
        if (q.lastError().type() != QSqlError::NoError)
            throw DbError(u"数据库操作失败。"_s, q.lastError().text());
        if (read == limit)
            break;
        if (read == 0 && offset > 0 && run != runs.last())
            offset -= m_db.scalar(u"SELECT count(*) "_s + fromWhere, params).toLongLong();
        else
            offset = 0;
        limit -= read;
    }
    if (!forward)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

qint64 SqlListModel::countBefore(const Edge& edge, bool after, qint64 limit) const
{
    return *countBeforeWithin(edge, after, limit, -1);
}

std::optional<qint64> SqlListModel::countBeforeWithin(const Edge& edge, bool after, qint64 limit, int ms) const
{
    // Before in list order is after in the other direction: the same runs, counted.
    const bool up = m_descending != after; // reading backward (forward, for after)
    const QString cmp = up ? u">"_s : u"<"_s;
    const QString key = keyExpr();
    QElapsedTimer clock;
    clock.start();
    // With a limit, counting stops there: the answer is then at least the limit.
    const auto count = [&](const QStringList& conditions, const QVariantList& values) -> std::optional<qint64> {
        const QString sql = limit < 0
            ? u"SELECT count(*) "_s + where(conditions)
            : u"SELECT count(*) FROM (SELECT 1 "_s + where(conditions) + u" LIMIT ?) AS counted"_s;
        const QVariantList params = m_params + values + (limit < 0 ? QVariantList{} : QVariantList{limit});
        if (ms < 0)
            return m_db.scalar(sql, params).toLongLong();
        const qint64 left = ms - clock.elapsed();
        const std::optional<QVariant> counted = left > 0 ? m_db.scalarWithin(sql, params, int(left)) : std::nullopt;
        return counted ? std::optional<qint64>(counted->toLongLong()) : std::nullopt;
    };
    const auto sum = [](std::optional<qint64> a, std::optional<qint64> b) {
        return a && b ? std::optional<qint64>(*a + *b) : std::nullopt;
    };
    if (m_orderExpr.isEmpty())
        return count({key + u' ' + cmp + u" ?"_s}, {edge.key});
    if (edge.sort.isNull()) {
        const std::optional<qint64> nulls = count({m_orderExpr + u" IS NULL"_s, key + u' ' + cmp + u" ?"_s}, {edge.key});
        return up && nulls ? sum(nulls, count({m_orderExpr + u" IS NOT NULL"_s}, {})) : nulls;
    }
    // The rows past the sort value and those sharing it are counted apart, each by the index alone. A
    // row-value comparison is tested anew on every row walked: a data file's planner takes only its
    // first value from the index, and a server reads every row from the table for the second where
    // the index lacks the key (a unique column's: the 150 000 rows before a far row sorted by trade
    // number took 146 ms, against 14 ms on a data file).
    std::optional<qint64> others = count({m_orderExpr + u' ' + cmp + u" ?"_s}, {edge.sort});
    if (others && (limit < 0 || *others < limit))
        others = sum(others, count({m_orderExpr + u" = ?"_s, key + u' ' + cmp + u" ?"_s}, {edge.sort, edge.key}));
    return up || !m_sortNulls || !others ? others : sum(others, count({m_orderExpr + u" IS NULL"_s}, {}));
}

std::optional<SqlListModel::Share> SqlListModel::sampledShareBefore(const Edge& edge) const
{
    // A failed statement would end an operation's transaction on a server.
    if (!m_db.onServer() || m_db.inTransaction() || m_orderExpr.isEmpty() || edge.sort.isNull())
        return std::nullopt;
    // Only a list of one table's rows (a view cannot be sampled), its own condition as it stands.
    const qsizetype at = topLevelWhere(m_fromWhere);
    const QString table = oneTable();
    if (table.isEmpty())
        return std::nullopt;
    // The rows without a sort value come first in ascending order.
    const QString before = u"(%1, %2) %3 (?, ?)"_s.arg(m_orderExpr, keyExpr(), m_descending ? u">"_s : u"<"_s)
        + (m_descending ? QString() : u" OR "_s + m_orderExpr + u" IS NULL"_s);
    const QString condition = at >= 0 ? u" WHERE "_s + m_fromWhere.mid(at + 5).trimmed() : QString();
    try {
        QSqlQuery q = m_db.exec(u"SELECT count(*) FILTER (WHERE "_s + before + u"), count(*) FROM "_s
                                    + Dialect::sampledTable(table, shorterSideSample) + condition,
                                QVariantList{edge.sort, edge.key} + m_params);
        if (!q.next() || q.value(1).toLongLong() == 0)
            return std::nullopt;
        return Share{q.value(0).toDouble() / q.value(1).toDouble(), q.value(1).toLongLong()};
    } catch (const DbError&) {
        return std::nullopt; // counted from the start, as without a sample
    }
}

QString SqlListModel::oneTable() const
{
    const qsizetype at = topLevelWhere(m_fromWhere);
    static const QRegularExpression table(u"^FROM\\s+([^\\s,()]+)$"_s);
    return table.match((at >= 0 ? m_fromWhere.left(at) : m_fromWhere).trimmed()).captured(1);
}

std::optional<qint64> SqlListModel::walkedCount(const Edge& edge, bool after, qint64 reach) const
{
    if (!m_db.onServer() || m_db.inTransaction() || m_orderExpr.isEmpty() || edge.sort.isNull())
        return std::nullopt;
    if (!m_byName)
        return walkedValues(edge, after, reach);
    // The rows with a name, read in list order from the far end towards the edge: their keys come
    // from the name's index (which ends with the key) in its order and are gathered into one array,
    // where the edge's key is looked up. Counting them instead compares each index entry with the
    // edge's name in the Chinese collation, which costs several times as much as reading it (76 000
    // entries took 29 ms, reading 100 000 of them 9 ms). The rows without a name, which come first in
    // ascending order, are counted in the same statement.
    const bool up = m_descending != after; // the rows counted lie above the edge in the index
    const QString dir = up ? u" DESC"_s : u" ASC"_s;
    const QString key = keyExpr();
    const bool nulls = !up && m_sortNulls;
    QString sql = u"SELECT array_position(ARRAY(SELECT "_s + key + u' ' + where({m_orderExpr + u" IS NOT NULL"_s})
        + u" ORDER BY "_s + m_orderExpr + dir + u", "_s + key + dir + u" LIMIT ?), ?)"_s;
    QVariantList params = m_params + QVariantList{reach, edge.key};
    if (nulls) {
        sql += u", (SELECT count(*) "_s + where({m_orderExpr + u" IS NULL"_s}) + u')';
        params += m_params;
    }
    try {
        QSqlQuery q = m_db.exec(sql, params);
        if (!q.next() || q.value(0).isNull())
            return std::nullopt;
        return q.value(0).toLongLong() - 1 + (nulls ? q.value(1).toLongLong() : 0);
    } catch (const DbError&) {
        return std::nullopt; // counted as without the walk
    }
}

std::optional<qint64> SqlListModel::walkedValues(const Edge& edge, bool after, qint64 reach) const
{
    // A column of one table whose values a unique index of its own keeps apart (the trade number):
    // no two rows share a value, so the column's order alone is the list's, which that index serves
    // without the key, and the edge's own value finds its row. The values are read from the index as
    // texts and the edge's is looked up byte for byte; counting them instead compares each entry with
    // the edge's value as the column does (a citext is folded to lower case for each comparison).
    // Whether such an index holds is asked in the same statement; the walk is made only then.
    static const QRegularExpression plainColumn(u"^[^\\s(),.\"]+$"_s);
    const QString table = oneTable();
    if (table.isEmpty() || !plainColumn.match(m_orderExpr).hasMatch())
        return std::nullopt;
    QString column = m_orderExpr; // as the server keeps an unquoted name: ASCII letters in lower case
    for (QChar& c : column)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    const bool up = m_descending != after; // the rows counted lie above the edge in the index
    const QString dir = up ? u" DESC"_s : u" ASC"_s;
    const bool nulls = !up && m_sortNulls;
    // Asked once a run for each column of each server database: a column without such an index costs
    // no statement after that.
    static QMutex askedLock;
    static QHash<QString, bool> asked;
    const QSqlDatabase connection = m_db.database();
    const QString askedKey = QStringList{connection.hostName(), QString::number(connection.port()),
                                        connection.databaseName(), table, column}
                                .join(u'\n');
    {
        const QMutexLocker locker(&askedLock);
        if (!asked.value(askedKey, true))
            return std::nullopt;
    }
    // The walk numbers the values in the index's order and stops at the edge's: it reads only those
    // before it, where gathering every value up to the reach (which carries the sample's margin) and
    // searching the array read up to twice as many and cost more for each (at 200 000 trades, the
    // 50 000th value: 16 ms walked, 24-33 ms gathered). The numbering counts rows (ROWS): numbered by
    // range, it would compare each value with the one before as the column does, folding both.
    QString sql = u"WITH u AS (SELECT EXISTS (SELECT 1 FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                  "AND a.attnum = i.indkey[0] WHERE i.indrelid = to_regclass(?) AND i.indisunique AND i.indisvalid "
                  "AND i.indnkeyatts = 1 AND i.indpred IS NULL AND i.indexprs IS NULL AND a.attname = ?) AS kept) "
                  "SELECT kept, CASE WHEN kept THEN (SELECT walked_row FROM (SELECT (walked_column)::text AS "
                  "walked_value, row_number() OVER (ORDER BY walked_column"_s
        + dir + u" ROWS UNBOUNDED PRECEDING) AS walked_row FROM (SELECT "_s + m_orderExpr + u" AS walked_column "_s
        + where({m_orderExpr + u" IS NOT NULL"_s}) + u" ORDER BY "_s + m_orderExpr + dir
        + u" LIMIT ?) AS walked) AS numbered WHERE walked_value = ?::text LIMIT 1) END"_s;
    QVariantList params = QVariantList{table, column} + m_params + QVariantList{reach, edge.sort.toString()};
    if (nulls) {
        sql += u", (SELECT count(*) "_s + where({m_orderExpr + u" IS NULL"_s}) + u')';
        params += m_params;
    }
    sql += u" FROM u"_s;
    try {
        QSqlQuery q = m_db.exec(sql, params);
        if (!q.next())
            return std::nullopt;
        {
            const QMutexLocker locker(&askedLock);
            asked.insert(askedKey, q.value(0).toBool());
        }
        if (q.value(1).isNull())
            return std::nullopt;
        return q.value(1).toLongLong() - 1 + (nulls ? q.value(2).toLongLong() : 0);
    } catch (const DbError&) {
        return std::nullopt; // counted as without the walk
    }
}

int SqlListModel::pageRows(int page) const { return qMin(PageSize, headRows() - page * PageSize); }

const QVariantList* SqlListModel::rowAt(int row, bool forView) const
{
    if (row < 0 || row >= m_total)
        return nullptr;
    const int head = headRows();
    if (row >= head)
        return &m_tail[row - head];
    const Rows* rows = page(row / PageSize, forView);
    if (!rows || row % PageSize >= rows->size())
        return nullptr;
    return &(*rows)[row % PageSize];
}

// A page is read from the nearest place already known: a neighbouring page read before (by key, no
// offset), or the list's start or end. Only a jump far from every read page (the scroll bar dragged
// into the middle) skips rows by offset, counted from that nearest place.
SqlListModel::Rows SqlListModel::readPage(int page) const
{
    if (m_keyed.on)
        return readKeyedPage(page);
    const qint64 first = qint64(page) * PageSize;
    const qint64 end = first + pageRows(page);
    qint64 best = first;
    int anchor = -1; // -1: the start; -2: the end; else a read page
    // While the list is still counted its end is not known.
    if (!m_counting && m_total - end < best) {
        best = m_total - end;
        anchor = -2;
    }
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const qint64 itFirst = qint64(it.key()) * PageSize;
        const qint64 distance = it.key() < page ? first - (itFirst + it.value().size()) : itFirst - end;
        if (distance >= 0 && distance < best) {
            best = distance;
            anchor = it.key();
        }
    }
    if (anchor == -1)
        return readRows(nullptr, true, false, first, end - first);
    if (anchor == -2)
        return readRows(nullptr, false, false, m_total - end, end - first);
    const Rows& known = m_pages[anchor];
    if (anchor < page) {
        const Edge edge = edgeOf(known.last());
        return readRows(&edge, true, false, best, end - first);
    }
    const Edge edge = edgeOf(known.first());
    return readRows(&edge, false, false, best, end - first);
}

template <typename Work>
auto SqlListModel::reportingFailure(Work&& work) const -> std::optional<std::invoke_result_t<Work>>
{
    try {
        return work();
    } catch (const AppError& e) {
        reportFetchFailure(e.message());
    } catch (const std::exception& e) {
        reportFetchFailure(QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

const SqlListModel::Rows* SqlListModel::page(int page, bool forView) const
{
    if (const auto it = m_pages.constFind(page); it != m_pages.cend())
        return &it.value();
    // The view shows the rows blank until the keys of a title click's order are read (the window's
    // own reads wait for them). While a title click's row is counted elsewhere, a page far from those
    // read would be walked to here: the view's rows there wait as well, until the row is placed.
    if (forView && (m_keyed.reading || (m_locate.count && !m_pages.contains(page - 1) && !m_pages.contains(page + 1)))) {
        m_viewWaited = true;
        return nullptr;
    }
    if (m_keyed.reading)
        const_cast<SqlListModel*>(this)->finishKeyedReading();
    // A page that failed is not read again for the view's painting, which would ask again as soon as
    // the message box closes; the window's own reads (and a reload) try again.
    if (m_fetchFailed || (forView && m_failedPages.contains(page)) || page < 0 || qint64(page) * PageSize >= headRows())
        return nullptr;
    if (const auto rows = reportingFailure([this, page] { return &m_pages.insert(page, readPage(page)).value(); })) {
        m_failedPages.remove(page);
        return *rows;
    }
    m_failedPages.insert(page);
    return nullptr;
}

QSqlQuery SqlListModel::selectAll(const QStringList& fields) const
{
    if (m_fromWhere.isEmpty() || fields.isEmpty())
        return m_db.exec(u"SELECT 1 WHERE 0"_s);
    return m_db.exec(u"SELECT "_s + fields.join(u", "_s) + u' ' + m_fromWhere + u" ORDER BY "_s + orderClause(), m_params);
}

void SqlListModel::sortByColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const ListColumn& c = m_columns[column];
    const bool ascendingNow = m_sort == c.field + u" ASC"_s;
    m_sort = c.field + (ascendingNow ? u" DESC"_s : u" ASC"_s);
    // Names sort as they are read, by the sort key stored beside them.
    setOrder((c.pinyin ? m_db.dialect().nameOrder(c.field) : c.field) + (ascendingNow ? u" DESC"_s : u" ASC"_s));
    m_byName = c.pinyin;
    reload();
}

QVariant SqlListModel::value(int row, const QString& field) const
{
    const qsizetype i = m_fields.indexOf(field);
    const QVariantList* values = i < 0 ? nullptr : rowAt(row, false);
    return values ? values->value(i) : QVariant();
}

QVariant SqlListModel::key(int row) const { return value(row, keyExpr()); }

bool SqlListModel::setCachedValues(int row, const QStringList& fields, const QVariantList& values)
{
    if (row < 0 || row >= m_total)
        return false;
    QVariantList* read = nullptr;
    if (row >= headRows()) {
        read = &m_tail[row - headRows()];
    } else {
        const auto it = m_pages.find(row / PageSize);
        if (it == m_pages.end() || row % PageSize >= it->size())
            return false;
        read = &(*it)[row % PageSize];
    }
    QVariantList& cached = *read;
    for (qsizetype f = 0; f < fields.size() && f < values.size(); ++f) {
        const qsizetype i = m_fields.indexOf(fields[f]);
        // The key and the sort value are where the next page is read from: they stay as read.
        if (i >= 0 && i != m_keyIndex && i != m_sortIndex)
            cached[i] = values[f];
    }
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

std::optional<int> SqlListModel::readRowOfKey(const QVariant& wanted) const
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
        for (qsizetype i = 0; i < it.value().size(); ++i)
            if (it.value()[i].value(m_keyIndex) == wanted)
                return int(qint64(it.key()) * PageSize + i);
    for (qsizetype i = 0; i < m_tail.size(); ++i)
        if (m_tail[i].value(m_keyIndex) == wanted)
            return headRows() + int(i);
    return std::nullopt;
}

std::optional<SqlListModel::Edge> SqlListModel::edgeOfKey(const QVariant& wanted) const
{
    QSqlQuery q = m_db.exec(u"SELECT "_s + (m_orderExpr.isEmpty() ? u"NULL"_s : m_orderExpr) + u' '
                                + where({keyExpr() + u" = ?"_s}),
                            m_params + QVariantList{wanted});
    if (!q.next())
        return std::nullopt;
    return Edge{q.value(0), wanted};
}

void SqlListModel::readPageAround(const Edge& edge, qint64 row)
{
    const int pageNo = int(row / PageSize);
    if (m_pages.contains(pageNo))
        return;
    // The page around the row, read from the row itself both ways.
    const qint64 first = qint64(pageNo) * PageSize;
    Rows rows = readRows(&edge, false, false, 0, row - first);
    rows += readRows(&edge, true, true, 0, first + pageRows(pageNo) - row);
    m_pages.insert(pageNo, rows);
    const QModelIndex left = index(int(first), 0);
    const QModelIndex right = index(int(first + pageRows(pageNo) - 1), columnCount() - 1);
    Q_EMIT dataChanged(left, right);
}

int SqlListModel::rowOfKey(const QVariant& wanted)
{
    if (!wanted.isValid() || m_total == 0)
        return -1;
    // A page already read (the first one, after a reload) answers without a query.
    if (const std::optional<int> read = readRowOfKey(wanted))
        return *read;
    finishKeyedReading();
    if (m_keyed.on) {
        const qsizetype at = m_keyed.keys.indexOf(wanted);
        return at < m_total ? int(at) : -1;
    }
    return reportingFailure([&]() -> int {
        const std::optional<Edge> found = edgeOfKey(wanted);
        if (!found)
            return -1;
        const Edge edge = *found;
        // The operator stands most often among the list's last rows (Ctrl+End, then an action or a
        // refresh there): a row on the last page of a counted list is placed by the few rows after
        // it, not by every row before it. A server walks every index entry it counts, so there a row
        // that a sample places in a long list's later part is placed by all the rows after it; in a
        // list sorted by a name, by reading their keys rather than counting them.
        qint64 row = -1;
        if (!m_counting && m_tail.isEmpty()) {
            const std::optional<Share> share = m_total >= shorterSideFrom ? sampledShareBefore(edge) : std::nullopt;
            const bool fromEnd = share && share->before * 2 > 1;
            // A list sorted by a name, or by a column a unique index keeps apart, is walked instead:
            // a short one over its last page's rows, then
            // whole from its start (two statements at most, where the counts below take up to five);
            // a long one from its shorter side, reaching past the sample's estimate of it by four of
            // the sample's standard errors at most, and a page.
            std::optional<qint64> after;
            std::optional<qint64> before;
            if (m_total < shorterSideFrom) {
                after = walkedCount(edge, true, PageSize);
                if (!after)
                    before = walkedCount(edge, false, m_total);
            } else if (share) {
                const double side = fromEnd ? 1 - share->before : share->before;
                const double margin = 2 / std::sqrt(double(share->sampled));
                const qint64 reach = std::min<qint64>(m_total, qint64(std::ceil((side + margin) * m_total)) + PageSize);
                (fromEnd ? after : before) = walkedCount(edge, fromEnd, reach);
            }
            if (after && *after < m_total)
                row = m_total - 1 - *after;
            else if (before && *before < m_total)
                row = *before;
            if (row < 0) {
                const qint64 counted = countBefore(edge, true, fromEnd ? -1 : PageSize);
                if ((fromEnd || counted < PageSize) && counted < m_total)
                    row = m_total - 1 - counted;
            }
        }
        if (row < 0)
            row = countBefore(edge);
        if (row >= headRows())
            finishCount(); // a row beyond what is counted so far
        if (row >= headRows()) // added since the list was counted (or its end read): the next reload shows it
            return -1;
        readPageAround(edge, row);
        return int(row);
    }).value_or(-1);
}

// After a title click the current row may lie anywhere in the new order. Counting the rows before it
// walks the list up to it: a common word's found rows (the list's own statement tests every trade on
// the way), or a column without an index of its own (every row of the table). That count runs on a
// connection of its own, like a long list's count, while the operator already sees the first page.
int SqlListModel::locateKey(const QVariant& wanted)
{
    cancelLocate();
    if (!wanted.isValid() || m_total == 0)
        return -1;
    if (const std::optional<int> read = readRowOfKey(wanted))
        return *read;
    // A title click's keys being read place the row once read (keyedRead).
    if (m_keyed.reading) {
        m_locate.key = wanted;
        return Locating;
    }
    if (m_keyed.on)
        return rowOfKey(wanted);
    // Counted here where no connection of its own may read beside this one (Db::readsBeside).
    const bool countOnItsOwn = m_db.readsBeside();
    // A list whose own statement finds its rows by walking it in order (a common word) is counted by
    // the statement that gathers them in bulk.
    const bool walked = !m_countFromWhere.isEmpty() && m_countFromWhere != m_fromWhere;
    // A counted list on a server is placed as a refresh places it: by a sample and a walk of its
    // indexes that the server does (the window's thread waits for it, without work of its own).
    if (!countOnItsOwn || (m_db.onServer() && !walked && !m_counting))
        return rowOfKey(wanted);
    if (const std::optional<int> at = reportingFailure([&]() -> int {
        // The row's sort value is read by its key from its table alone: tested against the list's
        // condition, a search gathered from its index gathers every row it finds for the one row.
        // Whether the list holds the row is asked with the count.
        const QString table = oneTable();
        std::optional<Edge> edge;
        if (table.isEmpty()) {
            edge = edgeOfKey(wanted);
        } else if (QSqlQuery q = m_db.exec(u"SELECT "_s + (m_orderExpr.isEmpty() ? u"NULL"_s : m_orderExpr) + u" FROM "_s
                                              + table + u" WHERE "_s + keyExpr() + u" = ?"_s,
                                          {wanted});
                   q.next()) {
            edge = Edge{q.value(0), wanted};
        }
        if (!edge)
            return -1;
        m_locate.key = wanted;
        m_locate.edge = *edge;
        const auto [statement, params] = countBeforeStatement(*edge);
        if (!walked && !m_db.onServer()) {
            // An index answers at once for the rows before the row; a count that walks more gives way.
            if (const std::optional<QVariant> before = m_db.scalarWithinSteps(statement, params, QuickLocateSteps))
                return placeLocated(before->toLongLong() - 1);
        }
        m_locate.count = std::make_unique<BackgroundCount>(m_db.settings(), statement, params);
        connect(m_locate.count.get(), &BackgroundCount::finished, this, &SqlListModel::locateCounted);
        return Locating;
    }))
        return *at;
    cancelLocate();
    return -1;
}

void SqlListModel::cancelLocate()
{
    if (m_locate.count) {
        m_locate.count->disconnect(this);
        m_locate.count->cancel();
        // Its thread ends as soon as the statement has stopped; nothing here waits for that.
        m_locate.count.release()->deleteLater();
    }
    m_locate.key = QVariant();
    m_locate.edge = {};
    m_locate.row = -1;
}

std::pair<QString, QVariantList> SqlListModel::countBeforeStatement(const Edge& edge) const
{
    const QString& fromWhere = m_countFromWhere.isEmpty() ? m_fromWhere : m_countFromWhere;
    const QVariantList& base = m_countFromWhere.isEmpty() ? m_params : m_countParams;
    // The same runs as countBefore counts, each by the index alone, summed in one statement.
    const bool up = m_descending;
    const QString cmp = up ? u">"_s : u"<"_s;
    const QString key = keyExpr();
    QStringList counts;
    QVariantList params;
    const auto count = [&](const QStringList& conditions, const QVariantList& values) {
        counts << u"(SELECT count(*) "_s + whereIn(fromWhere, conditions) + u')';
        params += base + values;
    };
    if (m_orderExpr.isEmpty()) {
        count({key + u' ' + cmp + u" ?"_s}, {edge.key});
    } else if (edge.sort.isNull()) {
        count({m_orderExpr + u" IS NULL"_s, key + u' ' + cmp + u" ?"_s}, {edge.key});
        if (up)
            count({m_orderExpr + u" IS NOT NULL"_s}, {});
    } else {
        count({m_orderExpr + u' ' + cmp + u" ?"_s}, {edge.sort});
        count({m_orderExpr + u" = ?"_s, key + u' ' + cmp + u" ?"_s}, {edge.sort, edge.key});
        if (!up && m_sortNulls)
            count({m_orderExpr + u" IS NULL"_s}, {});
    }
    // One more than the rows before it when the list holds the row; 0 when not.
    const QVariantList asked = base + QVariantList{edge.key};
    return {u"SELECT CASE WHEN EXISTS (SELECT 1 "_s + whereIn(fromWhere, {key + u" = ?"_s}) + u") THEN 1 + "_s
                + counts.join(u" + "_s) + u" ELSE 0 END"_s,
            asked + params};
}

int SqlListModel::placeLocated(qint64 row)
{
    if (row < 0) { // the list does not hold the row
        cancelLocate();
        return -1;
    }
    m_locate.row = row;
    if (row >= headRows() && m_counting)
        return Locating; // placed once the list's count reaches it (countEnded)
    const Edge edge = m_locate.edge;
    cancelLocate();
    if (row >= headRows()) // added since the list was counted: the next reload shows it
        return -1;
    readPageAround(edge, row);
    return int(row);
}

void SqlListModel::locateCounted(qint64 before)
{
    // The object that sent this goes once control is back in the event loop.
    m_locate.count->disconnect(this);
    m_locate.count.release()->deleteLater();
    const QVariant key = m_locate.key;
    // A count that failed on its own connection (the books closed meanwhile, say) is made here.
    const int row = reportingFailure([&] {
        if (before > 0)
            return placeLocated(before - 1);
        if (before < 0) // not counted there: counted here
            return placeLocated(edgeOfKey(key) ? countBefore(m_locate.edge) : -1);
        return -1;
    }).value_or(-1);
    if (row == Locating)
        return;
    cancelLocate();
    redrawWaitedRows();
    Q_EMIT keyLocated(key, row);
}

void SqlListModel::redrawWaitedRows()
{
    if (std::exchange(m_viewWaited, false) && m_total > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_total - 1, columnCount() - 1));
}

void SqlListModel::finishLocate()
{
    const QVariant key = m_locate.key;
    const int row = reportingFailure([this] { return placeLocated(m_locate.row); }).value_or(-1);
    cancelLocate();
    redrawWaitedRows();
    Q_EMIT keyLocated(key, row);
}

QModelIndex SqlListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    // Qt hashes an index as (row << 4) + column + its id. Lists have more than 16 columns: without an
    // id, the cells of neighbouring rows share hash values and pile up in one run of a hash table. The
    // model keeps its persistent indexes in one (a screen reader's view of the grid holds one for each
    // cell it has looked at), and a few thousand of them took seconds to make and tens of seconds to
    // drop when the window closed. An id that scatters the rows keeps every cell's hash its own.
    return createIndex(row, column, quintptr(quint64(row) * 0x9E3779B97F4A7C15ULL));
}

int SqlListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_total; }

int SqlListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant SqlListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_total)
        return {};
    if (m_countAwaitsView)
        const_cast<SqlListModel*>(this)->countAwaited();
    const ListColumn& c = m_columns[index.column()];
    if (role == Qt::TextAlignmentRole
        && (c.type == schema::ColType::Currency || c.type == schema::ColType::Integer))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    const QVariantList* values = rowAt(index.row(), true);
    if (!values)
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant v = values->value(index.column());
        switch (c.type) {
        case schema::ColType::Currency: return v.isNull() ? QVariant() : QVariant(Money::fromDb(v).toFixed(2));
        case schema::ColType::Boolean: return v.toInt() != 0 ? u"是"_s : u"否"_s;
        default: return v;
        }
    }
    if (rowRole)
        if (QVariant v = rowRole(*this, index.row(), role); v.isValid())
            return v;
    if (role == Qt::BackgroundRole && m_backgrounds.contains(index.column()))
        return m_backgrounds.value(index.column());
    return {};
}

QVariant SqlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title.isEmpty() ? m_columns[section].field : m_columns[section].title;
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && m_titleColors.contains(section))
        return m_titleColors.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void SqlListModel::reportFetchFailure(const QString& message) const
{
    // No box inside the view's own call: it is shown once control is back in the event loop. Until
    // then nothing is read, so a view painting many rows does not run the failing query for each,
    // and a lock that has gone by the time the operator scrolls again does not keep the rows blank.
    if (m_fetchFailed)
        return;
    m_fetchFailed = true;
    auto* self = const_cast<SqlListModel*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, message] {
            Msg::info(message);
            self->m_fetchFailed = false; // rows left blank are read again when the view next asks
        },
        Qt::QueuedConnection);
}

QString RecordCountText(int count) { return u"总记录：%1条"_s.arg(count); }

QString RecordCountText(const SqlListModel& model)
{
    return model.totalFinal() ? RecordCountText(model.totalCount()) : u"总记录：≥%1条"_s.arg(model.totalCount());
}

QString CurrentRowText(int rowNumber) { return u"当前第：%1条"_s.arg(rowNumber); }
