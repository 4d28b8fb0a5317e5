#pragma once
// The connections to the two data files and the few ways services talk to them: statements with
// bound values, one transaction per operation, and the creation of fresh data files (which only the
// app-dir layout and tests do; the program never creates a data file while it runs).

#include "data/ConnectionSettings.h"
#include "data/Dialect.h"
#include "data/Schema.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QSqlDatabase;
class SideFileLock;
namespace substring {
class IndexFill;
}
namespace wal {
class Checkpointer;
}
struct sqlite3;

// How long a statement waits for another connection's lock before it fails.
inline constexpr int BusyTimeoutMs = 5000;
// What the operator is told when another station held the books' write lock for longer than that.
inline const QString StationSavingText = QStringLiteral("数据正忙（另一台电脑正在保存数据），请稍后再试。");

// The SQLite connection behind a data file's connection; nullptr for a server's.
sqlite3* NativeHandle(const QSqlDatabase& db);
// One value read from a data file on a read-only connection of its own, which plays no journal into
// it; invalid when it cannot be read. It waits for another station's save as every connection to the
// books does, and runs hardened as a connection to a file from elsewhere.
QVariant ReadOnlyScalar(const QString& file, const QString& sql);
// True when a raw connection's file keeps a write-ahead log (a file shared over the network keeps a
// rollback journal instead).
bool InWalMode(sqlite3* handle);

class Db {
public:
    // Opens an existing data file of the kind for reading and writing; throws DbError with a clear
    // message when the file is missing, read-only, in a folder that cannot be written, cannot be opened
    // or is not one of our data files. A file that is refused is left exactly as it was. Settings that
    // name a server open the main data there (the server's database must hold the shop's tables).
    Db(const ConnectionSettings& settings, const QString& connectionName,
       schema::DbFile kind = schema::DbFile::Main);
    ~Db();
    // A second connection to a server's books, for work on a thread of its own beside the program's
    // connection (the customer ranking's writes). Closing it leaves the lists' counts of the books be.
    static std::unique_ptr<Db> Beside(const ConnectionSettings& settings, const QString& connectionName);
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs one statement with its values bound in order; throws DbError when it fails. The result is
    // forward-only: read it once, front to back.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    bool exists(const QString& sql, const QVariantList& params = {});
    // The value of a query that may take long, when it answers within `ms`; nothing when it takes
    // longer (the query is stopped then). Inside a transaction the query runs to its end.
    std::optional<QVariant> scalarWithin(const QString& sql, const QVariantList& params, int ms);
    // On a data file: the value when the statement needs at most about `steps` steps of SQLite's
    // machine (counted in thousands), else nothing; the same on any machine, however busy. A server
    // answers as scalar does.
    std::optional<QVariant> scalarWithinSteps(const QString& sql, const QVariantList& params, qint64 steps);
    // Runs work, whose statements on this connection are stopped past a limit: on a data file about
    // `steps` steps of SQLite's machine in all (the same on any machine, however busy), or `ms` in all
    // when ms > 0 (the file's pages read from the disk); on a server `ms` of the server's time each.
    // False when the limit stopped one (its DbError goes no further); any other failure passes on.
    // Inside a transaction work runs without a limit.
    bool withinLimit(qint64 steps, int ms, const std::function<void()>& work);
    // Runs one INSERT of one row into the table (keyed by its autonumber or hidden id) and returns the
    // new row's key; throws DbError when the statement fails or adds no row.
    qint64 insert(const QString& table, const QString& sql, const QVariantList& params = {});

    QSqlDatabase database() const;
    const ConnectionSettings& settings() const { return m_settings; }
    const Dialect& dialect() const { return m_dialect; }
    bool onServer() const { return m_dialect.onServer(); }
    bool inTransaction() const { return m_depth > 0; }
    // Whether a read may run beside this connection on one of its own (a count, a list's keys): not
    // inside a transaction, whose writes it must see, nor on a data file shared over the network,
    // which keeps a rollback journal where a reader holds up every station's writes.
    bool readsBeside() const { return !inTransaction() && (onServer() || !settings().shared); }
    // Whether the books keep each customer's trade count (schema::CustomerTradesTable): always a data
    // file; a server where the shop's role could make it.
    bool keepsCustomerTrades() const { return m_customerTrades; }
    // Whether a server holds the index of the column's folded key (server::FoldedKey); `column` as
    // "table.column". Never on a data file.
    bool foldsKey(const QString& column) const { return m_foldedKeys.contains(column); }
    // For helpers that write one part of their caller's operation: without an open transaction their
    // writes would land one by one, so they refuse with DbError (naming the operation) before writing.
    void requireTransaction(const char* operation) const;
    // Stops the search index fill this connection started, if it runs (StopIndexFill).
    void stopIndexFill();
    // Makes the data file's search indexes named afresh from their tables (substring::RemakeIndexes)
    // in one transaction, a big table's then filled in the background as a new index is, and tells the
    // operator (substring::NoteIndexesRemade). Throws DbError.
    void remakeSearchIndexes(const QStringList& indexes);
    // The books were found damaged in a way that writing on would spread (an index that no longer
    // matches its table lets a second row take a key that is already there): from now on this connection
    // takes no writes, and every operation that would write is refused with `text` (DbError). Empty
    // while the books write as usual.
    void refuseWrites(const QString& text);
    const QString& writesRefused() const { return m_writesRefused; }

private:
    friend class Transaction;
    friend void UpgradeMainFile();
    enum class Purpose { Use, UpgradeOnly };
    Db(const ConnectionSettings& settings, const QString& connectionName, Purpose purpose);
    void openFile(schema::DbFile kind, Purpose purpose);
    void run(const QString& statement);
    // Every statement goes through here: on a server a broken connection is noted and the statement's
    // operation fails saying the server was lost.
    QSqlQuery onConnection(const QString& sql, const QVariantList& params);
    // On a server whose connection broke, outside a transaction: a new connection (DbError when the server
    // cannot be reached yet; the next operation tries again).
    void reconnectIfLost();
    // Checks a file without writing to it: SQLite's header, writable file and folder, sound schema
    // pages, every table of the kind. Throws DbError naming the file. Answers the search indexes that
    // answer no search (substring::Usable), which the open makes afresh (remakeIndexes).
    static QStringList checkOwnFile(const QString& path, schema::DbFile kind);
    void remakeIndexes(const QStringList& indexes);
    // Brings a main file of an earlier build up to the current tables, once.
    void upgradeEarlierFile();
    void openServer(schema::DbFile kind);

    ConnectionSettings m_settings;
    Dialect m_dialect{Backend::File};
    QString m_name;
    int m_depth = 0;
    bool m_lost = false; // the server connection broke; reopened by the next operation
    bool m_beside = false; // a connection of a thread of its own (Beside)
    bool m_customerTrades = true;
    QString m_writesRefused;
    bool m_remaking = false; // making search indexes afresh after a search met their damage
    QStringList m_foldedKeys;
    // The main data file's stations lock (data/StationLock.h), held shared while this connection is open.
    std::unique_ptr<SideFileLock> m_stations;
    // Fills the search indexes still being filled, on a thread of its own (data/SubstringIndex.h).
    std::unique_ptr<substring::IndexFill> m_indexFill;
    // Copies the main data file's write-ahead log into it off the UI thread (data/WalCheckpoint.h).
    std::unique_ptr<wal::Checkpointer> m_checkpointer;
};

// One operation's writes: BEGIN IMMEDIATE on a data file, on a server a transaction that first takes
// the shop's write lock (a savepoint when a transaction is already open); a rollback unless commit() is
// reached.
class Transaction {
public:
    // How the commit reaches the disk. Relaxed is for figures the program works out again from the books
    // (rankings): their commit does not wait for the disk, so a power cut or a server's crash can lose
    // the last such transactions, never the books' consistency, and the next run writes them again. Only
    // the outermost transaction decides; the books' own writes are always durable.
    enum class Commit { Durable, Relaxed };
    explicit Transaction(Db& db, Commit commit = Commit::Durable);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    // Gives the data file's connection its durable commits back after a relaxed transaction.
    void restoreSync();

    Db& m_db;
    int m_level;
    bool m_done = false;
    bool m_syncRelaxed = false; // the data file's connection commits without syncing until restoreSync
};

// True while a write transaction is open on any connection of the calling thread.
bool WriteTransactionOpen();
// True while the program's own connection waits for a data file's write lock: work in the background
// that writes to the file (the search index fill) begins its next step only after that write.
bool ProgramWaitsToWrite();
// Lowers the calling thread below the UI thread's priority (Linux keeps a nice value per thread), so
// that work in the background gives way to the operator's; the threads it starts afterwards inherit
// it.
void RunBelowUiThread();
// Stops the search index fill of the main data file, when one runs (the program is leaving: its exit
// copy should not share the disk with it); the next open goes on with it.
void StopIndexFill();
// Called before a message box, question or dialog is shown. A box waiting on the operator inside a
// write transaction keeps the data file locked for every other station, so in debug builds this
// throws DbError while one is open (the fault shows in the tests); release builds check nothing.
void CheckNoWriteTransaction(const QString& shown);

// Names the two data files of this run (the start-up configuration does, from config.ini); each is
// opened at its first use. An open connection whose file changes is closed.
void SetDataConnections(const ConnectionSettings& main, const ConnectionSettings& ref);
// The connections of this run; DbError when no file was named or it cannot be opened.
Db& MainDb();
// The connection holding the HTML description and waybill templates: the reference file, or the
// server when the main data is on one (every station then shares them).
Db& TemplatesDb();
// True when this run's main data is on a server (known without opening it).
bool MainOnServer();
Db& RefDb();
void CloseDataConnections();
// Brings the main data file named by SetDataConnections up to date (a file of an earlier build: sort
// keys, lookup and search indexes; data/UpgradeProgress.h reports it) on a connection of its own,
// closed again before it returns, with the file's journal written back into it. The one function of
// the data layer that may run on a worker thread, while nothing else of the process uses the books;
// the main connection opened afterwards finds the file up to date. Nothing to do for a server's
// books, or when the main connection is open already. Throws DbError as MainDb() does.
void UpgradeMainFile();

// A save cut short (a station killed, a power cut) on a file in rollback-journal mode leaves its journal
// beside the file, "hot": the file's committed pages are in it, and a read-only connection cannot put
// them back ("attempt to write a readonly database"). Puts them back on a connection that may write, as
// SQLite does at such a connection's first read, without reading the file's schema; for a file whose
// header was checked to be SQLite's. Empty when there was nothing to do or it is done; otherwise
// SQLite's reason.
QString RollBackHotJournal(const QString& path);

// Opens a connection of the given name to a data file that the program has open, for reading beside
// the program's own on another thread: the file's rule for letters, its search tokenizer and the name
// order, and no writes. Throws DbError as the program's own open does.
QSqlDatabase OpenReader(const QString& connectionName, const QString& path);

// Orders the case-folded indexes of a copy of the books by the program's rule, as the program's open of
// the books does (a file whose indexes another SQLite tool rebuilt, or an earlier build's file), and
// makes afresh what the books keep by that rule. For a copy that nothing else has open, which is written
// into. Empty when the copy compares by the program's rule now; otherwise the values that keep it from
// being converted (lettercase::Convert), and it is left as it was. Throws DbError.
QStringList ConvertCopyLetterCase(const QString& path);

// Opens a connection of the given name to the books' server for the program's own statements (the
// program's connection, a list's count): without the server's parallel workers. Throws DbError as
// server::Open does.
QSqlDatabase OpenServerConnection(const QString& connectionName, const QString& uri);

// Runs one statement with its bound values on a connection of its own (checks, copies, the data
// layer's set-up at open); throws DbError when it fails.
QSqlQuery execOn(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

// Writes a fresh data file of the given kind from the schema (and, for the main file, the seed rows),
// readable and writable by its owner only. It is written beside path, in the side files a copy of path
// would use (CopySideSuffixes), and renamed when complete; nothing is left behind when it fails.
void CreateDataFile(const QString& path, schema::DbFile kind);

enum class CopyResult { Done, Failed, DiskFull };

// Copies the open data to target (a backup; on a server a dump of its books, data/ServerDump.h):
// written beside the target ("<target>.new", see CopySideSuffixes), checked, flushed to the disk and
// renamed over it only when complete, so a failed copy never destroys the previous one; the folder is
// flushed after the rename. The copy is readable and writable by its owner only. A failed copy leaves no side file; DiskFull when the disk was full.
// Not inside a transaction (Failed).
CopyResult CopyDataFile(Db& db, const QString& target);
// The endings of the side files of a copy: "<target>.new" and SQLite's journals beside it.
const QStringList& CopySideSuffixes();

// The longest text a search takes. SQLite refuses LIKE patterns beyond 50 000 bytes ("pattern too
// complex"); this stays far below that and above any name, number or address an operator searches for.
inline constexpr qsizetype MaxSearchLength = 200;

// The value to bind for "LIKE ? ESCAPE '\'" that finds the text anywhere, a typed % or _ literally.
// Throws AppError with the operator's message when the text is longer than MaxSearchLength.
QString LikeContains(const QString& text);
QString EscapeLike(const QString& text);
