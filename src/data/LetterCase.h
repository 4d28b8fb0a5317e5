#pragma once
// One rule of text equality for both kinds of books. Text columns compare without regard to case: on a
// server (citext) every letter is folded to its lower case; SQLite's own NOCASE folds ASCII letters
// only, so "ＡＢ"/"ａｂ" or "Äx"/"äx" would be two customers in a data file and one on a server. The data
// layer therefore gives every connection to a data file a NOCASE and a LIKE that fold every letter the
// way the server does, code point by code point.
//
// An index keeps its rows in the order of the collation that wrote it. A file whose NOCASE indexes were
// ordered by SQLite's own collation is converted once, at an open by this build with no other station
// holding the books: the indexes whose order changes are rebuilt and the file is marked. Until it is
// marked, a file keeps SQLite's own NOCASE on every connection. A file whose unique keys would clash
// under the wider rule (two customers "Äx" and "äx") is not converted: nothing of its books is merged
// or renamed, and the clashing values are named.
//
// Another SQLite tool compares by SQLite's own NOCASE. Reading a converted file with it is harmless,
// but its lookups of such letters may miss and its integrity_check reports the indexes out of order;
// its REINDEX or VACUUM rebuilds them by its rule. The mark holds a probe that such a rebuild reorders
// too: every connection compares by the rule the probe's order shows, and the next open that converts
// brings the indexes back to the wider rule. Rows another tool writes into a converted file are filed
// by the wrong rule, and nothing notices that.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace lettercase {

// The key two texts share exactly when a text column holds them as one value: every letter in its
// lower case, by the simple (one code point to one) case mapping.
QString Folded(const QString& text);

// A UTF-8 text's next character, folded by the wider rule; a byte that is not UTF-8 stands for itself,
// above every code point. For the substring index's tokens.
char32_t NextFolded(const unsigned char*& p, const unsigned char* end);

// Gives the connection the NOCASE and LIKE of the rule its file's indexes are ordered by: the wider one
// for a converted file, the one of the build that converted it for a file of an earlier build, SQLite's
// own for any other file and for one another tool reindexed. Every connection to a data file calls this
// right after opening, before any statement that compares text: a connection of one rule writing into
// indexes of another would misorder them.
void Register(sqlite3* handle);

// The conversion's own SQL function (nocase_order_moves), direct-only: nothing a file holds calls it.
// Registered before the connection's first statement, with the program's other functions (Db.cpp
// openConnection); Convert runs only on such a connection.
void RegisterFunctions(sqlite3* handle);

// Whether the file is marked as converted: its texts compare by the wider rule, its substring index's
// tokens are folded by it.
bool FoldsEveryLetter(sqlite3* handle);

// Whether Convert has work to do: the file is not marked, or its indexes are ordered by another rule.
bool ConversionDue(sqlite3* handle);

// What the books keep by a text of some columns, made afresh when the rule changes for one of their
// values: the statements run in the conversion's transaction (the customers' trade counts, counted by
// names; a substring index, whose tokens fold letters by the rule).
struct Dependent {
    QString table;
    QStringList columns;
    QStringList statements;
};

// Converts the file on this connection (its write transaction of its own), unless it already is: the
// indexes whose order changes (or may have, in a file ordered by another rule) are rebuilt, the
// dependents of a column holding a text the rule changes are made afresh, and the mark is written.
// Returns the values that keep the file from being converted, as "<table>.<column>：<value>、<value>"
// lines; empty when it is converted. Throws DbError when another connection keeps the write lock past
// the busy time-out. The caller makes sure that no other station has the books open: their connections
// would go on by the rule they opened them with.
QStringList Convert(sqlite3* handle, const QList<Dependent>& dependents = {});

// The mark of a converted file: a table, so that every SQLite tool sees it and a copy carries it. It
// holds no operator data.
inline constexpr QLatin1StringView MarkTable{"nocase_every_letter"};

// Marks a fresh file, made from the schema script, as comparing by the wider rule, which the connection
// takes. Throws DbError.
void Mark(sqlite3* handle);

} // namespace lettercase
