#pragma once
// Moving a shop's books between a data file and a PostgreSQL server, each way in one transaction and
// checked before it is kept: every table's row count and the sums of its number and money columns
// must be the same on both sides.

#include <QString>
#include <QStringList>

namespace server {

// Copies the main data file up to a server database made by CreateSchema that holds no books yet
// (only the first rows a new shop starts with, which the file's rows replace). DbError names what
// failed; the server is then left as it was.
void CopyUp(const QString& dataFile, const QString& uri);

// Copies the books of a server database into a new data file (which must not exist yet), made from
// the schema like every fresh data file. DbError names what failed; no file is left then. Books on a
// database that folds letters otherwise than the program (an earlier build's upload to one whose
// LC_CTYPE is C) come down whole: a key the data file keeps one of each value in (a net name, a goods
// code, a trade or stocktaking bill number, a login) that the program's rule holds as one with another
// is renamed, in every row that names it, so that each row stays on the customer, goods item, trade or
// bill it had there; nothing is merged. Answers the renames for the operator, one line each
// ("old" → "new").
QStringList CopyDown(const QString& uri, const QString& dataFile);

// The files a copy down into dataFile writes beside it while it runs: the file being made, the empty
// file it starts from (and that one's journals), SQLite's journals of it and its stations lock. None is left after the copy, whether it succeeded or failed;
// a copy killed outright leaves them to the next copy to that name, or to the one who stopped it.
QStringList CopyDownSideFiles(const QString& dataFile);

} // namespace server
