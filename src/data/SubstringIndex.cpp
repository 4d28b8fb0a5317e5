#include "data/SubstringIndex.h"

#include "data/BackgroundCount.h"
#include "data/Db.h"
#include "data/OwnSchema.h"
#include "data/DbError.h"
#include "data/ForkGuard.h"
#include "data/LetterCase.h"
#include "data/UpgradeProgress.h"

#include <QElapsedTimer>
#include <QList>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace substring {

// Every column a "contains" search mode of the program looks in, per table: the trade lists' modes
// and fuzzy search, the goods lines and customers they look through, the customer directory's modes,
// the catalogue, and the pickers.
// A mode over a column missing here still works, through LIKE alone over every row.
const QList<IndexedTable>& IndexedTables()
{
    static const QList<IndexedTable> tables{
        {u"交易"_s, u"交易_fts"_s,
         {u"交易编号"_s, u"客户编码"_s, u"客户姓名"_s, u"所在店铺"_s, u"邮寄包裹编号"_s, u"接受汇款方式"_s,
          u"发货方式"_s, u"备注"_s}},
        {u"货品列表"_s, u"货品列表_fts"_s, {u"名称"_s, u"商品编号"_s}},
        {u"客户"_s, u"客户_fts"_s,
         {u"网名"_s, u"姓名"_s, u"助记码"_s, u"城市"_s, u"地址"_s, u"电话号码"_s, u"电子邮件地址"_s, u"QQ"_s,
          u"邮编"_s, u"风格"_s, u"购买力"_s, u"价格敏感度"_s, u"客户印象"_s}},
        {u"商品目录"_s, u"商品目录_fts"_s,
         {u"商品名称"_s, u"商品编号"_s, u"类别"_s, u"条码"_s, u"助记码"_s, u"说明"_s, u"规格"_s, u"单位"_s}},
    };
    return tables;
}

namespace {

constexpr const char* TokenizerName = "quorvel_substring";

// A table with more rows than this has its new index filled after the open, in slices between the
// program's events (FillInSlices); a smaller one is filled at once.
qint64 fillAtOnceUpTo = 100000;

// The mark (PRAGMA user_version, which nothing else uses) of a file whose indexes passed their own
// check under the tokenizer's present rules, or were made afresh. An earlier build cut tokens at a NUL
// in a text, which leaves an index its own check refuses while the file's check sees nothing.
constexpr int IndexesChecked = 1;

// ---- the tokenizer -------------------------------------------------------------------------------

// The length of the UTF-8 character that starts with `lead`, as LIKE steps through text; a stray byte
// counts as one character. Documents and queries are cut the same way, so they always agree.
int charLength(unsigned char lead, int left)
{
    int n = 1;
    if ((lead & 0xE0) == 0xC0)
        n = 2;
    else if ((lead & 0xF0) == 0xE0)
        n = 3;
    else if ((lead & 0xF8) == 0xF0)
        n = 4;
    return n < left ? n : left;
}

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

// The tokenizer keeps no state but the rule it folds letters by: one instance for each rule.
int asciiLetters = 0;
int everyLetter = 0;

int createTokenizer(void* foldsEveryLetter, const char**, int, Fts5Tokenizer** out)
{
    *out = reinterpret_cast<Fts5Tokenizer*>(foldsEveryLetter ? &everyLetter : &asciiLetters);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer*) {}

// A document gives each character as a token, and at each place where three characters begin, the
// three of them as a second token at the same position. A query of one or two characters asks for its
// characters; a longer one for its overlapping triples (far fewer rows hold a triple than a single
// character). Letters are folded to lower case as LIKE folds them: ASCII letters only in a file that
// keeps SQLite's own rule, every letter in one that compares as a server does (lettercase).
int tokenize(Fts5Tokenizer* self, void* context, int flags, const char* text, int length, TokenCallback token)
{
    // LIKE reads a text only up to a NUL, and so does the index. A token must never hold one: FTS5
    // keeps the terms it is about to write as C strings and would cut them, breaking the index. Other
    // control characters are characters like any other, to LIKE and here.
    if (length > 0)
        length = static_cast<int>(std::find(text, text + length, '\0') - text);
    std::vector<int> starts;
    starts.reserve(static_cast<size_t>(length) + 1);
    for (int i = 0; i < length; i += charLength(static_cast<unsigned char>(text[i]), length - i))
        starts.push_back(i);
    const int count = static_cast<int>(starts.size());
    starts.push_back(length);

    char buffer[16]; // three characters of at most four bytes
    const bool foldEvery = self == reinterpret_cast<Fts5Tokenizer*>(&everyLetter);
    const auto emit = [&](int first, int width, int tokenFlags) {
        const int begin = starts[static_cast<size_t>(first)];
        const int end = starts[static_cast<size_t>(first + width)];
        int n = 0;
        for (int k = first; k < first + width; ++k) {
            const auto from = reinterpret_cast<const unsigned char*>(text + starts[static_cast<size_t>(k)]);
            const auto to = reinterpret_cast<const unsigned char*>(text + starts[static_cast<size_t>(k + 1)]);
            const unsigned char* after = from;
            const char32_t c = foldEvery ? lettercase::NextFolded(after, to) : 0;
            if (foldEvery && after == to && c <= 0x10FFFF) {
                // The folded character, written as UTF-8.
                if (c < 0x80) {
                    buffer[n++] = char(c);
                } else if (c < 0x800) {
                    buffer[n++] = char(0xC0 | (c >> 6));
                    buffer[n++] = char(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    buffer[n++] = char(0xE0 | (c >> 12));
                    buffer[n++] = char(0x80 | ((c >> 6) & 0x3F));
                    buffer[n++] = char(0x80 | (c & 0x3F));
                } else {
                    buffer[n++] = char(0xF0 | (c >> 18));
                    buffer[n++] = char(0x80 | ((c >> 12) & 0x3F));
                    buffer[n++] = char(0x80 | ((c >> 6) & 0x3F));
                    buffer[n++] = char(0x80 | (c & 0x3F));
                }
                continue;
            }
            for (const unsigned char* b = from; b < to; ++b)
                buffer[n++] = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : char(*b);
        }
        return token(context, tokenFlags, buffer, n, begin, end);
    };

    if (flags & FTS5_TOKENIZE_QUERY) {
        const int width = count >= 3 ? 3 : 1;
        for (int i = 0; i + width <= count; ++i)
            if (const int rc = emit(i, width, 0); rc != SQLITE_OK)
                return rc;
        return SQLITE_OK;
    }
    for (int i = 0; i < count; ++i) {
        int rc = emit(i, 1, 0);
        if (rc == SQLITE_OK && i + 3 <= count)
            rc = emit(i, 3, FTS5_TOKEN_COLOCATED);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}


fts5_api* fts5Of(sqlite3* handle)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

// ---- the index tables ----------------------------------------------------------------------------

QString quoted(const QString& name) { return u'"' + name + u'"'; }

QString columnList(const IndexedTable& t, const QString& prefix = QString())
{
    QStringList names;
    for (const QString& c : t.columns)
        names.append(prefix + quoted(c));
    return names.join(u", "_s);
}

// The index's fill mark: one row holding the highest row number filled so far while the index is
// being filled, none once it holds every row. The triggers keep only the filled rows in step, so the
// index always holds exactly its table's rows up to the mark.
QString fillTable(const IndexedTable& t) { return quoted(t.index + u"_fill"_s); }

// Asked of the file each time, so that an index another station finished filling serves at once.
bool filling(Db& db, const IndexedTable& t) { return db.exists(u"SELECT 1 FROM "_s + fillTable(t)); }

QString createSql(const IndexedTable& t) { return IndexDefinition(t); }

} // namespace

// detail=none keeps only which rows hold a token: the index only narrows (LIKE decides), and which
// columns hold it would make it three times as large. columnsize=0 drops the sizes only ranking reads.
QString IndexDefinition(const IndexedTable& t)
{
    return u"CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', tokenize='%4', detail=none, columnsize=0)"_s
        .arg(quoted(t.index), columnList(t), t.table, QLatin1StringView(TokenizerName));
}

const IndexedTable* IndexFor(const QString& table, const QStringList& columns)
{
    const IndexServing by = ServingIndex(table, columns);
    return by.partly ? nullptr : by.index;
}

IndexServing ServingIndex(const QString& table, const QStringList& columns)
{
    // A server's data has no such index: its searches are LIKE alone.
    if (MainOnServer())
        return {};
    for (const IndexedTable& t : IndexedTables()) {
        if (t.table != table)
            continue;
        for (const QString& c : columns)
            if (!t.columns.contains(c))
                return {};
        if (columns.isEmpty())
            return {};
        // Asked of the file each time, so that an index another station finished filling serves whole
        // at once. One not filled at all yet narrows nothing: the search reads the table.
        try {
            const QVariant mark = MainDb().scalar(u"SELECT done FROM "_s + fillTable(t));
            if (!mark.isValid())
                return {&t, false};
            return mark.toLongLong() > 0 ? IndexServing{&t, true} : IndexServing{};
        } catch (const DbError&) {
            return {}; // the search itself says why the data file cannot be read
        }
    }
    return {};
}

QString RowsNamed(const IndexServing& by, bool eachRow)
{
    // Unquoted, as every statement of the program names the tables.
    const IndexedTable& t = *by.index;
    const QString row = (eachRow ? u"+"_s : QString()) + t.table + u".rowid"_s;
    const QString inIndex = u"%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH ?)"_s.arg(row, t.index);
    if (!by.partly)
        return inIndex;
    // The index holds exactly the rows up to its mark (the fill and the triggers keep it so), and
    // the mark is gone once it is whole (the range from NULL names no row). The planner takes both
    // sides by the row number: the index's rows looked up, the rest read as one range. Bounded on both
    // sides, the range is taken for a part of the table: with one bound the planner takes it for a
    // quarter and reads the whole table in the list's order instead, to spare sorting what it finds.
    return u"(%1 OR %2 BETWEEN (SELECT done FROM %3) + 1 AND (SELECT max(rowid) FROM %4))"_s.arg(
        inIndex, row, fillTable(t), t.table);
}

bool IsIndexTable(const QString& name)
{
    for (const IndexedTable& t : IndexedTables())
        if (name == t.index || name.startsWith(t.index + u'_'))
            return true;
    return false;
}

QString MatchQuery(const QString& text)
{
    // LIKE stops reading the typed text at a NUL, as the tokenizer does. With nothing before it,
    // LIKE looks for the empty text, which every row holds and no token can ask for.
    const QString read = text.left(text.indexOf(QChar(0)));
    if (read.isEmpty())
        return {};
    // The index keeps neither positions nor columns, so the text is asked for as its tokens all in one
    // row: its characters, or from three characters on its overlapping triples, cut as the tokenizer
    // cuts them. Each is a quoted string of its own (only the quote itself needs doubling).
    const QByteArray utf8 = read.toUtf8();
    const int length = int(utf8.size());
    QList<int> starts;
    for (int i = 0; i < length; i += charLength(static_cast<unsigned char>(utf8[i]), length - i))
        starts.append(i);
    const int count = int(starts.size());
    starts.append(length);
    const int width = count >= 3 ? 3 : 1;
    QStringList tokens;
    for (int i = 0; i + width <= count; ++i) {
        const QString token = QString::fromUtf8(utf8.mid(starts[i], starts[i + width] - starts[i]));
        tokens.append(u'"' + QString(token).replace(u'"', u"\"\""_s) + u'"');
    }
    tokens.removeDuplicates();
    return tokens.join(u" AND "_s);
}

int RowsFound(const IndexedTable& index, const QString& match)
{
    if (match.isEmpty())
        return FewRows + 1;
    try {
        // Counting stops one row past the limit, so the question costs at most FewRows rows.
        return MainDb()
            .scalar(u"SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT %2)"_s.arg(
                        quoted(index.index), QString::number(FewRows + 1)),
                    {match})
            .toInt();
    } catch (const DbError&) {
        return 0;
    }
}

RowsGathered RowsFound(const IndexServing& by, const QString& match)
{
    if (!by.partly)
        return {RowsFound(*by.index, match), 0};
    if (match.isEmpty())
        return {FewRows + 1, 0};
    try {
        // The count, the mark and the table's last row in one statement: all of the same moment.
        const IndexedTable& t = *by.index;
        QSqlQuery q = MainDb().exec(
            u"SELECT (SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ? LIMIT %2)), (SELECT done FROM %3),"
            u" (SELECT coalesce(max(rowid), 0) FROM %4)"_s.arg(quoted(t.index), QString::number(FewRows + 1),
                                                                fillTable(t), quoted(t.table)),
            {match});
        if (!q.next())
            return {};
        const qint64 found = q.value(0).toLongLong();
        if (q.value(1).isNull()) // filled meanwhile
            return {int(found), 0};
        const qint64 mark = std::max<qint64>(q.value(1).toLongLong(), 1);
        const qint64 last = std::max(q.value(2).toLongLong(), mark);
        const double whole = double(found) * double(last) / double(mark);
        return {whole > FewRows ? FewRows + 1 : int(std::ceil(whole)), last - mark, last};
    } catch (const DbError&) {
        return {};
    }
}

void RegisterTokenizer(const QSqlDatabase& db) { RegisterTokenizer(NativeHandle(db)); }

void RegisterTokenizer(sqlite3* handle)
{
    fts5_api* api = handle ? fts5Of(handle) : nullptr;
    if (!api)
        throw DbError(u"无法打开数据文件。"_s, u"SQLite has no FTS5"_s);
    static fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    void* rule = lettercase::FoldsEveryLetter(handle) ? &everyLetter : nullptr;
    if (api->xCreateTokenizer(api, TokenizerName, rule, &tokenizer, nullptr) != SQLITE_OK)
        throw DbError(u"无法打开数据文件。"_s, QString::fromUtf8(sqlite3_errmsg(handle)));
}

bool Usable(sqlite3* handle, const IndexedTable& t)
{
    // One search of a token: it reads the index's settings, its structure record and one lookup.
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(handle, u"SELECT rowid FROM %1 WHERE %1 MATCH '\"0\"' LIMIT 1"_s.arg(quoted(t.index)).toUtf8().constData(),
                                -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool FindsItsRows(sqlite3* handle, const IndexedTable& t)
{
    // Answers the statement's first row as texts (nothing: no row); false: the statement failed.
    const auto row = [handle](const QString& sql, std::initializer_list<qint64> values, QList<QByteArray>& out) {
        out.clear();
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &q, nullptr) != SQLITE_OK)
            return false;
        int i = 0;
        for (const qint64 v : values)
            sqlite3_bind_int64(q, ++i, v);
        const int rc = sqlite3_step(q);
        if (rc == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(q); ++c)
                out.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(q, c)), sqlite3_column_bytes(q, c)));
        sqlite3_finalize(q);
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    };
    QList<QByteArray> values;
    if (!row(u"SELECT coalesce(max(rowid), 0) FROM "_s + quoted(t.table), {}, values) || values.isEmpty())
        return false;
    qint64 last = values[0].toLongLong();
    // While it is being filled the index holds the rows up to its mark only.
    if (!row(u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '%1'"_s.arg(t.index + u"_fill"_s), {}, values))
        return false;
    if (!values.isEmpty()) {
        if (!row(u"SELECT done FROM "_s + fillTable(t), {}, values))
            return false;
        if (!values.isEmpty())
            last = std::min(last, values[0].toLongLong());
    }
    if (last <= 0)
        return true;
    QStringList texts;
    for (const QString& c : t.columns)
        texts.append(u"coalesce(%1, '')"_s.arg(quoted(c)));
    const QString sample = u"SELECT rowid, %1 FROM %2 WHERE rowid >= ? AND rowid <= ? ORDER BY rowid LIMIT 1"_s.arg(
        texts.join(u", "_s), quoted(t.table));
    const QString lookup = u"SELECT 1 FROM %1 WHERE %1 MATCH ? AND rowid = ?"_s.arg(quoted(t.index));
    constexpr qint64 Samples = 24;
    qint64 next = 1;
    for (qint64 i = 0; i < Samples && next <= last; ++i) {
        const qint64 from = std::max(next, 1 + (last - 1) * i / (Samples - 1));
        if (!row(sample, {from, last}, values))
            return false;
        if (values.isEmpty())
            break;
        const qint64 rowid = values[0].toLongLong();
        next = rowid + 1;
        // The first characters of the first column with text, up to a NUL as the tokenizer reads
        // them, asked for as a search asks (MatchQuery): their overlapping triples, or each of them in a
        // text of fewer than three. Several terms to a row reach more of the index's pages.
        QList<QByteArray> terms;
        for (qsizetype c = 1; c < values.size() && terms.isEmpty(); ++c) {
            const QByteArray& text = values[c];
            const qsizetype length = text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0');
            // Where each of the first eight characters begins, and where the last of them ends.
            QList<qsizetype> starts;
            qsizetype at = 0;
            while (at < length && starts.size() < 8) {
                starts.append(at);
                at += charLength(static_cast<unsigned char>(text[at]), int(length - at));
            }
            const qsizetype count = starts.size();
            starts.append(at);
            const qsizetype width = count >= 3 ? 3 : 1;
            for (qsizetype k = 0; k + width <= count; ++k)
                terms.append(text.mid(starts[k], starts[k + width] - starts[k]));
        }
        if (terms.isEmpty())
            continue;
        QByteArray match;
        for (const QByteArray& term : std::as_const(terms))
            match += (match.isEmpty() ? "\"" : " AND \"") + QByteArray(term).replace('"', "\"\"") + '"';
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(handle, lookup.toUtf8().constData(), -1, &q, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_text(q, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(q, 2, rowid);
        const int rc = sqlite3_step(q);
        sqlite3_finalize(q);
        if (rc != SQLITE_ROW)
            return false;
    }
    return true;
}

namespace {
std::mutex probeHookMutex;
std::function<void()> probeHook;

void runProbeHook()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(probeHookMutex);
        hook = probeHook;
    }
    if (hook)
        hook();
}
} // namespace

void SetProbeHook(std::function<void()> hook)
{
    const std::lock_guard lock(probeHookMutex);
    probeHook = std::move(hook);
}

QStringList DamagedIndexes(sqlite3* handle)
{
    // Another station's save that holds the file past the wait fails a probe as damage would; it
    // says nothing of the index.
    const auto lockedOut = [handle] {
        if ((sqlite3_errcode(handle) & 0xFF) == SQLITE_BUSY)
            throw DbError(StationSavingText, QString::fromUtf8(sqlite3_errmsg(handle)));
    };
    QStringList damaged;
    for (const IndexedTable& t : IndexedTables()) {
        sqlite3_stmt* q = nullptr;
        bool present = false;
        if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", -1, &q, nullptr) == SQLITE_OK) {
            const QByteArray name = t.index.toUtf8();
            sqlite3_bind_text(q, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            present = sqlite3_step(q) == SQLITE_ROW;
        }
        sqlite3_finalize(q);
        if (!present)
            lockedOut();
        if (present)
            runProbeHook();
        // A file of a build before the indexes: its open makes them.
        if (present && (!Usable(handle, t) || !FindsItsRows(handle, t))) {
            lockedOut();
            damaged.append(t.index);
        }
    }
    return damaged;
}

namespace {
std::mutex noticeMutex;
std::function<void(const QString&)> remadeNotice;
} // namespace

QString IndexesRemadeText(const QStringList& indexes)
{
    QStringList tables;
    for (const IndexedTable& t : IndexedTables())
        if (indexes.contains(t.index))
            tables.append(t.table);
    return u"数据文件中%1的搜索索引已经损坏，搜索会找不到记录或者出错。系统已经按数据表把它重新建立，账目没有受到影响。"_s.arg(
        tables.join(u"、"_s));
}

void SetIndexesRemadeNotice(std::function<void(const QString& text)> notice)
{
    const std::lock_guard lock(noticeMutex);
    remadeNotice = std::move(notice);
}

void NoteIndexesRemade(const QStringList& indexes)
{
    qWarning("data file: search indexes made afresh: %s", qPrintable(indexes.join(u", "_s)));
    std::function<void(const QString&)> notice;
    {
        const std::lock_guard lock(noticeMutex);
        notice = remadeNotice;
    }
    if (notice && !indexes.isEmpty())
        notice(IndexesRemadeText(indexes));
}

namespace {

// Sets an index's own records back to those of an empty index, for an index too damaged to open.
void ResetIndex(sqlite3* handle, const IndexedTable& t)
{
    // The records of an empty index are taken from one made here beside it, in this connection's own
    // temporary schema, so they are what this SQLite writes. Writing an index's own tables is refused
    // to a hardened connection, and allowed for these statements only.
    const QString fresh = u"temp.\"quorvel_fresh_index\""_s;
    const QString index = quoted(t.index);
    const auto shadow = [&t](const char* part) { return quoted(t.index + QLatin1StringView(part)); };
    const QStringList statements{
        u"DROP TABLE IF EXISTS %1"_s.arg(fresh),
        IndexDefinition(t).replace(u"CREATE VIRTUAL TABLE "_s + index, u"CREATE VIRTUAL TABLE "_s + fresh),
        u"DELETE FROM main.%1"_s.arg(shadow("_data")),
        u"INSERT INTO main.%1 (id, block) SELECT id, block FROM temp.\"quorvel_fresh_index_data\""_s.arg(shadow("_data")),
        u"DELETE FROM main.%1"_s.arg(shadow("_idx")),
        u"DELETE FROM main.%1"_s.arg(shadow("_config")),
        u"INSERT INTO main.%1 (k, v) SELECT k, v FROM temp.\"quorvel_fresh_index_config\""_s.arg(shadow("_config")),
        u"DROP TABLE %1"_s.arg(fresh),
    };
    int defensive = 1;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    const auto hardened = qScopeGuard([handle, defensive] { sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, defensive, nullptr); });
    for (const QString& sql : statements)
        if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(u"数据库操作失败。"_s, t.index + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace

QStringList RepairIndexes(sqlite3* handle, const QStringList& fresh)
{
    const auto run = [handle](const QString& sql) {
        return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    };
    const auto failed = [handle](const QString& what) {
        return DbError(u"数据库操作失败。"_s, what + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)));
    };
    const auto present = [handle, &failed](const QString& table) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", -1,
                               &statement, nullptr)
            != SQLITE_OK)
            throw failed(table);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw failed(table);
        return rc == SQLITE_ROW;
    };
    QStringList rebuilt;
    for (const IndexedTable& t : IndexedTables()) {
        if (fresh.contains(t.index))
            continue;
        if (!present(t.index))
            continue; // a file of a build before the indexes: its open makes them
        // An index whose own records are unreadable (its structure record or its settings overwritten)
        // cannot even be checked: it is set back to an empty index, which the rebuild below fills.
        const bool opened = Usable(handle, t);
        if (!opened)
            ResetIndex(handle, t);
        // The index checks itself against its own structure; a failure is reported as corruption.
        int rc = opened ? run(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(quoted(t.index))) : SQLITE_CORRUPT;
        // The own check does not follow the way a search takes to the terms: that is tried on a few rows.
        if (rc == SQLITE_OK && !FindsItsRows(handle, t))
            rc = SQLITE_CORRUPT;
        if (rc == SQLITE_OK)
            continue;
        if ((rc & 0xFF) != SQLITE_CORRUPT)
            throw failed(t.index);
        // The index holds nothing but what its table holds: made afresh from it.
        const QString rebuild = u"INSERT INTO %1 (%1) VALUES ('rebuild')"_s.arg(quoted(t.index));
        if (run(rebuild) != SQLITE_OK) {
            // Damage the rebuild's own first step trips over: from an empty index.
            ResetIndex(handle, t);
            if (run(rebuild) != SQLITE_OK)
                throw failed(t.index);
        }
        // Every row is in it now: an index still being filled is done.
        if (present(t.index + u"_fill"_s) && run(u"DELETE FROM "_s + fillTable(t)) != SQLITE_OK)
            throw failed(t.index);
        rebuilt.append(t.index);
    }
    // Marked only where the mark is missing: a check that found nothing writes nothing.
    sqlite3_stmt* version = nullptr;
    int marked = 0;
    if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK
        && sqlite3_step(version) == SQLITE_ROW)
        marked = sqlite3_column_int(version, 0);
    sqlite3_finalize(version);
    if (marked < IndexesChecked && run(u"PRAGMA user_version = %1"_s.arg(IndexesChecked)) != SQLITE_OK)
        throw failed(u"user_version"_s);
    return rebuilt;
}

void RemakeIndexes(sqlite3* handle, const QStringList& only)
{
    const auto failed = [handle](const QString& what) {
        return DbError(u"数据库操作失败。"_s, what + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)));
    };
    const auto value = [handle, &failed](const QString& sql, const QString& bound = {}) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &q, nullptr) != SQLITE_OK)
            throw failed(sql);
        const QByteArray text = bound.toUtf8();
        if (!bound.isNull())
            sqlite3_bind_text(q, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(q);
        const QVariant found = rc != SQLITE_ROW ? QVariant()
            : sqlite3_column_type(q, 0) == SQLITE_INTEGER
            ? QVariant(sqlite3_column_int64(q, 0))
            : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))));
        sqlite3_finalize(q);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw failed(sql);
        return found;
    };
    const auto run = [handle, &failed](const QString& sql) {
        if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw failed(sql);
    };
    for (const IndexedTable& t : IndexedTables()) {
        if (!only.isEmpty() && !only.contains(t.index))
            continue;
        // An index of an earlier definition, or none, is made afresh by the open anyway.
        if (value(u"SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?"_s, t.index).toString() != createSql(t))
            continue;
        ResetIndex(handle, t);
        run(u"CREATE TABLE IF NOT EXISTS %1 (done INTEGER NOT NULL)"_s.arg(fillTable(t)));
        run(u"DELETE FROM "_s + fillTable(t));
        // As a new index is filled: a small table at once, a larger one after the open, while the
        // books are in use (IndexFill).
        if (value(u"SELECT coalesce(max(rowid), 0) FROM "_s + quoted(t.table)).toLongLong() > fillAtOnceUpTo)
            run(u"INSERT INTO %1 (done) VALUES (0)"_s.arg(fillTable(t)));
        else
            run(u"INSERT INTO %1 (%1) VALUES ('rebuild')"_s.arg(quoted(t.index)));
    }
    if (value(u"PRAGMA user_version"_s).toInt() < IndexesChecked)
        run(u"PRAGMA user_version = %1"_s.arg(IndexesChecked));
}

namespace {

QString insertRows(const IndexedTable& t)
{
    return u"INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3 WHERE rowid > ? AND rowid <= ?"_s.arg(
        quoted(t.index), columnList(t), quoted(t.table));
}

qint64 lastRow(Db& db, const IndexedTable& t)
{
    return db.scalar(u"SELECT coalesce(max(rowid), 0) FROM %1"_s.arg(quoted(t.table))).toLongLong();
}

// Fills a new, empty index from its table: what 'rebuild' does, in slices of the row numbers so that
// the window can say how far it is. The index's pending terms are held in memory in bigger batches
// while it is filled, so that it writes fewer, larger segments and merges them less often.
void fill(Db& db, const IndexedTable& t, qint64 last)
{
    upgrade::Step(u"正在升级数据文件：建立搜索索引（%1）"_s.arg(t.table), last);
    const QString index = quoted(t.index);
    db.exec(u"INSERT INTO %1 (%1, rank) VALUES ('hashsize', %2)"_s.arg(index).arg(64 * 1024 * 1024));
    const QString sql = insertRows(t);
    constexpr qint64 Slice = 20000;
    for (qint64 from = 0; from < last; from += Slice) {
        db.exec(sql, {from, from + Slice});
        upgrade::Advance(std::min(from + Slice, last));
    }
    // Back to the engine's own batch (1 MB) for the program's everyday writes.
    db.exec(u"INSERT INTO %1 (%1, rank) VALUES ('hashsize', %2)"_s.arg(index).arg(1024 * 1024));
}

enum class Slice { Done, Filled, Busy };

// The fill's own connection to the data file, used by its thread alone.
class FillConnection {
public:
    explicit FillConnection(const QString& path)
    {
        const auto holding = forkguard::HoldForks();
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const DbError error = failed(u"open"_s);
            sqlite3_close(m_handle);
            m_handle = nullptr;
            throw error;
        }
        // Another connection's lock is waited for between slices, where a stop is seen at once: a
        // slice that meets one only briefly gives way.
        HardenConnection(m_handle);
        sqlite3_busy_timeout(m_handle, 20);
        // A slice's commit does not wait for the disk: it would hold the write lock through the sync,
        // and the operator's next write with it (on a busy disk, hundreds of ms at the first login
        // after an upgrade). A slice lost to a power cut is filled again from the mark, which it
        // wrote in the same transaction; the log reaches the disk at the next copy into the file or
        // with the program's next commit, which syncs the whole log. Only with a log: a file shared
        // over the network keeps a rollback journal, which needs every sync to stay whole.
        if (InWalMode(m_handle))
            sqlite3_exec(m_handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        RegisterTokenizer(m_handle);
        lettercase::Register(m_handle);
    }
    ~FillConnection()
    {
        const auto holding = forkguard::HoldForks();
        sqlite3_close(m_handle);
    }
    FillConnection(const FillConnection&) = delete;
    FillConnection& operator=(const FillConnection&) = delete;

    sqlite3* handle() const { return m_handle; }

    // Runs one statement with its integer values bound; answers the first column of its first row
    // (nothing when it has none). Busy: SQLITE_BUSY, whatever the statement was doing.
    std::optional<qint64> run(const QString& sql, std::initializer_list<qint64> values = {}, int* busy = nullptr)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            throw failed(sql);
        int i = 0;
        for (const qint64 v : values)
            sqlite3_bind_int64(statement, ++i, v);
        const int rc = sqlite3_step(statement);
        std::optional<qint64> first;
        if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
            first = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        if (busy && (rc & 0xFF) == SQLITE_BUSY) {
            *busy = rc;
            return {};
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw failed(sql);
        return first;
    }

private:
    DbError failed(const QString& what) const
    {
        return DbError(u"数据库操作失败。"_s, what + u": "_s + QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }

    sqlite3* m_handle = nullptr;
};

// The order the indexes are filled in after an open: the goods lines first. Without its index a
// search of the trades' own columns reads that one table; a search of the goods lines tests the goods
// lines of every trade it walks in the list's order, each looked up through another index, or reads
// every goods line. At 200 000 trades, searched back to back during the fill, a customer's name took
// 40-60 ms from the table alone and a goods item's name 60-130 ms walking the trades, and 20-35 ms
// once the goods lines' index held most of its rows.
const QList<const IndexedTable*>& FillOrder()
{
    static const QList<const IndexedTable*> order = [] {
        QList<const IndexedTable*> tables;
        for (const IndexedTable& t : IndexedTables())
            tables.insert(t.table == u"货品列表"_s ? 0 : tables.size(), &t);
        return tables;
    }();
    return order;
}

// Fills up to `rows` more rows of the first index still being filled, in a transaction of its own.
// The rows past the mark are read under the write lock, so a row the program or another station added
// meanwhile is taken too; a row added after the last slice is kept in step by the triggers.
// Another connection's write lock is not waited for (Slice::Busy).
Slice fillSlice(FillConnection& c, qint64 rows)
{
    for (const IndexedTable* filled : FillOrder()) {
        const IndexedTable& t = *filled;
        if (!c.run(u"SELECT 1 FROM "_s + fillTable(t)))
            continue;
        int busy = 0;
        c.run(u"BEGIN IMMEDIATE"_s, {}, &busy);
        if (busy)
            return Slice::Busy;
        // Whole or not at all: anything but the commit leaves the slice undone.
        bool committed = false;
        const auto rollback = qScopeGuard([&c, &committed] {
            if (!committed)
                sqlite3_exec(c.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        });
        const std::optional<qint64> mark = c.run(u"SELECT done FROM "_s + fillTable(t));
        const qint64 last = *c.run(u"SELECT coalesce(max(rowid), 0) FROM "_s + quoted(t.table));
        bool whole = true;
        if (mark && *mark < last) {
            const qint64 to = std::min(*mark + rows, last);
            c.run(insertRows(t), {*mark, to}, &busy);
            if (busy)
                return Slice::Busy;
            c.run(u"UPDATE %1 SET done = ?"_s.arg(fillTable(t)), {to});
            whole = to >= last;
        }
        if (whole)
            c.run(u"DELETE FROM "_s + fillTable(t));
        c.run(u"COMMIT"_s, {}, &busy);
        if (busy)
            return Slice::Busy;
        committed = true;
        return Slice::Filled;
    }
    return Slice::Done;
}

// Tests: rows per slice (0: as the slices' time says) and how many slices may still run (-1: any).
std::atomic<qint64> testSliceRows{0};
std::atomic<int> testSlicesLeft{-1};

} // namespace

struct IndexFill::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    sqlite3* handle = nullptr; // while the thread's connection is open: interrupted to stop it
};

IndexFill::IndexFill(const QString& path) : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state, path] {
        RunBelowUiThread();
        // Waits for so long, or until asked to stop; true when asked.
        const auto pause = [&state](int ms) {
            std::unique_lock lock(state->mutex);
            return state->wake.wait_for(lock, std::chrono::milliseconds(ms), [&state] { return state->stop; });
        };
        try {
            FillConnection c(path);
            {
                const std::lock_guard lock(state->mutex);
                if (state->stop)
                    return;
                state->handle = c.handle();
            }
            const auto closing = qScopeGuard([&state] {
                const std::lock_guard lock(state->mutex);
                state->handle = nullptr;
            });
            // Slices of about 40 ms: a write of the program waits at most that long for one to end.
            qint64 rows = 4000;
            for (;;) {
                if (pause(0))
                    return;
                // The program waits to write or to fork a reader's copy, or counts a list on a thread
                // of its own: the slice begins after it.
                if (ProgramWaitsToWrite() || forkguard::ForkWaiting() || FileCountsRunning()) {
                    pause(2);
                    continue;
                }
                if (testSlicesLeft == 0) {
                    pause(5);
                    continue;
                }
                if (testSlicesLeft > 0)
                    --testSlicesLeft;
                QElapsedTimer clock;
                clock.start();
                Slice done = Slice::Busy;
                int wait = 100; // another connection writing
                try {
                    const auto holding = forkguard::HoldForks();
                    done = fillSlice(c, testSliceRows > 0 ? testSliceRows.load() : rows);
                } catch (const DbError&) {
                    // The file full or unreadable, or the fill stopped: tried again in a while;
                    // searches meanwhile read the table.
                    wait = 500;
                }
                if (done == Slice::Done)
                    break;
                if (done == Slice::Busy) {
                    if (pause(wait))
                        return;
                    continue;
                }
                const qint64 ms = clock.elapsed();
                if (ms < 20)
                    rows = std::min<qint64>(rows * 2, 1 << 20);
                else if (ms > 60)
                    rows = std::max<qint64>(rows / 2, 100);
            }
        } catch (const DbError&) {
            // The file cannot be opened here: the next open fills it.
            return;
        }
        // The slices' index pages came and went through the heap: what it keeps of them is given back
        // to the system once, now that the index is whole.
        malloc_trim(0);
    });
}

IndexFill::~IndexFill()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        // The statement under way stops at once and its slice is rolled back.
        if (m_state->handle)
            sqlite3_interrupt(m_state->handle);
    }
    m_state->wake.notify_all();
    m_thread.join();
}

void FillForTests(qint64 rowsPerSlice, int slices)
{
    testSliceRows = rowsPerSlice;
    testSlicesLeft = slices;
}

void PrepareIndexes(Db& db)
{
    QStringList fresh;
    for (const IndexedTable& t : IndexedTables()) {
        // A missing index (a file of an earlier build) or one of another definition is made afresh
        // and filled once; an index in step is left alone, so an open costs nothing more.
        const QString wanted = createSql(t);
        const auto stored = [&db, &t] {
            return db.scalar(u"SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?"_s, {t.index});
        };
        const auto hasMark = [&db, &t] {
            return db.exists(u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"_s, {t.index + u"_fill"_s});
        };
        if (stored().toString() != wanted || !hasMark()) {
            Transaction tx(db);
            // Asked again under the write lock: another station may have made it while this one waited.
            if (!hasMark())
                db.exec(u"CREATE TABLE %1 (done INTEGER NOT NULL)"_s.arg(fillTable(t)));
            const QVariant now = stored();
            if (now.toString() != wanted) {
                bool reported = false;
                if (!now.isNull()) {
                    // Reads every page of the old index to give it back: on years of books, a while.
                    upgrade::Step(u"正在升级数据文件：去掉旧的搜索索引（%1）"_s.arg(t.table));
                    db.exec(u"DROP TABLE "_s + quoted(t.index));
                    reported = true;
                }
                db.exec(wanted);
                db.exec(u"DELETE FROM "_s + fillTable(t));
                // Years of rows are filled after the open, while the program is already in use.
                const qint64 last = lastRow(db, t);
                if (last > fillAtOnceUpTo) {
                    db.exec(u"INSERT INTO %1 (done) VALUES (0)"_s.arg(fillTable(t)));
                } else {
                    fill(db, t, last);
                    reported = true;
                }
                fresh.append(t.index);
                if (reported)
                    upgrade::Writing();
            }
            tx.commit();
        }

        // TEMP triggers live only in this connection: a tool without the tokenizer that writes to the
        // table is not stopped by a trigger it cannot run. Only a change of an indexed column touches
        // the index, so state changes and money columns cost nothing extra. While the index is being
        // filled, only the rows up to its mark are in it and kept in step; the filling takes the rest.
        const QString index = quoted(t.index);
        const QString table = quoted(t.table);
        const QString names = columnList(t);
        const auto filled = [&t](const char* row) {
            return u" WHERE NOT EXISTS (SELECT 1 FROM main.%1 WHERE %2.rowid > done);"_s.arg(fillTable(t),
                                                                                          QLatin1StringView(row));
        };
        const QString added = u"INSERT INTO %1 (rowid, %2) SELECT new.rowid, %3"_s.arg(index, names, columnList(t, u"new."_s))
            + filled("new");
        const QString removed = u"INSERT INTO %1 (%1, rowid, %2) SELECT 'delete', old.rowid, %3"_s.arg(
                                    index, names, columnList(t, u"old."_s))
            + filled("old");
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 BEGIN %3 END"_s.arg(
            quoted(t.index + u"_ai"_s), table, added));
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER DELETE ON main.%2 BEGIN %3 END"_s.arg(
            quoted(t.index + u"_ad"_s), table, removed));
        db.exec(u"CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON main.%3 BEGIN %4 %5 END"_s.arg(
            quoted(t.index + u"_au"_s), names, table, removed, added));
    }

    // A file no build has checked yet (one written before NULs were kept out of the tokens) has its
    // indexes checked here, once: the mark it then carries spares every later open the cost. The
    // indexes just made need no check.
    const auto checked = [&db] { return db.scalar(u"PRAGMA user_version"_s).toInt() >= IndexesChecked; };
    if (!checked()) {
        Transaction tx(db);
        if (!checked())
            RepairIndexes(NativeHandle(db.database()), fresh);
        tx.commit();
    }
}

bool Filling(Db& db)
{
    if (db.onServer())
        return false; // a server's books have no such index
    return std::any_of(IndexedTables().begin(), IndexedTables().end(),
                       [&db](const IndexedTable& t) { return filling(db, t); });
}

std::unique_ptr<IndexFill> FillInBackground(Db& db)
{
    return std::make_unique<IndexFill>(QString::fromUtf8(sqlite3_db_filename(NativeHandle(db.database()), "main")));
}

void FillAtOnceUpTo(qint64 rows) { fillAtOnceUpTo = rows; }

} // namespace substring
