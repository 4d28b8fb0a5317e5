#pragma once
// The main data on a PostgreSQL server: the address config.ini names, the connection, and the tables
// of a shop on a server, made from the same schema script as a data file.
//
// The address is a PostgreSQL connection URI: postgresql://[user@]host[:port]/database[?key=value&…]
// (host may also be given as ?host=/folder for a local socket). It never holds a password: libpq reads
// it from the operator's password file (~/.pgpass) or the server trusts the station otherwise.

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>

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

// Opens a connection of the given name to the server; throws DbError with the server's reason.
QSqlDatabase Open(const QString& connectionName, const QString& uri);

// Runs one statement of the operator's in a read-only transaction (one only: a prepared statement
// cannot hold two) and hands its whole result to the model, which carries the error of a failed one.
void QueryReadOnly(const QSqlDatabase& db, const QString& statement, QSqlQueryModel& model);

// The statements that make a shop's tables on an empty server database: every table of the main
// data file and the two template tables of the reference file (on a server all stations share them),
// with their indexes, change counts and first rows.
QStringList SchemaStatements();
// Moves every autonumber past the highest number its table holds (after rows were written with their
// numbers: the first rows, a copy of a data file).
QStringList KeySequenceStatements();
// The tables that live on the server besides the main data file's.
const QStringList& SharedReferenceTables();

// Runs the statements in order on a connection of its own, closed afterwards (a transaction a failed
// statement leaves open goes with it). Throws DbError when the server cannot be reached, or whyFailed
// with the failing statement's first line for %1 and the server's reason as detail.
void RunStatements(const QString& uri, const QStringList& statements, const QString& whyFailed);

// Makes the tables on an empty database in one transaction; DbError when the database already holds
// one of them or a statement fails (nothing is left behind then).
void CreateSchema(const QString& uri);

} // namespace server
