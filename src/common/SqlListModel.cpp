#include "common/SqlListModel.h"

#include "common/Msg.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"

#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

SqlListModel::SqlListModel(Db& db, QObject* parent) : QAbstractTableModel(parent), m_db(db) {}

void SqlListModel::setColumns(const QList<ListColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_rows.clear();
    endResetModel();
}

void SqlListModel::setExtraFields(const QStringList& fields) { m_extra = fields; }

void SqlListModel::setQuery(const QString& fromWhere, const QVariantList& params, const QString& keyField,
                            const QString& defaultOrder)
{
    m_fromWhere = fromWhere;
    m_params = params;
    m_keyField = keyField;
    m_defaultOrder = defaultOrder;
    m_sort.clear();
    reload();
}

void SqlListModel::reload()
{
    beginResetModel();
    m_fields.clear();
    for (const ListColumn& c : m_columns)
        m_fields.append(c.field);
    for (const QString& f : m_extra)
        if (!m_fields.contains(f))
            m_fields.append(f);
    if (!m_keyField.isEmpty() && !m_fields.contains(m_keyField))
        m_fields.append(m_keyField);
    m_rows.clear();
    m_total = 0;
    m_fetchFailed = false;
    // Whatever fails below, the reset is finished on an empty list, so no old total makes the view
    // fetch the failing query again.
    const auto finish = qScopeGuard([this] { endResetModel(); });
    const int total =
        m_fromWhere.isEmpty() ? 0 : m_db.scalar(u"SELECT count(*) "_s + m_fromWhere, m_params).toInt();
    if (total > 0)
        m_rows = readPage(0);
    m_total = total;
}

QString SqlListModel::orderBy() const
{
    QString order = m_sort.isEmpty() ? m_defaultOrder : m_sort;
    if (!m_sort.isEmpty()) {
        // Names sort as they are read; the key keeps the order stable between pages.
        for (const ListColumn& c : m_columns)
            if (c.pinyin && (m_sort == c.field + u" ASC"_s || m_sort == c.field + u" DESC"_s))
                order = c.field + u" COLLATE zh"_s + m_sort.mid(c.field.size());
    }
    if (!m_keyField.isEmpty())
        order += (order.isEmpty() ? QString() : u", "_s) + m_keyField;
    return order.isEmpty() ? QString() : u" ORDER BY "_s + order;
}

QList<QVariantList> SqlListModel::readPage(qsizetype offset) const
{
    QVariantList params = m_params;
    params << PageSize << offset;
    QSqlQuery q = m_db.exec(u"SELECT "_s + m_fields.join(u", "_s) + u' ' + m_fromWhere + orderBy()
                                + u" LIMIT ? OFFSET ?"_s,
                            params);
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i)
            row.append(q.value(i));
        rows.append(row);
    }
    // A row that fails to be read ends the loop like the last one would: a short page must not pass
    // for the end of the list.
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(u"数据库操作失败。"_s, q.lastError().text());
    return rows;
}

QSqlQuery SqlListModel::selectAll(const QStringList& fields) const
{
    if (m_fromWhere.isEmpty() || fields.isEmpty())
        return m_db.exec(u"SELECT 1 WHERE 0"_s);
    return m_db.exec(u"SELECT "_s + fields.join(u", "_s) + u' ' + m_fromWhere + orderBy(), m_params);
}

void SqlListModel::sortByColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const QString field = m_columns[column].field;
    const bool ascendingNow = m_sort.startsWith(field) && !m_sort.contains(u"DESC"_s);
    m_sort = field + (ascendingNow ? u" DESC"_s : u" ASC"_s);
    reload();
}

QVariant SqlListModel::value(int row, const QString& field) const
{
    const qsizetype i = m_fields.indexOf(field);
    if (row < 0 || row >= m_rows.size() || i < 0)
        return {};
    return m_rows[row][i];
}

QVariant SqlListModel::key(int row) const { return value(row, m_keyField); }

int SqlListModel::rowOfKey(const QVariant& wanted)
{
    if (!wanted.isValid() || m_keyField.isEmpty())
        return -1;
    for (int row = 0;; ++row) {
        if (row == m_rows.size()) {
            if (!canFetchMore())
                return -1;
            fetchMore();
            if (row == m_rows.size()) // the page could not be read
                return -1;
        }
        if (key(row) == wanted)
            return row;
    }
}

int SqlListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int SqlListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant SqlListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ListColumn& c = m_columns[index.column()];
    const QVariant v = m_rows[index.row()][index.column()];
    if (role == Qt::DisplayRole) {
        switch (c.type) {
        case schema::ColType::Currency: return v.isNull() ? QVariant() : QVariant(Money::fromDb(v).toFixed(2));
        case schema::ColType::Boolean: return v.toInt() != 0 ? u"是"_s : u"否"_s;
        default: return v;
        }
    }
    if (role == Qt::TextAlignmentRole
        && (c.type == schema::ColType::Currency || c.type == schema::ColType::Integer))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (rowRole)
        return rowRole(*this, index.row(), role);
    return {};
}

QVariant SqlListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title.isEmpty() ? m_columns[section].field : m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SqlListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_fetchFailed && m_rows.size() < m_total;
}

void SqlListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QList<QVariantList> page;
    try {
        page = readPage(m_rows.size());
    } catch (const AppError& e) {
        reportFetchFailure(e.message());
        return;
    } catch (const std::exception& e) {
        reportFetchFailure(QString::fromUtf8(e.what()));
        return;
    }
    if (page.isEmpty()) {
        m_total = int(m_rows.size()); // the table shrank meanwhile
        return;
    }
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    m_rows.append(page);
    endInsertRows();
}

void SqlListModel::reportFetchFailure(const QString& message)
{
    // No box inside the view's own call: it is shown once control is back in the event loop. Until
    // then nothing fetches, so callers that fetch in a loop stop, and a lock that has gone by the time
    // the operator scrolls again does not keep the list short.
    m_fetchFailed = true;
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            Msg::info(message);
            m_fetchFailed = false;
        },
        Qt::QueuedConnection);
}

QString RecordCountText(int count) { return u"总记录：%1条"_s.arg(count); }

QString CurrentRowText(int rowNumber) { return u"当前第：%1条"_s.arg(rowNumber); }
