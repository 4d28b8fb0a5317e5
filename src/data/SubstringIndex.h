#pragma once
// The substring index of the searched text columns: LIKE '%…%' cannot use a b-tree index and reads
// every row, which grows with years of trades. Each searched table has an FTS5 table beside it (external
// content: the text stays in the table itself, the index holds only tokens) whose tokenizer cuts text
// into single characters, with a three-character token at each place where three characters follow.
// It keeps only which rows hold a token, not in which column or where (that would triple its size).
// A typed text asks for rows that hold all its characters, or for three characters and more all its
// overlapping triples; every row that holds the text is among them, for any length, one and two
// characters included (Chinese names often have two).
//
// The index only narrows: searches still test the narrowed rows with LIKE, so they find exactly what
// LIKE finds. The tokenizer exists only in this program's connections; the index tables are kept in
// step by TEMP triggers that each of them creates, so a plain SQLite tool can still open the file and
// write to its tables (it cannot read the index tables, which hold no operator data).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class Db;
class QSqlDatabase;
struct sqlite3;

namespace substring {

// A table and the columns its index covers (the columns of every "contains" search mode on it).
struct IndexedTable {
    QString table;
    QString index; // the FTS5 table: "<table>_fts"
    QStringList columns;
};

// Every table with an index, and the columns it covers.
const QList<IndexedTable>& IndexedTables();

// The table's index when it covers every column of `columns` and is filled; nullptr otherwise (the
// search then falls back to LIKE alone).
const IndexedTable* IndexFor(const QString& table, const QStringList& columns);

// An index a search narrows its rows by: a whole one, or one still being filled that holds some rows
// already (those up to its fill mark; the rows past it are read with LIKE alone).
struct IndexServing {
    const IndexedTable* index = nullptr; // none: the search is LIKE alone
    bool partly = false;                 // still being filled
    explicit operator bool() const { return index != nullptr; }
};
// The table's index when it covers every column of `columns`, whole or filled part of the way.
IndexServing ServingIndex(const QString& table, const QStringList& columns);

// The condition that names the rows of the index's table that can hold the text of a MATCH value
// (bound to its one placeholder), the table named as `owner.rowid`: those the index finds, and while
// it is being filled every row past its mark as well. The mark is read in the same statement, so a
// slice of the fill committed meanwhile neither hides a row nor names one twice. Gathered, the rows it
// names are the way into the table (the rows past the mark a range of row numbers); `eachRow` makes
// it a test of rows reached another way (a related row looked up from its listed row).
QString RowsNamed(const IndexServing& by, bool eachRow);

// True for the index tables and SQLite's tables behind them: no operator data, kept out of the schema
// description, the table browser and the exports.
bool IsIndexTable(const QString& name);

// The statement that makes the table's index, as the program makes it.
QString IndexDefinition(const IndexedTable& t);

// The MATCH value that finds the rows that can hold `text` as a substring of one of the index's
// columns: the text's tokens, each quoted ("…" with " doubled), joined by AND. The index does not know
// which column holds a token, so the rows found are those of every column: LIKE on the searched
// columns decides among them.
// Empty when the index cannot narrow the search (the text begins with a NUL, where LIKE stops
// reading it).
QString MatchQuery(const QString& text);

// The most rows of a table a search gathers from its index (see RowsFound).
inline constexpr int FewRows = 20000;

// The rows of the index the MATCH value finds, read in the main data file, counted up to FewRows + 1.
// More rows than FewRows cost more to gather from the index than a list of open trades costs to test
// with LIKE; a search over the whole table costs about the same either way then. 0 also when the main
// data file cannot be read here (the search itself then says why); FewRows + 1 for an empty MATCH
// value.
int RowsFound(const IndexedTable& index, const QString& match);

// What gathering the rows RowsNamed names costs and finds.
struct RowsGathered {
    // The rows of the table that hold the MATCH value's tokens, up to FewRows + 1: of an index filled
    // part of the way, those of its filled part in the share of the table it fills (the measure of a
    // common word is the whole table's).
    int found = 0;
    // The rows gathered without the index: those past the fill mark (the span of their row numbers),
    // 0 for a whole index.
    qint64 unfilled = 0;
    // The table's rows (its last row number) while its index is filled part of the way; 0 otherwise.
    qint64 rows = 0;
};
RowsGathered RowsFound(const IndexServing& by, const QString& match);

// Registers the tokenizer on a freshly opened connection (every connection of the program that may
// read or write the index needs it), folding letters by the file's rule of text equality (lettercase);
// registered again once the rule changed. Throws DbError.
void RegisterTokenizer(const QSqlDatabase& db);
void RegisterTokenizer(sqlite3* handle);

// Brings the indexes of an opened main data file in step: creates a missing one (or one of an earlier
// definition) and creates this connection's TEMP triggers that keep them in step. A new index of a
// small table is filled at once, in the same transaction; one of a table with years of rows is left
// to be filled after the open (IndexFill) and until then its searches read the rows it does not hold
// yet with LIKE alone (RowsNamed). A file whose indexes were not checked yet (RepairIndexes) is checked once. Throws DbError.
void PrepareIndexes(Db& db);

// True while an index of the data file is still being filled; never for books on a server.
bool Filling(Db& db);

// Fills the indexes still being filled on a thread and a connection of its own, below the UI thread's
// priority: the program's own connection only reads what each slice committed (its searches read the
// rows past an index's mark until it is whole). Slices of about 40 ms, each a transaction of its own; one begins
// only while the program is not waiting to write (data/Db.h, ProgramWaitsToWrite), and another
// station's write lock is waited for between them. Every slice is whole or not at all, so a program
// ended at any point leaves an index that the next open goes on filling. The thread ends by itself
// when all are filled; destroying the fill stops it within moments (the slice under way is rolled
// back).
class IndexFill {
public:
    explicit IndexFill(const QString& path);
    ~IndexFill();
    IndexFill(const IndexFill&) = delete;
    IndexFill& operator=(const IndexFill&) = delete;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
std::unique_ptr<IndexFill> FillInBackground(Db& db);
// Tests: each slice fills `rowsPerSlice` rows (0: as many as about 40 ms take), and only `slices`
// more slices run until this is called again (-1: any number).
void FillForTests(qint64 rowsPerSlice, int slices);
// Tests: a new index of a table with more rows than this is filled after the open (100 000).
void FillAtOnceUpTo(qint64 rows);

// Whether the index answers a search at all: false when its settings or structure record are
// unreadable, which fails every search and every write of its table.
bool Usable(sqlite3* handle, const IndexedTable& t);
// Whether the index finds a few rows of its table, spread over it, each by the first characters of its
// own text (the rows up to its fill mark while it is being filled). The index's own check passes an
// index that lost its table of leaf pages (the terms are all there, but no search reaches them), and
// every search of its table then answers nothing; one that lost leaves fails as it is read. A few
// lookups, cheap enough for the start's check. False also when the index cannot be read.
bool FindsItsRows(sqlite3* handle, const IndexedTable& t);
// The indexes of the file that fail either test (Usable, FindsItsRows), on a connection with the
// tokenizer; read-only. Throws DbError(StationSavingText) when another station's save kept a probe out
// past the connection's wait: a lock is no damage.
QStringList DamagedIndexes(sqlite3* handle);
// For tests: called before each index's probe in DamagedIndexes, once the index is known to be there,
// so that a test can act between the file's schema being read and the probe. Empty = none.
void SetProbeHook(std::function<void()> hook);
// The operator's words for search indexes made afresh, by the tables they serve.
QString IndexesRemadeText(const QStringList& indexes);
// Where the data layer tells the operator that it made search indexes afresh (the main window installs
// it); without one it is only logged.
void SetIndexesRemadeNotice(std::function<void(const QString& text)> notice);
void NoteIndexesRemade(const QStringList& indexes);

// Runs the own check of every index the file holds (FTS5 'integrity-check', which sees what SQLite's
// integrity_check does not: the index's own structure) and makes afresh, from its table, each one
// that fails it or does not open at all; then marks the file as checked. The indexes in `fresh` were just made and are left
// alone. Needs a connection with the tokenizer that may write, inside the caller's write
// transaction. Answers the indexes made afresh; throws DbError when a check or a rebuild could not run
// (the file busy or full, the work interrupted).
QStringList RepairIndexes(sqlite3* handle, const QStringList& fresh = {});
// Empties every index the file holds (or only those named in `only`) and fills it anew from its
// table, or leaves it to be filled after the open as a new index of that size is: for a file that
// comes from elsewhere, whose indexes' own check does not see every damage (a changed byte may leave
// the check passing and a search finding nothing), and for indexes of the books found damaged. Same
// connection and transaction as RepairIndexes. Throws DbError.
void RemakeIndexes(sqlite3* handle, const QStringList& only = {});

} // namespace substring
