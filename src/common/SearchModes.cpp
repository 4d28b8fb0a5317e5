#include "common/SearchModes.h"

#include "common/Helpers.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Schema.h"
#include "data/ServerDb.h"
#include "data/SubstringIndex.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Dialect FileDialect(Backend::File);

// Whether a server's trigram index can narrow a search for the text: it needs three letters or digits
// of one word. Offered a shorter text, the server would read the whole index and then every row, which
// costs more than reading the rows alone, so such a text is searched in the column's own LIKE, which
// the index does not serve (the rows found are the same).
bool trigramsNarrow(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        run = c.isLetterOrNumber() ? run + 1 : 0;
        if (run == 3)
            return true;
    }
    return false;
}

// A text of two letters or digits: no trigram, but a server's index of doubled characters narrows it
// (Dialect::pairsTest). Wildcards and other characters are not doubled in it, so they never get there.
bool pairsNarrow(const QString& text)
{
    return text.size() == 2 && text.at(0).isLetterOrNumber() && text.at(1).isLetterOrNumber();
}

// A text that no letter case can change: digits, punctuation and letters without case (Chinese). On
// a server such a text is found in a caseless column as its plain text holds it, without the caseless
// type folding every row it tests (about half the time of a test there): lower case maps only cased
// letters, and only to cased letters or marks, none of which the text holds.
bool withoutLetterCase(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Letter_Other || c.category() == QChar::Number_DecimalDigit
            || (c.unicode() < 0x80 && !c.isLetter());
    });
}

// Only a column with such an index is given the test: elsewhere it would cost every row its doubling.
bool hasSearchIndex(const QString& table, const QString& column, bool paired)
{
    const QList<server::SearchIndex>& indexes = server::SearchIndexes();
    return std::any_of(indexes.begin(), indexes.end(), [&](const server::SearchIndex& i) {
        return i.paired == paired && i.table == table && i.column == column;
    });
}

bool hasPairsIndex(const QString& table, const QString& column) { return hasSearchIndex(table, column, true); }

// Whether a server's indexes name the rows of every one of the columns that can hold the text, so that
// the rows that do are found without reading the others.
bool serverIndexesNarrow(const QString& table, const QStringList& columns, const QString& text)
{
    return !columns.isEmpty() && std::all_of(columns.begin(), columns.end(), [&](const QString& column) {
        return (trigramsNarrow(text) && hasSearchIndex(table, column, false))
            || (pairsNarrow(text) && hasPairsIndex(table, column));
    });
}

// How a "contains" text is tested: as the indexes serve it best for a search; as they serve it for a
// related row looked up from its listed row (the rows the substring index names are then a test of
// their own, not the way in); LIKE alone, for one row at a time; or the server's caseless test of the
// text, which finds the same rows and which the server applies fastest to a whole table (gathering
// every row that holds a common text: its doubled-character test would cost each row far more); or, for
// a server's sample that only estimates how many rows hold the text, a test that folds ASCII letters
// alone, byte by byte, in half the time of the caseless type's folding (a letter of another script in
// another case than typed is missed there, which only lowers the estimate).
enum class Tests { Served, ServedPerRow, Plain, Gathered, Sampled };

// How a substring index narrows the rows a mode tests: not at all; by gathering the rows it names (the
// way into the table); or as a test of each row reached by another way (a related row from its
// listed row).
enum class Narrowing { None, Gathered, EachRow };

// The most rows the index names that a list of few rows still gathers rather than testing each of its
// rows: a rare name, a word found nowhere. Each row gathered costs a read of its own far in the file
// and of its listed row, a listed row tested about a look into an index; a step's trades are a few
// thousand at a million trades.
int GatheredForFewUpTo = 1000;

// The tests of one mode on columns named with `owner`, joined by OR, each with its own bound value.
// Every kind goes through here, so this is the one place that decides how a text is looked for;
// `narrowing` says whether and how a substring index narrows the rows (EachRow only for ServedPerRow).
// `viaIndex`, when given, receives for a text in too many rows to be gathered by default the condition
// that the index narrows all the same (for counting them in bulk).
SearchCondition columnTests(const QString& owner, const SearchMode& mode, const QString& typed, Narrowing& narrowing,
                            Tests how = Tests::Served, SearchCondition* viaIndex = nullptr)
{
    // Looked for as the books keep names: without what shows nothing.
    const QString text = WithoutLayoutControls(typed);
    narrowing = Narrowing::None;
    QString test;
    QVariant value;
    switch (mode.kind) {
    case SearchKind::All:
        return {};
    case SearchKind::Contains:
        value = LikeContains(text);
        break;
    case SearchKind::Exact:
        test = u" = ?"_s;
        value = text;
        break;
    case SearchKind::WholeNumber: {
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw AppError(NotANumberMessage);
        test = u" = ?"_s;
        value = number;
        break;
    }
    }
    QStringList tests;
    SearchCondition c;
    // Only the main data may live on a server; the reference file is a data file everywhere.
    const schema::Table* table = schema::FindTable(owner);
    const Dialect& dialect = table && table->file == schema::DbFile::Main ? MainDialect() : FileDialect;
    for (const QString& column : mode.columns) {
        if (mode.kind == SearchKind::Contains) {
            const schema::Column* described = table ? table->column(column) : nullptr;
            const bool isText = described && described->isText();
            const QString name = owner + u'.' + column;
            if (how == Tests::Plain || how == Tests::Sampled) {
                if (!dialect.onServer() || !isText)
                    tests.append(dialect.likeTest(name, false));
                else if (withoutLetterCase(text))
                    tests.append(dialect.likeTest(name + u"::text"_s, false));
                else
                    tests.append(how == Tests::Plain ? dialect.likeTest(name, false)
                                                     : name + u"::text COLLATE \"C\" ILIKE ? ESCAPE '\\'"_s);
            } else if (how == Tests::Gathered) {
                tests.append(dialect.likeTest(name, isText));
            } else if (isText && dialect.onServer() && pairsNarrow(text) && hasPairsIndex(owner, column)) {
                tests.append(u'(' + dialect.pairsTest(name) + u" AND "_s + dialect.likeTest(name, false) + u')');
                c.params.append(text);
            } else {
                tests.append(dialect.likeTest(name, isText && trigramsNarrow(text)));
            }
        } else {
            tests.append(owner + u'.' + column + test);
        }
        c.params.append(value);
    }
    if (tests.isEmpty())
        return c;
    c.sql = u'(' + tests.join(u" OR "_s) + u')';

    // LIKE '%…%' reads every row. Where the table has a substring index over the columns, the index
    // names the rows that can hold the text and LIKE decides among them only, so the rows found are
    // exactly LIKE's. A text found in very many rows is left to LIKE alone: gathering all of them from
    // the index costs more than testing the rows of the list, and a search over all of them costs
    // about the same either way.
    // Tested per related row, the rows the index names are gathered once and each row looked up from
    // its listed row is tested against them before it is read: the unary + keeps SQLite from taking
    // them as the way into the table instead (which reads them all again for every listed row).
    // While the index is still being filled it narrows the rows it holds already (those up to its
    // mark); the rows past the mark are read with LIKE alone, as the whole table was before.
    if (mode.kind == SearchKind::Contains && (how == Tests::Served || how == Tests::ServedPerRow)) {
        if (const substring::IndexServing index = substring::ServingIndex(owner, mode.columns)) {
            const QString match = substring::MatchQuery(text);
            const auto narrowed = [&](Narrowing by) {
                return SearchCondition{u"(%1 AND %2)"_s.arg(substring::RowsNamed(index, by == Narrowing::EachRow), c.sql),
                                       QVariantList{match} + c.params};
            };
            const substring::RowsGathered found = substring::RowsFound(index, match);
            // Gathered while the index fills, the rows past its mark are all read, where a page of a list
            // walked in its order tests about PageSize of every found rows: a word many rows hold
            // fills it sooner that way (a goods item's name early in the fill of the goods lines:
            // gathering read the whole table for it and took longer than the walk). Such a word is
            // searched and counted as without the index.
            const bool soonerWalked = found.unfilled > 0 && how == Tests::Served
                && double(found.unfilled) * std::max(found.found, 1) > double(found.rows) * SqlListModel::PageSize;
            if (found.found <= substring::FewRows && !soonerWalked) {
                // A list of few rows gathers only what costs less than testing each of its rows: the
                // rows the index names, and while it fills the rows past its mark too.
                narrowing = how == Tests::ServedPerRow && found.found + found.unfilled > GatheredForFewUpTo
                    ? Narrowing::EachRow
                    : Narrowing::Gathered;
                c = narrowed(narrowing);
            } else if (viaIndex && !match.isEmpty() && !soonerWalked) {
                *viaIndex = narrowed(Narrowing::Gathered);
            }
        }
    }
    return c;
}

// One row in this many is sampled to tell a common word on a server, which more rows than this hold.
int SampleShare = 100;
qint64 CommonRows = substring::FewRows;

// Whether the related rows that hold the text are many, judged on a server from a sample of the table
// (a few milliseconds at any size). The server's planner cannot tell: it takes the index's test and
// LIKE's as independent and multiplies their shares, so even a word in every tenth goods line looks
// rare to it, and it gathers every line that holds the word and looks up and sorts the trades they
// name, for the first page and again for each slice of the count. Many is measured against the listed
// table: a first page walked in the list's order tests about PageSize × listed ÷ found listed rows,
// gathering looks up every row found, so walking costs less once the rows found pass the square root
// of PageSize × listed rows (about 6 000 of 200 000 trades), and always past CommonRows (the measure
// while the listed table has no planner's figures yet).
bool commonOnServer(const QString& listed, const QString& table, const SearchCondition& sampled)
{
    const Dialect& dialect = MainDialect();
    if (!dialect.onServer() || sampled.isEmpty())
        return false;
    // The same pages every time (REPEATABLE): they stay in the server's memory from one search to the
    // next, where pages picked afresh are read from the system's each time (a third of the sample's
    // time), and a word is judged alike however often it is searched.
    QSqlQuery q = MainDb().exec(u"SELECT (SELECT count(*) FROM "_s + Dialect::sampledTable(table, SampleShare)
                                    + u" REPEATABLE (1) WHERE "_s + sampled.sql
                                    + u"), (SELECT reltuples FROM pg_class WHERE oid = to_regclass(?))"_s,
                                sampled.params + QVariantList{listed});
    if (!q.next())
        return false;
    const double found = q.value(0).toDouble() * SampleShare;
    const double rows = q.value(1).toDouble(); // -1 until the planner's first figures of the table
    const double many = rows < 0 ? double(CommonRows) : std::min(double(CommonRows), std::sqrt(SqlListModel::PageSize * rows));
    return found > many;
}

} // namespace

SearchModeTable::SearchModeTable(QString table, QList<SearchMode> modes, const QString& fallback)
    : m_table(std::move(table)), m_modes(std::move(modes))
{
    m_fallback = -1;
    for (qsizetype i = 0; i < m_modes.size(); ++i)
        if (m_modes[i].caption == fallback)
            m_fallback = i;
    Q_ASSERT_X(m_fallback >= 0, "SearchModeTable", "the fallback mode is not in the table");
    if (m_fallback < 0)
        m_fallback = 0;
}

QStringList SearchModeTable::captions() const
{
    QStringList result;
    for (const SearchMode& m : m_modes)
        result.append(m.caption);
    return result;
}

const SearchMode& SearchModeTable::mode(const QString& caption) const
{
    for (const SearchMode& m : m_modes)
        if (m.caption == caption)
            return m;
    return m_modes[m_fallback];
}

namespace {

// How a test made for each listed row finds its related rows: by the related column's index. On a server
// whose books hold that column's folded key (server::FoldedKey) it goes by the key's index, compared byte
// by byte: the caseless column's own index folds both texts at every comparison in it, half of each
// lookup's time, and a search walking a list looks up every row it passes.
QString relatedRowsOf(const SearchRelation& r, const QString& listedTable)
{
    const QString related = r.table + u'.' + r.column, listed = listedTable + u'.' + r.listedColumn;
    if (MainDb().foldsKey(related))
        return server::FoldedKey(related) + u" = "_s + server::FoldedKey(listed);
    return related + u" = "_s + listed;
}

} // namespace

SearchCondition SearchModeTable::condition(const QString& caption, const QString& typed, SearchText how,
                                           ListedRows listed) const
{
    const QString text = how == SearchText::Trimmed ? typed.trimmed() : typed;
    if (text.isEmpty())
        throw AppError(EmptySearchMessage);
    const SearchMode& m = mode(caption);
    Narrowing narrowing = Narrowing::None;
    if (!m.relation)
        return columnTests(m_table, m, text, narrowing);

    // Without an index, the related rows of each listed row are found by the related table's index, so
    // the search costs the listed rows, not the whole related table.
    const SearchRelation& r = *m.relation;
    SearchCondition viaIndex;
    SearchCondition c = columnTests(r.table, m, text, narrowing,
                                    listed == ListedRows::Few ? Tests::ServedPerRow : Tests::Served, &viaIndex);
    if (c.isEmpty())
        return c;
    const auto gathered = [&](const QString& tests) {
        return u"(%1.%2 IN (SELECT %3.%4 FROM %3 WHERE %5))"_s.arg(m_table, r.listedColumn, r.table, r.column, tests);
    };
    // A common word is tested on the listed rows in the list's own order, as a data file does, so the
    // first page costs a page of rows: the related rows of each listed row by index, tested with LIKE
    // alone. OFFSET 0 keeps the server from turning the test into a join. Counting every match that
    // way would test every listed row, so the count gathers the related rows that hold the text once.
    if (m.kind == SearchKind::Contains) {
        Narrowing unused = Narrowing::None;
        if (commonOnServer(m_table, r.table, columnTests(r.table, m, text, unused, Tests::Sampled))) {
            const SearchCondition plain = columnTests(r.table, m, text, unused, Tests::Plain);
            SearchCondition perRow;
            perRow.sql = u"(EXISTS (SELECT 1 FROM %1 WHERE %2 AND %3 OFFSET 0))"_s.arg(
                r.table, relatedRowsOf(r, m_table), plain.sql);
            perRow.params = plain.params;
            const SearchCondition all = columnTests(r.table, m, text, unused, Tests::Gathered);
            perRow.countSql = gathered(all.sql);
            perRow.countParams = all.params;
            return perRow;
        }
    }
    // A whole table's list on a server gathers the related rows of a text judged not common above in
    // one sub-select, read once, and looks their listed rows up by the listed column's index, where
    // each related row names one listed row (so the listed rows are as few). Left to its planner, the
    // server takes the index's test and LIKE's as independent and may walk the list's order instead,
    // testing each listed row's related rows: for a whole goods name in 900 of 200 000 trades that
    // walked 40 000 trades for the first page (630 ms; gathered, its 900 trades took 20-90 ms).
    if (listed == ListedRows::Many && r.oneListedRowEach && m.kind == SearchKind::Contains
        && narrowing == Narrowing::None && MainDialect().onServer()) {
        c.sql = u"(%1.%2 = ANY (ARRAY(SELECT %3.%4 FROM %3 WHERE %5)))"_s.arg(m_table, r.listedColumn, r.table,
                                                                             r.column, c.sql);
        return c;
    }
    // On a server a list of few rows whose text its related table's indexes narrow gathers the related
    // rows that hold it once and matches them to the list's rows in one hashed pass. Tested per listed
    // row, each row would cost a look into the related table's index; and the server, taking the
    // indexes' rows for far fewer than they are, looks each related row's listed row up in the listed
    // table's index instead, across years of trades. The keys compare as text folded to lower case,
    // which is how their caseless type compares them, and which no index holds, so the server hashes.
    if (listed == ListedRows::Few && MainDialect().onServer() && m.kind == SearchKind::Contains
        && serverIndexesNarrow(r.table, m.columns, WithoutLayoutControls(text))) {
        c.sql = u"(lower(%1.%2::text) IN (SELECT lower(%3.%4::text) FROM %3 WHERE %5))"_s.arg(
            m_table, r.listedColumn, r.table, r.column, c.sql);
        return c;
    }
    // Served by an index, the related rows that match are few and found first: the listed rows are
    // then looked up from them by the listed table's index, instead of testing every listed row. A
    // list of few rows whose text the index finds in more related rows tests each of its rows instead
    // (their related rows by the related table's index, against the rows the index named), which
    // reads neither those related rows nor the listed rows of other lists.
    // The listed rows found are gathered as row numbers, each looked up from its related row in turn
    // (CROSS JOIN keeps that order): a set of numbers is built and read in the file's order without
    // comparing the texts that relate the rows once more (a text key compares by the file's rule of
    // equality, letter by letter). Equal by that rule, the rows found are those IN finds.
    if (narrowing == Narrowing::Gathered) {
        c.sql = u"(%1.rowid IN (SELECT listed_row.rowid FROM %2 CROSS JOIN %1 AS listed_row"
                u" ON listed_row.%3 = %2.%4 WHERE %5))"_s.arg(m_table, r.table, r.listedColumn, r.column, c.sql);
        return c;
    }
    c.sql = u"(EXISTS (SELECT 1 FROM %1 WHERE %2 AND %3))"_s.arg(r.table, relatedRowsOf(r, m_table), c.sql);
    // A text in very many related rows: the list's pages walk its order and test each listed row, as
    // above, but a count of every row gathers them from the index (several times quicker: the index
    // names the related rows to test, and each listed row is counted once however many of its related
    // rows hold the text). Both columns compare alike (the same collation), so IN finds what EXISTS does.
    if (!viaIndex.isEmpty()) {
        c.countSql = gathered(viaIndex.sql);
        c.countParams = viaIndex.params;
    }
    return c;
}

void JudgeCommonWords(int share, qint64 rows)
{
    SampleShare = share;
    CommonRows = rows;
}

void GatherForFewListedUpTo(int rows) { GatheredForFewUpTo = rows; }

SearchCondition EqualsCondition(const QString& table, const QString& column, const QVariant& value)
{
    return {u"(%1.%2 = ?)"_s.arg(table, column), {value}};
}
