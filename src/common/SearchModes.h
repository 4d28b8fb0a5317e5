#pragma once
// The search bars of the list windows: a table of modes (caption → which columns, which kind of test)
// that turns the chosen mode and the typed text into one bound condition. Windows offer the captions
// and pass what the operator chose and typed; services add the condition to their list statement.
// Nothing typed ever reaches the SQL text: column names come from the mode table, values are bound.
//
// The condition is built in one place for every kind. The "contains" kind is served by the table's
// substring index (data/SubstringIndex.h) where one covers the mode's columns, with LIKE deciding
// among the rows it names, so the rows found are LIKE's; callers see only the fragment and its values,
// never how it tests.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// What a mode tests.
enum class SearchKind {
    All,         // no condition: every row ("显示全部"); the text is not used
    Contains,    // the text anywhere in one of the columns, % _ and \ taken literally
    Exact,       // one of the columns equals the text (text columns compare without regard to case)
    WholeNumber, // one of the columns equals the text read as a whole number; other text is refused
};

// A mode over the rows of another table: a listed row matches when one of its rows there does
// (EXISTS, looked up by the related table's index on `column`).
struct SearchRelation {
    QString table;        // "货品列表"
    QString column;       // its column that refers to the listed row: "交易编号"
    QString listedColumn; // the listed table's column it refers to: "交易编号"
    // Each related row refers to one listed row (the listed column is unique there): as many listed
    // rows hold a text as related rows do, at most.
    bool oneListedRowEach = false;
};

struct SearchMode {
    QString caption;     // as the mode box shows it
    SearchKind kind = SearchKind::All;
    QStringList columns; // of the listed table, or of the relation's table; tests joined by OR
    std::optional<SearchRelation> relation = std::nullopt;
};

// A condition with its bound values, in the order the placeholders appear.
struct SearchCondition {
    QString sql; // bracketed, without WHERE or AND; empty: no condition
    QVariantList params;
    // The same rows by another plan, to count them all (empty: sql): a condition that fills a page by
    // walking the list's order (a text in very many related rows: a page costs a page of rows, a count
    // every row) is counted sooner by gathering the related rows that match in bulk.
    QString countSql = {};
    QVariantList countParams = {};

    bool isEmpty() const { return sql.isEmpty(); }
    // " WHERE (…)" for a statement without a condition of its own, " AND (…)" for one with; empty
    // when there is no condition.
    QString where() const { return isEmpty() ? QString() : QStringLiteral(" WHERE ") + sql; }
    QString andWhere() const { return isEmpty() ? QString() : QStringLiteral(" AND ") + sql; }
    // The condition to count the rows with.
    SearchCondition counting() const { return countSql.isEmpty() ? *this : SearchCondition{countSql, countParams}; }
};

// How the typed text is taken.
enum class SearchText {
    Trimmed, // without blanks around it, as every search bar takes it
    AsTyped, // exactly as typed, blanks included (the pickers)
};

inline const QString EmptySearchMessage = QStringLiteral("请输入查询内容后再查询！");
inline const QString NotANumberMessage = QStringLiteral("请输入数字！");

// How many rows the list holds before it is searched, which decides how a mode over a related table
// looks for its rows (the rows found are the same).
enum class ListedRows {
    Many, // a whole table: the related rows that hold the text are gathered and their listed rows looked up
    Few,  // a part that an index of the listed table reads quickly (a step's open trades): each is tested
};

// The modes of one list over one table. The table's name qualifies every column, so the statement the
// condition joins must name the table itself (FROM 交易, not an alias).
class SearchModeTable {
public:
    // `fallback` is the caption of the mode that any other text in the mode box searches with (the
    // fuzzy search); it must be one of the modes.
    SearchModeTable(QString table, QList<SearchMode> modes, const QString& fallback);

    const QString& table() const { return m_table; }
    // Every caption in the table's order (the fallback included).
    QStringList captions() const;
    // The mode of a caption; the fallback for a caption that is none of them.
    const SearchMode& mode(const QString& caption) const;

    // The condition of the mode for the typed text. Throws AppError: EmptySearchMessage when no text is
    // left (for every mode, "显示全部" included), NotANumberMessage when a WholeNumber mode gets a text
    // that is no whole number.
    SearchCondition condition(const QString& caption, const QString& typed, SearchText how = SearchText::Trimmed,
                              ListedRows listed = ListedRows::Many) const;

private:
    QString m_table;
    QList<SearchMode> m_modes;
    qsizetype m_fallback = 0;
};

// Tests: on a server a word a related table holds in more than `rows` rows, judged from a sample of
// one row in `share`, is tested on the listed rows instead of gathered from the index (100, 20 000).
void JudgeCommonWords(int share, qint64 rows);
// Tests: a list of few rows gathers the related rows its index names when they are at most `rows`
// (-1: never), and tests each of its rows for more (1 000).
void GatherForFewListedUpTo(int rows);

// One column of the table equal to a value, for the filters beside a mode box (a class, a state).
SearchCondition EqualsCondition(const QString& table, const QString& column, const QVariant& value);
