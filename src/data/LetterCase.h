#pragma once
// One rule of text equality for both kinds of books. Text columns compare without regard to case: on a
// server (citext) every letter is folded to its lower case; SQLite's own NOCASE folds ASCII letters
// only, so "ＡＢ"/"ａｂ" or "Äx"/"äx" would be two customers in a data file and one on a server. The data
// layer therefore gives every connection to a data file a NOCASE and a LIKE that fold every letter the
// way the server does, code point by code point.
//
// A tool that writes such letters into a converted file with SQLite's own NOCASE leaves its indexes out
// of order; reading it is safe.
//
// An index keeps its rows in the order of the collation that wrote it. A file whose NOCASE indexes were
// ordered by SQLite's own collation is converted once, at its first open by this build: the indexes whose
// order changes are rebuilt and the file is marked. Until it is marked, a file keeps SQLite's own NOCASE
// on every connection. A file whose unique keys would clash under the wider rule (two customers "Äx" and
// "äx") is not converted: nothing of its books is merged or renamed, and the clashing values are named.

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

// Gives the connection the wider NOCASE and LIKE when its file is marked as converted; a connection to
// any other file keeps SQLite's own. Every connection to a data file calls this right after opening,
// before any statement that compares text: a connection of one rule writing into indexes of the other
// would misorder them.
void Register(sqlite3* handle);

// Whether the connection compares text by the wider rule (its file is converted).
bool FoldsEveryLetter(sqlite3* handle);

// What the books keep by a text of some columns, made afresh when the rule changes for one of their
// values: the statements run in the conversion's transaction (the customers' trade counts, counted by
// names; a substring index, whose tokens fold letters by the rule).
struct Dependent {
    QString table;
    QStringList columns;
    QStringList statements;
};

// Converts the file on this connection (its write transaction of its own), unless it already is: the
// indexes whose order changes are rebuilt, the dependents of a column holding a text the rule changes
// are made afresh, and the mark is written. Returns the values that keep the file from being converted,
// as "<table>.<column>：<value>、<value>" lines; empty when it is converted. Throws DbError when another
// connection keeps the write lock past the busy time-out (another station's open may be converting it).
QStringList Convert(sqlite3* handle, const QList<Dependent>& dependents = {});

// The mark of a converted file: a table, so that every SQLite tool sees it and a copy carries it. It
// holds no operator data.
inline constexpr QLatin1StringView MarkTable{"nocase_every_letter"};

// The statement that marks a fresh file, made from the schema script, as comparing by the wider rule.
QString MarkStatement();

} // namespace lettercase
