#pragma once
// Where the main data lives decides a few words of SQL: a data file (SQLite) on this station or on a
// shared folder, or a PostgreSQL database on a server that several stations share. Services write one
// statement for both; the few places where the two differ ask the connection's dialect.

#include <QString>
#include <QStringList>

enum class Backend { File, Server };

class Dialect {
public:
    explicit constexpr Dialect(Backend backend) : m_backend(backend) {}

    Backend backend() const { return m_backend; }
    bool onServer() const { return m_backend == Backend::Server; }

    // The ORDER BY term that sorts a name column as the operator reads Chinese names (pinyin): the
    // sort key kept beside the column in a data file, the server's Chinese collation on a server.
    QString nameOrder(const QString& column) const;
    // The key two texts share exactly when a text column holds them as one value: every letter in its
    // lower case, on a server (citext) and in a data file alike (lettercase).
    QString textKey(const QString& text) const;
    // "<column> = ?" compared letter by letter, case counted (text columns otherwise compare without
    // regard to case).
    QString caseSensitiveEquals(const QString& column) const;
    // "<column> LIKE ? ESCAPE '\'": the column holds the bound pattern (LikeContains). `caseless`: a
    // citext column searched for a text its trigram index can narrow by; a server tests it as text with
    // ILIKE, the same test citext's LIKE makes, in the form the index (server::SearchIndexes) serves.
    QString likeTest(const QString& column, bool caseless) const;
    // A server's test that narrows a search for a text of two letters or digits, which holds no
    // trigram: the column's text in lower case with every character doubled holds the bound text's
    // doubled ("何勇" → "何何勇勇", whose trigrams its index serves). Every row the column's LIKE finds
    // passes it, so it goes before that test, never instead of it. Bound: the text as typed.
    QString pairsTest(const QString& column) const;
    // The doubled form of a text expression, the same in the index (server::SearchIndexes) and in
    // pairsTest, so that the server matches the one with the other.
    static QString pairedText(const QString& expression);
    // A server's sample of about one row in `share` of the table (whole blocks of it, picked at
    // random): "<table> TABLESAMPLE SYSTEM (…)". A search estimates from it how many rows hold a word.
    static QString sampledTable(const QString& table, int share);
    // Opens an operation's write transaction. Writers follow one another, as on a data file: a
    // server transaction first takes the shop's write lock, so what an operation read and checked
    // inside its transaction still holds when it writes.
    QStringList beginWrite() const;
    // The INSERT statement that also gives the new row's autonumber (a server has no "last id").
    QString insertReturningKey(const QString& insert, const QString& keyColumn) const;

private:
    Backend m_backend;
};

// The dialect of the main data as this run names it (SetDataConnections); the data file's until then.
const Dialect& MainDialect();
