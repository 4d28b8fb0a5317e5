#pragma once
// A list's count run on a connection and a thread of its own: the window shows its first rows
// without waiting for it, and the program's own connection stays free for the operator's next query.
// A count no longer wanted (a new search, the window closed) is stopped, on a server by the server, so
// it stops costing the server too. The connection is kept for the next count to the same books (a new
// one costs more than a short count), also after a stop, until CloseCountConnections.
//
// On a data file the count reads beside the program's connection as another station's would: it sees
// what is committed, and a file that keeps a write-ahead log lets writes go on meanwhile. The thread
// runs below the UI thread.

#include "data/ConnectionSettings.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class BackgroundCount : public QObject {
    Q_OBJECT

public:
    // Starts at once: the statement (one row, one number) with its bound values, on a connection to
    // the books `where` names (a server, or a data file) that no other statement uses meanwhile.
    BackgroundCount(const ConnectionSettings& where, const QString& statement, const QVariantList& params,
                    QObject* parent = nullptr);
    // What the statement gives: one number; the first column of every row it returns (a list's keys in
    // its order); or every value of every row, row after row. The number of rows is the total then.
    enum class Reads { Number, Column, Rows };
    BackgroundCount(const ConnectionSettings& where, const QString& statement, const QVariantList& params,
                    Reads reads, QObject* parent = nullptr);
    // Stops the statement when it still runs, without waiting for it to stop: the count ends on its
    // own thread.
    ~BackgroundCount() override;
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // Asks for the statement to be stopped; finished() is not emitted afterwards.
    void cancel();
    // The number, once counted; nothing while it runs or when it failed.
    std::optional<qint64> result() const;
    // Waits for the end of the count: the number, or nothing when it failed or was cancelled.
    std::optional<qint64> wait();
    // The values read (Reads::Column, Reads::Rows), once read; empty before, and once taken.
    QVariantList takeValues();

Q_SIGNALS:
    // On this object's thread, between events: the number, or -1 when the count failed.
    void finished(qint64 total);

public:
    struct Shared; // between this object and its thread

private:
    std::shared_ptr<Shared> m_shared;
};

// Stops the counts on the books `where` names and closes the connections kept for them (the books are
// closed); returns once none of them is in use.
void CloseCountConnections(const ConnectionSettings& where);

// True while a list's count runs on a data file: the search index fill waits to begin its next slice
// until it has ended, so that the operator's count has the disk to itself.
bool FileCountsRunning();
