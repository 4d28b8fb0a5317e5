#pragma once
// The main data on a PostgreSQL server: the address config.ini names, the connection, and the tables
// of a shop on a server, made from the same schema script as a data file.
//
// The address is a PostgreSQL connection URI: postgresql://[user@]host[:port]/database[?key=value&…]
// (host may also be given as ?host=/folder for a local socket). It never holds a password: libpq reads
// it from the operator's password file (~/.pgpass) or the server trusts the station otherwise.

#include "data/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct pg_conn;

namespace server {

struct Address {
    QString host;
    int port = -1;
    QString database;
    QString user;
    QStringList options; // libpq's "key=value" words beyond the four above (sslmode=require, …)
};

// True when a config.ini path is a server address rather than a data file.
bool IsServerAddress(const QString& text);
// Throws DbError naming what is wrong: not an address, no database, a password in it, an option
// value that cannot be passed on safely.
Address ParseAddress(const QString& uri);

// The server could not be reached: no connection was made (the server is down, the address or the
// login is wrong), or the one made broke off while the books were being opened. Any other DbError of
// an open means the server answered and refused.
class ServerUnreachable : public DbError {
public:
    using DbError::DbError;
};

// Opens a connection of the given name to the server, as the address's user or as the login given;
// throws ServerUnreachable with the server's reason when no connection is made, DbError for an address
// it does not take.
QSqlDatabase Open(const QString& connectionName, const QString& uri, const QString& login = {});

// A statement with values for a server, as one text: each ? placeholder outside quotes and comments
// gives way to its value as a literal quoted by the connection's driver (a number as a quoted text, so
// that the server types it from where it stands, as it types a bound value). Sent so, a statement costs
// one round trip instead of the driver's three (PREPARE, EXECUTE, DEALLOCATE), and the server plans it
// for its values, as it planned a statement prepared for one execution. Throws DbError when the
// placeholders and values differ in number.
QString WithValues(const QSqlDatabase& db, const QString& sql, const QVariantList& params);

// libpq's connection behind an open server connection; nullptr for any other.
pg_conn* NativeConnection(const QSqlDatabase& db);

// The role the operator's free query runs as. It logs in on a connection of its own rather than being
// taken on with SET ROLE by the shop's connection: a session may always return to its own login, also
// from inside a SELECT (set_config('role', …)), so only a login of its own keeps the query in the role.
// It may read the books' tables, not the operators' passwords, and belongs to no other role. The
// server's administrator makes it (README); the shop's tables give it its rights (CreateSchema,
// GrantReader).
inline const QString ReaderRole = QStringLiteral("quorvel_reader");

// The statements that let the reader role read the books: every table, 用户管理 without 密码.
QStringList ReaderGrantStatements();
bool ReaderRoleExists(const QString& uri);
// Gives the reader role its rights on the tables of a shop made before the role existed; DbError when
// the server has no such role.
void GrantReader(const QString& uri);

// The server is not set up for the free query (no reader role, a role that cannot log in or may read
// more than the books); the statement was not run.
class ReaderUnavailable : public DbError {
public:
    using DbError::DbError;
};

// What receives the rows of the operator's query: its columns, then one row at a time; row() returns
// false to stop reading (a limit reached).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void columns(const QStringList& names) = 0;
    virtual bool row(QVariantList values) = 0;
};

// ValueTooBig: a value (on a server, a row) was past the bytes it may have, and the statement was stopped.
enum class ReadEnd { Done, Stopped, TimedOut, ValueTooBig };

// Runs one statement of the operator's as the reader role on a connection of its own, closed afterwards
// so that nothing the statement took (a lock, a setting) outlives it: the single command of the
// extended query protocol (a text holding several is refused), in a read-only transaction cut off after
// timeLimitMs, its rows streamed to the sink; a row whose text is past maxRowBytes is not sent and
// ends it (ValueTooBig). Throws ReaderUnavailable, or DbError with the server's text when the statement
// fails.
ReadEnd QueryAsReader(const QString& uri, const QString& statement, int timeLimitMs, qint64 maxRowBytes, RowSink& sink);

// The statements that make a shop's tables on an empty server database: every table of the main
// data file and the two template tables of the reference file (on a server all stations share them),
// with their indexes, change counts and first rows.
QStringList SchemaStatements();
// Moves every autonumber past the highest number its table holds (after rows were written with their
// numbers: the first rows, a copy of a data file).
QStringList KeySequenceStatements();
// The tables that live on the server besides the main data file's.
const QStringList& SharedReferenceTables();

// True when the connection to the server is broken (the server restarted or went away): a statement that
// failed on it (with the driver's error text) failed for that reason, and only a new connection can go on.
bool ConnectionLost(const QSqlDatabase& db, const QString& errorText);

// Runs the statements in order on a connection of its own, closed afterwards (a transaction a failed
// statement leaves open goes with it). Throws DbError when the server cannot be reached, or whyFailed
// with the failing statement's first line for %1 and the server's reason as detail.
void RunStatements(const QString& uri, const QStringList& statements, const QString& whyFailed);

// The trigram indexes (the server's pg_trgm extension) that serve the contains-searches of the trade
// search over the columns they are most often made on, which otherwise read every row of years of
// trades or goods lines, and the customer list's search over its customers. They index the column as text, the form Dialect::likeTest searches in; the
// paired ones index its doubled form (Dialect::pairedText), which serves texts of two characters.
struct SearchIndex {
    QString name;
    QString table;
    QString column;
    bool paired = false;
};
const QList<SearchIndex>& SearchIndexes();

// Makes the extension and every search index the database lacks, one statement at a time, on the open
// connection (outside a transaction). The searches find the same rows without them, only slower: a
// server where they cannot be made (the shop's role may not create the extension or does not own the
// tables) keeps its books as they are; the server's reason is logged (once: this runs as the books are
// opened, not for each search) and returned, empty when every index is there. Reports each index it makes as an upgrade step (UpgradeProgress.h) and
// throws DbError when the operator stops it.
QString EnsureSearchIndexes(const QSqlDatabase& db);

// A caseless column's text folded to lower case, in the server's plain byte order ("C"): equal exactly
// where the column's own comparison finds two texts equal, and compared byte by byte instead of folding
// both sides at each comparison. `column` is a qualified column ("货品列表.交易编号").
QString FoldedKey(const QString& column);

// Makes the FoldedKey indexes the books lack, over the columns looked up once for every row walked (the
// goods lines of each trade a search walks, by its number; the customer of each name a month's ranking
// lists, by 网名), on the open connection (outside a transaction); answers the columns ("table.column")
// whose index the books hold. A search or the ranking tests a key against its folded form only where the
// index is there: elsewhere it compares the column itself, which its own index serves. Books whose
// tables this role does not own keep them as they are (such lookups are slower); the server's reason is
// logged. Reports each index it makes as an upgrade step and throws DbError when the operator
// stops it.
QStringList EnsureFoldedKeys(const QSqlDatabase& db);

// Makes again, with the row's key as their last column, the indexes of the schema script that books of
// an earlier build hold without it (see the server's form of an index), one transaction each. Books
// whose tables this role does not own keep them as they are (the lists sort as before, only slower);
// the server's reason is logged. Reports each index as an upgrade step and throws DbError when the
// operator stops it.
void EnsureIndexKeys(const QSqlDatabase& db);

// Lets the server write 客户's rank figures and a trade's marks in place in books of an earlier build:
// drops the index of the data file's that names the figures and leaves room on the pages of both tables
// written from then on. Books whose tables this role does not own keep them as they are (the ranking's
// writes and the marks are slower); the server's reason is logged.
void EnsureRewritesInPlace(const QSqlDatabase& db);

// Makes the tables books of an earlier build lack (schema::LaterTables) in one transaction, filled as
// those books imply, with the reader role's right to read them. They hold the books' own facts, which
// nothing else can stand in for: DbError when they cannot be made (the shop's role does not own the
// tables), and the books are then opened once by a role that does.
void EnsureLaterTables(const QSqlDatabase& db);

// Makes the customers' trade counts (schema::CustomerTradesTable) with their triggers where books of an
// earlier build lack them, in one transaction. False when they cannot be made (the shop's role does not
// own the tables): the server's reason is logged and the counts are then taken from the trades.
bool EnsureCustomerTrades(const QSqlDatabase& db);

// The command that makes a database fit for the books (README): its text in UTF8, its letters folded by
// the C library's C.UTF-8 locale, whatever locale and provider the server's cluster was made with.
inline const QString FittingDatabaseCommand =
    QStringLiteral("createdb --owner=shop --encoding=UTF8 --locale=C.UTF-8 --locale-provider=libc --template=template0 books");

// The server's citext columns, their unique indexes, every lookup and search compare texts as the
// database's lower() folds them, which follows its LC_CTYPE and its collation provider; the program
// folds them by its own rule (lettercase::Folded), and the two must agree, or a name the program takes
// for one customer is two on the server, or a trade belongs to another customer or to none. Asks the
// database (one statement) how it folds a set of texts that tell the usual locales and providers
// apart, and throws DbError when it is not UTF8 or folds any of them otherwise, naming its encoding,
// LC_CTYPE and provider and the command that makes a fitting one. `shown` names the database.
void CheckFolding(const QSqlDatabase& db, const QString& shown);
// The same on a connection of its own.
void CheckFolding(const QString& uri);

// Makes the tables on an empty database in one transaction, with the reader role's rights when the
// server has that role (the return value says whether it had); DbError when the database already holds
// one of them or a statement fails (nothing is left behind then). The search indexes follow, outside
// that transaction: books without them are still whole (EnsureSearchIndexes).
bool CreateSchema(const QString& uri);

} // namespace server
