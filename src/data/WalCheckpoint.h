#pragma once

#include <QString>

#include <memory>
#include <thread>

struct sqlite3;

namespace wal {

// Copies the program's committed writes from a data file's write-ahead log into the file on a thread
// and a connection of its own, below the UI thread's priority. Left to SQLite, the commit that takes the
// log past its threshold copies it and syncs the file itself, holding the operator's window for as long
// as the disk takes. A commit is on disk in the log before it returns, so nothing is lost to a crash
// while a copy waits: the next open reads the log.
class Checkpointer {
public:
    // `program` is the connection whose commits are watched; it must outlive this.
    Checkpointer(sqlite3* program, const QString& path);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // The log's pages after which a copy is started (SQLite's own threshold).
    static constexpr int Pages = 1000;

    struct State;

private:
    sqlite3* m_program;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Tests: while held, the copies wait (the program's commits must not make one themselves).
void HoldCopiesForTest(bool hold);
// Tests: how many copies the background connection has made in this process.
int CopiesMadeForTest();

} // namespace wal
