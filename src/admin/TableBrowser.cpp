#include "admin/TableBrowser.h"

#include "common/NumberText.h"
#include "common/Rights.h"
#include "data/LetterCase.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/OwnSchema.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/ServerDb.h"
#include "data/Money.h"
#include "common/NestedLoop.h"
#include "common/ReaderCopy.h"

#include <QColor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace admin {

namespace {

const QString UsersTable = u"用户管理"_s;
const QString PasswordColumn = u"密码"_s;

// Identifiers come from the schema description only, written as the schema writes them.
QString quoted(const QString& identifier) { return schema::SqlName(identifier); }

} // namespace

const QList<BrowserEntry>& BrowserEntries()
{
    static const QList<BrowserEntry> entries{
        {u"入库单"_s, u"入库单"_s, u"单据编号"_s},
        {u"出库单"_s, u"出库单"_s, u"单据编号"_s},
        {u"交易"_s, u"交易"_s, u"交易编号"_s},
        {u"客户"_s, u"客户"_s, u"网名"_s},
        {u"库存"_s, u"库存"_s, u"商品编号"_s},
        {u"店铺目录"_s, u"商店目录"_s, {}},
        {u"商品分类目录"_s, u"商品分类目录"_s, {}},
        {u"商品目录"_s, u"商品目录"_s, u"商品编号"_s},
        {u"模板"_s, u"模板"_s, {}},
        {u"记事本"_s, u"记事本"_s, {}},
        {u"图例"_s, u"图例"_s, {}},
        {u"用户管理"_s, u"用户管理"_s, {}},
        {u"基本信息"_s, u"基本信息"_s, {}},
        {u"货品列表"_s, u"货品列表"_s, u"商品编号"_s},
        {u"业务回访"_s, u"回访"_s, u"回访时间"_s},
        {u"历史邮件"_s, u"历史邮件"_s, u"时间"_s},
        {u"历史盘点"_s, u"盘点单"_s, u"日期"_s},
        {u"日常收支"_s, u"日常收支"_s, u"日期"_s},
        {u"银行帐"_s, u"银行帐"_s, u"业务日期"_s},
        {u"盘点明细"_s, u"盘点"_s, u"编号"_s},
        {u"采购单"_s, u"采购单"_s, u"单据编号"_s},
        {u"HTML模板"_s, u"HTML模板"_s, {}},
        {u"手机短信模板"_s, u"短信模板"_s, {}},
        {u"快递单模板"_s, u"快递单"_s, {}},
        {u"报价单"_s, u"报价单"_s, {}},
    };
    return entries;
}

QList<schema::Column> BrowsedColumns(const QString& table)
{
    const schema::Table* t = schema::FindTable(table);
    if (!t)
        return {};
    QList<schema::Column> columns = t->visibleColumns();
    if (table == UsersTable)
        columns.removeIf([](const schema::Column& c) { return c.name == PasswordColumn; });
    return columns;
}

QStringList SearchableColumns(const QString& table)
{
    QStringList names;
    for (const schema::Column& c : BrowsedColumns(table))
        if (c.isText())
            names.append(c.name);
    return names;
}

bool BrowsedReadOnly(const QString& table) { return table == UsersTable; }

Db& BrowsedDb(const QString& table)
{
    const schema::Table* t = schema::FindTable(table);
    if (t && t->file == schema::DbFile::Ref)
        return server::SharedReferenceTables().contains(table) ? TemplatesDb() : RefDb();
    return MainDb();
}

// --- the grid model ---

TableBrowserModel::TableBrowserModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableBrowserModel::openTable(const QString& table, const QString& order)
{
    const QList<schema::Column> columns = BrowsedColumns(table);
    if (columns.isEmpty())
        throw AppError(u"没有这个数据表：%1"_s.arg(table));
    reopen([&] {
        m_table = table;
        m_key = schema::FindTable(table)->keyColumn();
        m_columns = columns;
        m_searchColumn.clear();
        m_searchValue.clear();
        m_order = order;
        m_descending = false;
        m_titleSort = false;
    });
}

void TableBrowserModel::search(const QString& column, SearchMode mode, const QString& value)
{
    if (!SearchableColumns(m_table).contains(column))
        throw AppError(u"请选择要查询的字段!"_s);
    if (mode == SearchMode::Contains)
        LikeContains(value); // refuses a text too long to search for, before anything changes
    reopen([&] {
        m_searchColumn = column;
        m_searchMode = mode;
        m_searchValue = value;
    });
}

void TableBrowserModel::sortByColumn(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const QString name = m_columns[column].name;
    reopen([&] {
        m_descending = m_titleSort && m_order == name && !m_descending;
        m_order = name;
        m_titleSort = true;
    });
}

void TableBrowserModel::reopen(const std::function<void()>& change)
{
    // What is opened is read before the grid lets go of its rows: when the reading fails, the grid
    // keeps what it showed and the query it showed it for.
    const auto before = std::make_tuple(m_table, m_key, m_columns, m_searchColumn, m_searchMode, m_searchValue, m_order,
                                        m_descending, m_titleSort);
    change();
    try {
        reload();
    } catch (...) {
        std::tie(m_table, m_key, m_columns, m_searchColumn, m_searchMode, m_searchValue, m_order, m_descending,
                 m_titleSort) = before;
        throw;
    }
}

QString TableBrowserModel::whereText() const
{
    if (m_searchColumn.isEmpty())
        return {};
    return u" WHERE "_s + quoted(m_searchColumn)
           + (m_searchMode == SearchMode::Contains ? u" LIKE ? ESCAPE '\\'"_s : u" = ?"_s);
}

void TableBrowserModel::reload()
{
    QVariantList params;
    if (!m_searchColumn.isEmpty())
        params << (m_searchMode == SearchMode::Contains ? LikeContains(m_searchValue) : m_searchValue);
    // Read before anything is dropped: a table that cannot be read leaves the grid as it was.
    const int total =
        BrowsedDb(m_table).scalar(u"SELECT count(*) FROM "_s + quoted(m_table) + whereText(), params).toInt();
    QList<Row> first = readPage(0);
    beginResetModel();
    m_rows = first;
    m_dbRows = int(first.size());
    m_fetched = int(first.size());
    m_fetchEnded = first.size() < PageSize;
    m_shown.clear();
    for (const Row& r : first)
        m_shown.insert(r.key);
    m_deleted.clear();
    m_writtenDeletes = 0;
    m_added = 0;
    m_removed = 0;
    m_total = total;
    endResetModel();
}

QString TableBrowserModel::orderText() const
{
    const QString order = m_order.isEmpty() ? QString() : quoted(m_order) + (m_descending ? u" DESC, "_s : u", "_s);
    return order + quoted(m_key);
}

QString TableBrowserModel::selectText(const QStringList& fields, QVariantList* params) const
{
    if (!m_searchColumn.isEmpty())
        *params << (m_searchMode == SearchMode::Contains ? LikeContains(m_searchValue) : m_searchValue);
    return u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s + quoted(m_table) + whereText() + u" ORDER BY "_s
           + orderText();
}

QString TableBrowserModel::exportSelect(QVariantList* params) const
{
    QStringList fields;
    for (const schema::Column& c : m_columns)
        fields << quoted(c.name);
    return selectText(fields, params);
}

QList<TableBrowserModel::Row> TableBrowserModel::readPage(qsizetype offset, qsizetype limit) const
{
    QStringList fields{quoted(m_key)};
    for (const schema::Column& c : m_columns)
        fields << quoted(c.name);
    QVariantList params;
    const QString select = selectText(fields, &params);
    params << limit << offset;
    QSqlQuery q = BrowsedDb(m_table).exec(select + u" LIMIT ? OFFSET ?"_s, params);
    QList<Row> rows;
    while (q.next()) {
        Row row;
        row.key = q.value(0).toLongLong();
        for (int i = 0; i < m_columns.size(); ++i)
            row.values.append(q.value(i + 1));
        rows.append(row);
    }
    if (q.lastError().type() != QSqlError::NoError)
        throw DbError(u"数据库操作失败。"_s, q.lastError().text());
    return rows;
}

void TableBrowserModel::fetchPage()
{
    QList<Row> page;
    try {
        // Rows of the fetched range deleted meanwhile moved the rest up by as many places; a row written
        // since may move others down, and is then skipped as already shown.
        page = readPage(m_fetched - m_writtenDeletes);
    } catch (const AppError& e) {
        Q_EMIT refused(e.message());
        return;
    } catch (const std::exception& e) {
        Q_EMIT refused(QString::fromUtf8(e.what()));
        return;
    }
    appendFetched(page, PageSize);
}

void TableBrowserModel::appendFetched(QList<Row> page, qsizetype asked)
{
    m_fetched += int(page.size());
    m_fetchEnded = page.size() < asked;
    page.removeIf([this](const Row& r) { return m_shown.contains(r.key); });
    if (page.isEmpty())
        return;
    beginInsertRows({}, m_dbRows, m_dbRows + int(page.size()) - 1);
    for (const Row& r : page)
        m_shown.insert(r.key);
    m_rows.insert(m_dbRows, page.size(), Row());
    for (qsizetype i = 0; i < page.size(); ++i)
        m_rows[m_dbRows + i] = page[i];
    m_dbRows += int(page.size());
    endInsertRows();
}

qint64 TableBrowserModel::keyOf(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].key : 0; }

int TableBrowserModel::rowOfKey(qint64 key)
{
    const auto readRow = [&] {
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_rows[r].key == key)
                return r;
        return -1;
    };
    const int read = key ? readRow() : -1;
    if (read >= 0 || !key || m_fetchEnded)
        return read;
    // The row's place in the order the rows are read in, numbered by the data itself: the rows
    // before it are not fetched one page at a time to find it.
    QVariantList params;
    const QString numbered = selectText({quoted(m_key) + u" AS k"_s, u"ROW_NUMBER() OVER (ORDER BY "_s + orderText()
                                                                          + u") AS n"_s},
                                        &params);
    params << key;
    const QVariant place = BrowsedDb(m_table).scalar(
        u"SELECT n FROM ("_s + numbered + u") numbered WHERE k = ?"_s, params);
    if (!place.isValid() || place.isNull())
        return -1;
    const qsizetype through = place.toLongLong(); // the rows up to the key's, counted from 1
    const qsizetype offset = m_fetched - m_writtenDeletes;
    if (through > offset) {
        const qsizetype asked = through - offset + PageSize;
        appendFetched(readPage(offset, asked), asked);
    }
    return readRow();
}

int TableBrowserModel::totalCount() const { return m_total + m_added - m_removed; }

int TableBrowserModel::appendRow()
{
    if (readOnly() || m_table.isEmpty())
        return -1;
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    Row r;
    for (int i = 0; i < m_columns.size(); ++i)
        r.values.append(QVariant());
    m_rows.append(r);
    ++m_added;
    endInsertRows();
    return row;
}

void TableBrowserModel::deleteRow(int row)
{
    if (row < 0 || row >= m_rows.size() || readOnly())
        return;
    beginRemoveRows({}, row, row);
    const Row r = m_rows.takeAt(row);
    if (row < m_dbRows)
        --m_dbRows;
    if (r.key == 0) {
        --m_added; // never written: nothing to delete
    } else {
        m_deleted.append(r.key);
        ++m_removed;
    }
    endRemoveRows();
}

bool TableBrowserModel::hasPending() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Row& r : m_rows)
        if (!r.changed.isEmpty())
            return true;
    return false;
}

void TableBrowserModel::writePending()
{
    if (!hasPending()) {
        dropUntouchedNewRows();
        return;
    }
    // Raw rows are the super user's alone, here where they are written as well as at the menu.
    RequireRight(CurrentSession(), rights::SuperUser);
    Db& db = BrowsedDb(m_table);
    const QString table = quoted(m_table);
    QHash<int, Row> written; // row number → the row as the table holds it now
    {
        Transaction tx(db);
        const QString byKey = u" WHERE "_s + quoted(m_key) + u" = ?"_s;
        for (qint64 key : m_deleted)
            db.exec(u"DELETE FROM "_s + table + byKey, {key});
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row& r = m_rows[i];
            if (r.changed.isEmpty())
                continue;
            QStringList columns;
            QVariantList values;
            for (int c : r.changed) {
                columns << quoted(m_columns[c].name);
                values << r.values[c];
            }
            qint64 key = r.key;
            if (key == 0) {
                QStringList marks(columns.size(), u"?"_s);
                key = db.insert(m_table, u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s
                                      + marks.join(u", "_s) + u")"_s,
                                  values);
            } else {
                values << key;
                db.exec(u"UPDATE "_s + table + u" SET "_s + columns.join(u" = ?, "_s) + u" = ?"_s + byKey, values);
            }
            // The row as written, defaults and the new autonumber included.
            QStringList fields;
            for (const schema::Column& c : m_columns)
                fields << quoted(c.name);
            QSqlQuery q = db.exec(u"SELECT "_s + fields.join(u", "_s) + u" FROM "_s + table + byKey, {key});
            Row now;
            now.key = key;
            if (q.next())
                for (int c = 0; c < m_columns.size(); ++c)
                    now.values.append(q.value(c));
            else
                now.values = r.values; // changed to nothing, say by a trigger: show what was typed
            written.insert(i, now);
        }
        tx.commit();
    }
    m_writtenDeletes += int(m_deleted.size());
    m_deleted.clear();
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        m_rows[it.key()] = it.value();
        m_shown.insert(it.value().key);
    }
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
    dropUntouchedNewRows();
}

void TableBrowserModel::dropUntouchedNewRows()
{
    // A new row nobody typed into is not written: it goes, as it would in any data grid.
    for (int i = int(m_rows.size()) - 1; i >= m_dbRows; --i) {
        if (m_rows[i].key != 0 || !m_rows[i].changed.isEmpty())
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        --m_added;
        endRemoveRows();
    }
}

int TableBrowserModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableBrowserModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableBrowserModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const schema::Column& c = m_columns[index.column()];
    const QVariant& v = m_rows[index.row()].values[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (v.isNull())
            return QString();
        if (c.type == ColType::Currency)
            return Money::fromDb(v).toString();
        if (c.type == ColType::Boolean)
            return v.toInt() != 0 ? u"是"_s : u"否"_s;
        return v.toString();
    case Qt::TextAlignmentRole:
        if (c.type == ColType::Currency || c.type == ColType::Integer || c.type == ColType::AutoNumber)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    // Every second row on the light-yellow of tool tips, black on it.
    case Qt::BackgroundRole:
        return index.row() % 2 == 1 ? QVariant(QColor(0xFF, 0xFF, 0xE1)) : QVariant();
    case Qt::ForegroundRole:
        return index.row() % 2 == 1 ? QVariant(QColor(Qt::black)) : QVariant();
    default:
        return {};
    }
}

std::optional<QVariant> TableBrowserModel::typedValue(const schema::Column& column, const QString& text,
                                                      QString* refusal) const
{
    const QString t = text.trimmed();
    const QString cannotHold = u"“%1”列不能保存这个值：%2"_s.arg(column.name, text);
    switch (column.type) {
    case ColType::Text:
    case ColType::Memo:
        if (column.byteLimit > 0 && GbkByteLength(text) > column.byteLimit) {
            *refusal = u"“%1”列最多%2个字节！"_s.arg(column.name).arg(column.byteLimit);
            return std::nullopt;
        }
        return QVariant(text);
    case ColType::Integer: {
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok)
            return QVariant(n);
        break;
    }
    case ColType::Currency: {
        if (t.isEmpty())
            return QVariant();
        if (const std::optional<Money> m = Money::parse(t))
            return m->toDb();
        break;
    }
    case ColType::Boolean:
        if (t == u"是"_s || t == u"1"_s || t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            return QVariant(1);
        if (t == u"否"_s || t == u"0"_s || t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
            return QVariant(0);
        break;
    case ColType::Date:
        if (t.isEmpty())
            return QVariant();
        if (ParseDateText(t).isValid())
            return QVariant(t);
        break;
    case ColType::DateTime:
        if (t.isEmpty())
            return QVariant();
        if (ParseDateTimeText(t).isValid())
            return QVariant(t);
        break;
    case ColType::AutoNumber:
    case ColType::RowId:
        break;
    }
    *refusal = cannotHold;
    return std::nullopt;
}

bool TableBrowserModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const schema::Column& c = m_columns[index.column()];
    QString refusal;
    const std::optional<QVariant> typed = typedValue(c, value.toString(), &refusal);
    if (!typed) {
        Q_EMIT refused(refusal);
        return false;
    }
    Row& r = m_rows[index.row()];
    if (r.values[index.column()] == *typed && r.values[index.column()].isNull() == typed->isNull())
        return true;
    r.values[index.column()] = *typed;
    r.changed.insert(index.column());
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableBrowserModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!readOnly() && m_columns[index.column()].type != ColType::AutoNumber)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TableBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].name;
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool TableBrowserModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_table.isEmpty() && !m_fetchEnded;
}

void TableBrowserModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        fetchPage();
}

// --- the free query ---

namespace {

// Only reading passes; the stored password hashes read as NULL. fts3_tokenizer() answers the address
// of a tokenizer in the program's memory (and with two arguments would install one): not a read.
int authorizeRead(void*, int action, const char* detail3, const char* detail4, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return detail4 && sqlite3_stricmp(detail4, "fts3_tokenizer") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_READ:
        if (detail3 && detail4 && std::strcmp(detail3, "用户管理") == 0 && std::strcmp(detail4, "密码") == 0)
            return SQLITE_IGNORE;
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// The time limit of the statement in the copy that runs it: SQLite asks every thousand steps of its
// program, and a statement past it is interrupted. One step may take much longer (instr, LIKE or
// replace over long texts): then the copy is given up at the limit.
QDeadlineTimer freeQueryDeadline = QDeadlineTimer(QDeadlineTimer::Forever);

int interruptWhenLate(void*) { return freeQueryDeadline.hasExpired() ? 1 : 0; }

// Keeps the rows for the grid until a limit is passed.
class ResultReader : public server::RowSink {
public:
    explicit ResultReader(const FreeQueryLimits& limits) : m_limits(limits) {}

    void columns(const QStringList& names) override { m_columns = names; }

    bool row(QVariantList values) override
    {
        for (const QVariant& v : values)
            m_bytes += bytesOf(v);
        m_rows.append(std::move(values));
        return m_rows.size() <= m_limits.maxRows && m_bytes <= m_limits.maxBytes;
    }

    QString tooBig(server::ReadEnd end) const
    {
        if (end == server::ReadEnd::ValueTooBig)
            return u"查询结果太大：超过%1 MB。"_s.arg(FormatGeneral(valueLimit() / 1048576.0));
        if (end == server::ReadEnd::TimedOut)
            return u"查询结果太大：%1秒内没有完成。"_s.arg(FormatGeneral(m_limits.timeLimitMs / 1000.0));
        if (m_rows.size() > m_limits.maxRows)
            return u"查询结果太大：超过%1行。"_s.arg(m_limits.maxRows);
        return u"查询结果太大：超过%1 MB。"_s.arg(FormatGeneral(m_limits.maxBytes / 1048576.0));
    }

    qint64 valueLimit() const { return std::min(m_limits.maxValueBytes, m_limits.maxBytes); }

    FreeQueryResult* result(QObject* parent) { return new FreeQueryResult(std::move(m_columns), std::move(m_rows), parent); }

private:
    // What a value holds, with a share for the value itself.
    static qint64 bytesOf(const QVariant& v)
    {
        switch (v.metaType().id()) {
        case QMetaType::QString:
            return 32 + qint64(static_cast<const QString*>(v.constData())->size()) * 2;
        case QMetaType::QByteArray:
            return 32 + static_cast<const QByteArray*>(v.constData())->size();
        default:
            return 32;
        }
    }

    const FreeQueryLimits& m_limits;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qint64 m_bytes = 0;
};

// SQLite's printf() and format() answer an empty text, not an error, when what they make is longer than
// a value may be (printf('%.*c', 1000000000, 'x')): the copy's connection replaces them with the same
// functions of a connection of its own, and refuses a result shorter than the least the format makes.
class CheckedPrintf {
public:
    explicit CheckedPrintf(int lengthLimit) : m_limit(lengthLimit)
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, lengthLimit);
    }
    ~CheckedPrintf()
    {
        for (sqlite3_stmt* q : std::as_const(m_statements))
            sqlite3_finalize(q);
        sqlite3_close_v2(m_db);
    }
    CheckedPrintf(const CheckedPrintf&) = delete;
    CheckedPrintf& operator=(const CheckedPrintf&) = delete;

    bool install(sqlite3* db)
    {
        // Pure functions of their arguments, as SQLite's own printf() and format() are.
        constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
        return m_db && sqlite3_create_function_v2(db, "printf", -1, flags, this, call, nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_create_function_v2(db, "format", -1, flags, this, call, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    static void call(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        static_cast<CheckedPrintf*>(sqlite3_user_data(context))->run(context, argc, argv);
    }

    // The least number of characters the format makes of these arguments: its own characters, each
    // conversion's width, and what a conversion makes at least (a %c repeated as its precision says,
    // the digits a precision asks of a number, a text as given).
    static qint64 leastLength(int argc, sqlite3_value** argv)
    {
        if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return 0;
        const auto* f = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        if (!f)
            return 0;
        int next = 1;
        const auto intArg = [&]() -> qint64 {
            return next < argc ? std::llabs(qint64(sqlite3_value_int(argv[next++]))) : 0;
        };
        const auto number = [&]() -> qint64 {
            qint64 n = 0;
            while (*f >= '0' && *f <= '9')
                n = (n * 10 + (*f++ - '0')) & 0x7fffffff;
            return n;
        };
        qint64 least = 0;
        for (; *f; ++f) {
            if (*f != '%') {
                ++least;
                continue;
            }
            ++f;
            while (*f && std::strchr("-+ #!0,", *f))
                ++f;
            qint64 width = 0;
            if (*f == '*') {
                ++f;
                width = intArg();
            } else {
                width = number();
            }
            qint64 precision = -1;
            if (*f == '.') {
                ++f;
                if (*f == '*') {
                    ++f;
                    precision = intArg();
                } else {
                    precision = number();
                }
            }
            while (*f == 'l')
                ++f;
            const char type = *f;
            if (!type)
                break;
            qint64 made = 0;
            if (type == 'n') {
                continue; // makes nothing, not even its width
            } else if (type == '%') {
                made = 1;
            } else if (type == 'c') {
                ++next;
                made = precision < 0 ? 1 : precision;
            } else if (std::strchr("diuxXo", type)) {
                ++next;
                made = std::max<qint64>(precision, 1);
            } else if (std::strchr("szqQw", type)) {
                qint64 text = next < argc ? sqlite3_value_bytes(argv[next]) : 0;
                // Quoting doubles every quote it meets.
                if (next < argc && type != 's' && type != 'z') {
                    const char quote = type == 'w' ? '"' : '\'';
                    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[next]));
                    for (qint64 i = 0; bytes && i < sqlite3_value_bytes(argv[next]); ++i)
                        text += bytes[i] == quote;
                }
                ++next;
                made = precision < 0 ? text : std::min(text, precision);
            } else if (std::strchr("feEgGpr", type)) {
                ++next;
                made = 1;
            } else {
                break; // a conversion it does not know ends what it makes
            }
            least += std::max(width, made);
        }
        return least;
    }

    void run(sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        const qint64 least = leastLength(argc, argv);
        if (least > m_limit) {
            sqlite3_result_error_toobig(context);
            return;
        }
        sqlite3_stmt*& q = m_statements[argc];
        if (!q) {
            QByteArray sql = "SELECT printf(";
            for (int i = 1; i <= argc; ++i)
                sql += (i > 1 ? ",?" : "?") + QByteArray::number(i);
            sql += ")";
            if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &q, nullptr) != SQLITE_OK) {
                sqlite3_result_error(context, sqlite3_errmsg(m_db), -1);
                return;
            }
        }
        sqlite3_reset(q);
        for (int i = 0; i < argc; ++i)
            sqlite3_bind_value(q, i + 1, argv[i]);
        if (sqlite3_step(q) != SQLITE_ROW) {
            sqlite3_result_error(context, sqlite3_errmsg(m_db), -1);
            return;
        }
        // Fewer characters than the least it makes: the text was given up as too long.
        const int type = sqlite3_column_type(q, 0);
        if (type != SQLITE_NULL && sqlite3_column_bytes(q, 0) < least)
            sqlite3_result_error_toobig(context);
        else
            sqlite3_result_value(context, sqlite3_column_value(q, 0));
        sqlite3_clear_bindings(q);
    }

    sqlite3* m_db = nullptr;
    int m_limit;
    QHash<int, sqlite3_stmt*> m_statements;
};

// What the copy running a free query sends, each frame led by its kind.
enum class Sent : qint8 { Columns, Row, TimedOut, ValueTooBig };

// In the copy: the statement on a read-only connection of its own (a connection is not carried
// across a fork), each row sent as it is read.
void runInCopy(const QByteArray& file, const QByteArray& statement, int timeLimitMs, qint64 valueLimit,
               const std::function<void(const QByteArray&)>& send)
{
    freeQueryDeadline = QDeadlineTimer(timeLimitMs);
    sqlite3* db = nullptr;
    const auto close = qScopeGuard([&] { sqlite3_close_v2(db); });
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw AppError(u"无法打开数据文件：%1"_s.arg(QDir::toNativeSeparators(QFile::decodeName(file))));
    HardenConnection(db);
    lettercase::Register(db);
    // Without the authorizer the connection is not used at all.
    if (sqlite3_set_authorizer(db, authorizeRead, nullptr) != SQLITE_OK)
        throw AppError(u"无法打开只读连接。"_s);
    sqlite3_busy_timeout(db, 5000);
    // The limits between rows come too late for one value: zeroblob(1000000000) would be built whole
    // first. SQLite refuses any text or blob past its length limit as it makes it (or reads it).
    const int lengthLimit = int(std::min<qint64>(valueLimit, INT_MAX));
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, lengthLimit);
    CheckedPrintf checkedPrintf(lengthLimit);
    if (!checkedPrintf.install(db))
        throw AppError(u"无法打开只读连接。"_s);
    sqlite3_progress_handler(db, 1000, interruptWhenLate, nullptr);
    sqlite3_stmt* q = nullptr;
    const char* tail = nullptr;
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(q); });
    const auto failed = [&] { return AppError(u"查询失败。"_s + QString::fromUtf8(sqlite3_errmsg(db))); };
    if (sqlite3_prepare_v2(db, statement.constData(), int(statement.size()), &q, &tail) != SQLITE_OK || !q)
        throw failed();
    if (tail && !QByteArray(tail).trimmed().isEmpty())
        throw AppError(u"只能执行一条SELECT语句。"_s);
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(q); ++i)
        columns << QString::fromUtf8(sqlite3_column_name(q, i));
    send(FrameOf(qint8(Sent::Columns), columns));
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            switch (sqlite3_column_type(q, i)) {
            case SQLITE_INTEGER:
                values.append(qlonglong(sqlite3_column_int64(q, i)));
                break;
            case SQLITE_FLOAT:
                values.append(sqlite3_column_double(q, i));
                break;
            case SQLITE_TEXT:
                values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, i)),
                                                sqlite3_column_bytes(q, i)));
                break;
            case SQLITE_BLOB:
                values.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(q, i)), sqlite3_column_bytes(q, i)));
                break;
            default:
                values.append(QVariant());
            }
        }
        send(FrameOf(qint8(Sent::Row), values));
    }
    if (rc == SQLITE_INTERRUPT)
        send(FrameOf(qint8(Sent::TimedOut)));
    else if (rc == SQLITE_TOOBIG)
        send(FrameOf(qint8(Sent::ValueTooBig)));
    else if (rc != SQLITE_DONE)
        throw failed();
}

// The statement runs in a copy of the process, given up at the time limit even inside one step;
// meanwhile the window's events go on (it repaints, the main window's timer runs).
server::ReadEnd readDataFile(const QString& mainDataFile, const QString& statement, int timeLimitMs, ResultReader& reader)
{
    const QByteArray file = QFile::encodeName(QFileInfo(mainDataFile).absoluteFilePath());
    const QByteArray sql = statement.toUtf8();
    const qint64 valueLimit = reader.valueLimit();
    struct Enough {};
    server::ReadEnd end = server::ReadEnd::Done;
    const QDeadlineTimer deadline(timeLimitMs);
    bool read = false;
    try {
        const NestedLoopScope scope(u"SQL查询"_s);
        read = ReadInCopy([&](const auto& send) { runInCopy(file, sql, timeLimitMs, valueLimit, send); },
            [&](const QByteArray& frame) {
                QDataStream in(frame);
                qint8 kind = 0;
                in >> kind;
                if (kind == qint8(Sent::Columns)) {
                    QStringList columns;
                    in >> columns;
                    reader.columns(columns);
                } else if (kind == qint8(Sent::Row)) {
                    QVariantList values;
                    in >> values;
                    if (!reader.row(std::move(values)))
                        throw Enough {};
                } else {
                    end = kind == qint8(Sent::TimedOut) ? server::ReadEnd::TimedOut : server::ReadEnd::ValueTooBig;
                }
            },
            timeLimitMs + 1000, QDeadlineTimer(timeLimitMs + 1000),
            [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 30); });
    } catch (const Enough&) {
        return server::ReadEnd::Stopped;
    } catch (const AppError& e) {
        if (e.message().startsWith(u"查询失败。"_s))
            throw DbError(u"查询失败。"_s, e.message().mid(5));
        throw;
    }
    if (!read)
        return deadline.hasExpired() ? server::ReadEnd::TimedOut : throw DbError(u"查询失败。"_s);
    return end;
}

} // namespace

FreeQueryResult::FreeQueryResult(QStringList columns, QList<QVariantList> rows, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int FreeQueryResult::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FreeQueryResult::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FreeQueryResult::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.at(index.row()).value(index.column());
}

QVariant FreeQueryResult::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_columns.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

FreeQueryResult* RunFreeQuery(const QString& mainDataFile, const QString& sql, QObject* parent, const FreeQueryLimits& limits)
{
    // The data file's authorizer, and on a server the read-only transaction and the reader role, refuse
    // any statement but a read; this refuses what is not a query at all (an empty statement, a comment,
    // a COPY) before the database is asked.
    const QString text = sql.trimmed();
    if (!text.startsWith(u"select"_s, Qt::CaseInsensitive) && !text.startsWith(u"with"_s, Qt::CaseInsensitive))
        throw AppError(u"只能执行一条SELECT语句。"_s);
    ResultReader reader(limits);
    server::ReadEnd end = server::ReadEnd::Done;
    if (server::IsServerAddress(mainDataFile)) {
        try {
            end = server::QueryAsReader(mainDataFile, text, limits.timeLimitMs, reader.valueLimit(), reader);
        } catch (const server::ReaderUnavailable& e) {
            throw FreeQueryRefused(e.detail().isEmpty() ? e.message() : e.message() + u'\n' + e.detail());
        }
    } else {
        end = readDataFile(mainDataFile, text, limits.timeLimitMs, reader);
    }
    if (end != server::ReadEnd::Done)
        throw FreeQueryRefused(reader.tooBig(end));
    return reader.result(parent);
}

} // namespace admin
