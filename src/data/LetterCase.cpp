#include "data/LetterCase.h"

#include "data/DbError.h"
#include "data/UpgradeProgress.h"

#include <QChar>
#include <QHash>

#include <algorithm>
#include <cstring>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace lettercase {

namespace {

// Bytes that are not UTF-8 stand for themselves, above every code point, so that the order stays total.
constexpr char32_t NotUtf8 = 0x110000;

// The next code point of a UTF-8 text as written; a byte that is not UTF-8 stands for itself.
char32_t decodeAt(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    const int length = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (length == 0 || end - p < length) {
        ++p;
        return NotUtf8 + b;
    }
    char32_t c = b & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return NotUtf8 + b;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are bytes, not characters.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF)) {
        ++p;
        return NotUtf8 + b;
    }
    p += length;
    return c;
}

// The rules a data file's NOCASE indexes may be ordered by (Register reads which from the mark).
enum class Rule {
    AsciiLetters, // SQLite's own: ASCII letters only
    Earlier,      // every letter, as earlier builds folded them: U+0130 left as it is
    EveryLetter,  // every letter, as the server folds it
};

// The server's lower(): the simple lower-case mapping of every code point, which its C library takes
// from the same Unicode tables as Qt, except that U+0130 (the capital I with a dot) lowers to "i" there
// and stays as it is in Qt. Folded and every comparison of the rule take this one mapping.
char32_t lower(char32_t c) { return c == 0x130 ? U'i' : QChar::toLower(c); }

// ASCII letters as SQLite folds them; every other letter to its lower case by the rule.
char32_t fold(char32_t c, Rule rule = Rule::EveryLetter)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    if (c >= NotUtf8 || rule == Rule::AsciiLetters)
        return c;
    return rule == Rule::EveryLetter ? lower(c) : QChar::toLower(c);
}

char32_t foldedAt(const unsigned char*& p, const unsigned char* end) { return fold(decodeAt(p, end)); }

// The rules as user data of the collation and LIKE: their addresses stand for them.
constexpr Rule RuleEarlier = Rule::Earlier;
constexpr Rule RuleEveryLetter = Rule::EveryLetter;

int compareEveryLetter(void* ruleData, int n1, const void* s1, int n2, const void* s2)
{
    const Rule rule = *static_cast<const Rule*>(ruleData);
    auto a = static_cast<const unsigned char*>(s1);
    auto b = static_cast<const unsigned char*>(s2);
    const unsigned char* aEnd = a + n1;
    const unsigned char* bEnd = b + n2;
    while (a < aEnd && b < bEnd) {
        // Every index seek and sort on a text key comes through here, a dozen times a row: ASCII takes
        // neither the decoding nor the wider table, and a character equal as written needs no folding.
        if ((*a | *b) < 0x80) {
            if (*a != *b) {
                const char32_t x = fold(*a), y = fold(*b);
                if (x != y)
                    return x < y ? -1 : 1;
            }
            ++a;
            ++b;
            continue;
        }
        const char32_t x = decodeAt(a, aEnd);
        const char32_t y = decodeAt(b, bEnd);
        if (x != y) {
            const char32_t fx = fold(x, rule), fy = fold(y, rule);
            if (fx != fy)
                return fx < fy ? -1 : 1;
        }
    }
    return (a < aEnd) - (b < bEnd);
}

// SQLite's own NOCASE, word for word, for a connection that gave it up and must have it back.
int compareAsciiLetters(void*, int n1, const void* s1, int n2, const void* s2)
{
    const int r = sqlite3_strnicmp(static_cast<const char*>(s1), static_cast<const char*>(s2), n1 < n2 ? n1 : n2);
    return r != 0 ? r : n1 - n2;
}

// Whether the two rules may order the text differently: it holds a letter outside ASCII that has a lower
// case, a NUL (where SQLite's own stops comparing) or bytes that are not UTF-8.
bool orderMoves(const unsigned char* p, int n)
{
    const unsigned char* end = p + n;
    while (p < end) {
        if (*p == 0)
            return true;
        const char32_t c = decodeAt(p, end);
        if (c >= NotUtf8 || (c >= 0x80 && fold(c) != c))
            return true;
    }
    return false;
}

void orderMovesFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) != SQLITE_TEXT) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto text = static_cast<const unsigned char*>(sqlite3_value_text(values[0]));
    sqlite3_result_int(context, orderMoves(text, sqlite3_value_bytes(values[0])) ? 1 : 0);
}

// LIKE as SQLite's own reads it, letters folded by the rule: '%' any run of characters, '_' one
// character, the escape character makes the next one plain; the text and the pattern end at a NUL.
bool likeMatches(const unsigned char* p, const unsigned char* pEnd, const unsigned char* s, const unsigned char* sEnd,
                 char32_t escape, Rule rule)
{
    const unsigned char* starP = nullptr; // after the last '%' passed, and where the text stood then
    const unsigned char* starS = nullptr;
    while (p < pEnd || s < sEnd) {
        if (p < pEnd) {
            const unsigned char* q = p;
            char32_t wanted = decodeAt(q, pEnd);
            bool plain = false;
            if (wanted == escape) {
                if (q == pEnd)
                    return false;
                wanted = decodeAt(q, pEnd);
                plain = true;
            }
            if (!plain && wanted == '%') {
                starP = p = q;
                starS = s;
                continue;
            }
            if (s < sEnd) {
                const unsigned char* t = s;
                const char32_t c = decodeAt(t, sEnd);
                if ((!plain && wanted == '_') || fold(wanted, rule) == fold(c, rule)) {
                    p = q;
                    s = t;
                    continue;
                }
            }
        }
        // A mismatch: the last '%' takes one character more, if there is one.
        if (!starP || starS >= sEnd)
            return false;
        decodeAt(starS, sEnd);
        p = starP;
        s = starS;
    }
    return true;
}

// like(pattern, text[, escape]); its user data is its rule, none for SQLite's own.
void likeFunction(sqlite3_context* context, int count, sqlite3_value** values)
{
    const auto pattern = static_cast<const unsigned char*>(sqlite3_value_text(values[0]));
    const int patternBytes = sqlite3_value_bytes(values[0]);
    if (patternBytes > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const auto endOf = [](const unsigned char* t) { return t + std::strlen(reinterpret_cast<const char*>(t)); };
    char32_t escape = char32_t(-1);
    if (count == 3) {
        const auto e = static_cast<const unsigned char*>(sqlite3_value_text(values[2]));
        if (!e)
            return;
        const unsigned char* end = endOf(e);
        const unsigned char* after = e;
        escape = e == end ? 0 : decodeAt(after, end);
        if (e == end || after != end) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const auto text = static_cast<const unsigned char*>(sqlite3_value_text(values[1]));
    if (!pattern || !text)
        return;
    const auto rule = static_cast<const Rule*>(sqlite3_user_data(context));
    sqlite3_result_int(context,
                       likeMatches(pattern, endOf(pattern), text, endOf(text), escape, rule ? *rule : Rule::AsciiLetters) ? 1 : 0);
}

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* handle, const QString& sql) { sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool next() { return st && sqlite3_step(st) == SQLITE_ROW; }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    }
    int integer(int column) const { return sqlite3_column_int(st, column); }
};

int exec(sqlite3* handle, const QString& sql)
{
    return sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

bool marked(sqlite3* handle)
{
    return Statement(handle, u"SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = '%1'"_s.arg(MarkTable))
        .next();
}

// The mark's probe: texts whose order tells the rules apart, held by the mark's unique NOCASE index.
// Whatever rebuilds a file's indexes (REINDEX, VACUUM, by this program or another tool) rebuilds that
// one too, by the rule of the connection that does it: its order says which rule the file's indexes
// were last built by, read from four entries at every open.
const QStringList& probeOrder(Rule rule)
{
    static const QStringList everyLetter{u"İ"_s, u"j"_s, u"ａ"_s, u"Ｚ"_s}; // "i" < "j" < "ａ" < "ｚ"
    static const QStringList earlier{u"j"_s, u"İ"_s, u"ａ"_s, u"Ｚ"_s};     // U+0130 as it stands
    static const QStringList asciiLetters{u"j"_s, u"İ"_s, u"Ｚ"_s, u"ａ"_s}; // the full-width ones unfolded
    return rule == Rule::EveryLetter ? everyLetter : rule == Rule::Earlier ? earlier : asciiLetters;
}

// The name SQLite gives the index of the probe's UNIQUE.
constexpr auto ProbeIndex = "sqlite_autoindex_nocase_every_letter_1"_L1;

// The rule the file's NOCASE indexes are ordered by.
Rule ruleOf(sqlite3* handle)
{
    if (!marked(handle))
        return Rule::AsciiLetters;
    Statement probe(handle, u"SELECT probe FROM %1 INDEXED BY %2 ORDER BY probe"_s.arg(MarkTable, ProbeIndex));
    // The mark of an earlier build has no probe, and that build folded by the earlier rule.
    if (!probe.st)
        return Rule::Earlier;
    QStringList order;
    while (probe.next())
        order.append(probe.text(0));
    for (const Rule rule : {Rule::EveryLetter, Rule::Earlier})
        if (order == probeOrder(rule))
            return rule;
    // Rebuilt by SQLite's own rule (a tool's REINDEX or VACUUM), or by one that nobody can tell.
    return Rule::AsciiLetters;
}

// The collation and the LIKE of the rule. A connection that never left SQLite's own rule keeps SQLite's
// own LIKE (Register), which indexes can serve; one that gave up the wider rule gets its like of ours.
void useRule(sqlite3* handle, Rule rule)
{
    void* ruleData = const_cast<Rule*>(rule == Rule::EveryLetter ? &RuleEveryLetter
                                       : rule == Rule::Earlier   ? &RuleEarlier
                                                                 : nullptr);
    sqlite3_create_collation_v2(handle, "NOCASE", SQLITE_UTF8, ruleData,
                                ruleData ? compareEveryLetter : compareAsciiLetters, nullptr);
    for (const int count : {2, 3})
        sqlite3_create_function_v2(handle, "like", count, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   ruleData, likeFunction, nullptr, nullptr, nullptr);
}

// Marks the file on this connection, which compares by the wider rule: the probe goes in in its order.
int mark(sqlite3* handle)
{
    if (const int rc = exec(handle, u"CREATE TABLE %1 (probe TEXT COLLATE NOCASE UNIQUE)"_s.arg(MarkTable)); rc != SQLITE_OK)
        return rc;
    QStringList values;
    for (const QString& probe : probeOrder(Rule::EveryLetter))
        values.append(u"('%1')"_s.arg(probe));
    return exec(handle, u"INSERT INTO %1 (probe) VALUES %2"_s.arg(MarkTable, values.join(u", "_s)));
}

struct Index {
    QString table, name;
    bool unique = false;
    QStringList columns;   // the NOCASE ones, by name
    bool byExpression = false;
};

// The indexes that compare text by NOCASE, table by table.
QList<Index> nocaseIndexes(sqlite3* handle)
{
    QList<Index> found;
    Statement tables(handle, u"SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                             "AND sql NOT LIKE 'CREATE VIRTUAL%' AND name <> '%1' ORDER BY name"_s.arg(MarkTable));
    while (tables.next()) {
        const QString table = tables.text(0);
        Statement indexes(handle, u"SELECT name, \"unique\" FROM pragma_index_list(?1)"_s);
        sqlite3_bind_text(indexes.st, 1, table.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        while (indexes.next()) {
            Index index{table, indexes.text(0), indexes.integer(1) != 0, {}, false};
            Statement columns(handle, u"SELECT cid, name FROM pragma_index_xinfo(?1) WHERE key = 1 AND coll = 'NOCASE' COLLATE BINARY"_s);
            const QByteArray name = index.name.toUtf8();
            sqlite3_bind_text(columns.st, 1, name.constData(), -1, SQLITE_TRANSIENT);
            while (columns.next()) {
                if (columns.integer(0) < 0)
                    index.byExpression = true;
                else
                    index.columns.append(columns.text(1));
            }
            if (!index.columns.isEmpty() || index.byExpression)
                found.append(index);
        }
    }
    return found;
}

// The values of a unique index's columns that fold to one key under the wider rule.
QStringList clashesOf(sqlite3* handle, const Index& index)
{
    QStringList terms;
    for (const QString& column : index.columns)
        terms.append(quoted(column));
    QHash<QString, QStringList> byKey;
    QStringList order;
    Statement rows(handle, u"SELECT %1 FROM %2"_s.arg(terms.join(u", "_s), quoted(index.table)));
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < index.columns.size(); ++i)
            values.append(rows.text(i));
        const QString value = values.join(u" / "_s);
        QStringList& same = byKey[Folded(value)];
        if (same.isEmpty())
            order.append(Folded(value));
        if (!same.contains(value))
            same.append(value);
    }
    QStringList lines;
    for (const QString& key : order)
        if (const QStringList& same = byKey[key]; same.size() > 1)
            lines.append(u"%1.%2：%3"_s.arg(index.table, index.columns.join(u"/"_s), same.join(u"、"_s)));
    return lines;
}

} // namespace

QString Folded(const QString& text)
{
    QString folded;
    folded.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const char32_t lowered = lower(c);
        if (QChar::requiresSurrogates(lowered)) {
            folded.append(QChar(QChar::highSurrogate(lowered)));
            folded.append(QChar(QChar::lowSurrogate(lowered)));
        } else {
            folded.append(QChar(lowered));
        }
    }
    return folded;
}

char32_t NextFolded(const unsigned char*& p, const unsigned char* end) { return foldedAt(p, end); }

void Mark(sqlite3* handle)
{
    useRule(handle, Rule::EveryLetter);
    if (mark(handle) != SQLITE_OK)
        throw DbError(u"数据库操作失败。"_s, QString::fromUtf8(sqlite3_errmsg(handle)));
}

bool FoldsEveryLetter(sqlite3* handle) { return handle && marked(handle); }

bool ConversionDue(sqlite3* handle) { return handle && ruleOf(handle) != Rule::EveryLetter; }

void RegisterFunctions(sqlite3* handle)
{
    if (handle)
        sqlite3_create_function_v2(handle, "nocase_order_moves", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                                   orderMovesFunction, nullptr, nullptr, nullptr);
}

void Register(sqlite3* handle)
{
    if (!handle)
        return;
    if (const Rule rule = ruleOf(handle); rule != Rule::AsciiLetters)
        useRule(handle, rule);
}

QStringList Convert(sqlite3* handle, const QList<Dependent>& dependents)
{
    if (!handle)
        return {};
    if (ruleOf(handle) == Rule::EveryLetter) {
        useRule(handle, Rule::EveryLetter);
        return {};
    }
    // Another station's open may be converting it: this one must not go on by the rule it had.
    if (exec(handle, u"BEGIN IMMEDIATE"_s) != SQLITE_OK)
        throw DbError(u"数据正忙（另一台电脑正在打开或保存数据），请稍后再试。"_s, QString::fromUtf8(sqlite3_errmsg(handle)));
    // The file keeps the order it had, and the connection compares by it.
    const auto giveUp = [&] {
        exec(handle, u"ROLLBACK"_s);
        useRule(handle, ruleOf(handle));
    };
    QStringList refused;
    try {
        // Asked again under the write lock: another station may have converted the file meanwhile.
        if (ruleOf(handle) == Rule::EveryLetter) {
            exec(handle, u"COMMIT"_s);
            useRule(handle, Rule::EveryLetter);
            return {};
        }
        const QList<Index> indexes = nocaseIndexes(handle);
        // One pass over each table finds the columns holding a text whose place the wider rule changes.
        QHash<QString, QStringList> columnsByTable;
        const auto watch = [&columnsByTable](const QString& table, const QStringList& columns) {
            for (const QString& column : columns)
                if (!columnsByTable[table].contains(column))
                    columnsByTable[table].append(column);
        };
        for (const Index& index : indexes)
            watch(index.table, index.columns);
        for (const Dependent& d : dependents)
            watch(d.table, d.columns);
        if (!columnsByTable.isEmpty())
            upgrade::Step(u"正在升级数据文件：检查文字比较"_s, columnsByTable.size());
        QHash<QString, QStringList> moving;
        qint64 done = 0;
        for (auto it = columnsByTable.cbegin(); it != columnsByTable.cend(); ++it) {
            QStringList terms;
            for (const QString& column : it.value())
                terms.append(u"max(nocase_order_moves(%1))"_s.arg(quoted(column)));
            Statement scan(handle, u"SELECT %1 FROM %2"_s.arg(terms.join(u", "_s), quoted(it.key())));
            // A column that cannot be read keeps the file as it is.
            if (!scan.next()) {
                refused.append(u"%1：%2"_s.arg(it.key(), QString::fromUtf8(sqlite3_errmsg(handle))));
                continue;
            }
            for (int i = 0; i < it.value().size(); ++i)
                if (scan.integer(i))
                    moving[it.key()].append(it.value()[i]);
            upgrade::Advance(++done);
        }
        if (!refused.isEmpty()) {
            giveUp();
            return refused;
        }
        useRule(handle, Rule::EveryLetter);
        const auto moves = [&moving](const QString& table, const QStringList& columns) {
            const QStringList& moved = moving[table];
            return std::any_of(columns.begin(), columns.end(), [&moved](const QString& c) { return moved.contains(c); });
        };
        for (const Index& index : indexes) {
            if (!index.byExpression && !moves(index.table, index.columns))
                continue;
            if (const int rc = exec(handle, u"REINDEX %1"_s.arg(quoted(index.name))) & 0xFF; rc != SQLITE_OK) {
                const QStringList clashes = rc == SQLITE_CONSTRAINT && index.unique ? clashesOf(handle, index) : QStringList{};
                refused.append(clashes.isEmpty() ? QStringList{u"%1：%2"_s.arg(index.name, QString::fromUtf8(sqlite3_errmsg(handle)))}
                                                 : clashes);
            }
        }
        for (const Dependent& d : dependents)
            if (moves(d.table, d.columns))
                for (const QString& statement : d.statements)
                    if (refused.isEmpty() && exec(handle, statement) != SQLITE_OK)
                        refused.append(u"%1：%2"_s.arg(statement, QString::fromUtf8(sqlite3_errmsg(handle))));
        // A mark of an earlier rule goes with its probe; the new one's probe is ordered by this rule.
        if (refused.isEmpty()
            && exec(handle, u"DROP TABLE IF EXISTS %1"_s.arg(MarkTable)) == SQLITE_OK
            && mark(handle) == SQLITE_OK
            && exec(handle, u"COMMIT"_s) == SQLITE_OK)
            return {};
    } catch (...) {
        giveUp();
        throw;
    }
    giveUp();
    if (refused.isEmpty())
        refused.append(QString::fromUtf8(sqlite3_errmsg(handle)));
    return refused;
}

} // namespace lettercase
