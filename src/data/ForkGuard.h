#pragma once

#include <atomic>

struct sqlite3;

// A fork of the program (a reader's copy of the books runs in one) copies SQLite's state as it stands:
// a child made while another thread was inside SQLite's work on a data file (a statement, a transaction,
// an open or a close) waits for ever on what that thread held. The program's threads that work on a data
// file beside the UI thread hold this while they do; a fork waits until none holds it. The threads do
// not wait for each other here: each works on a connection of its own (the start's copy and its checks,
// a list's count, the index fill), and a count asked for while a check runs through a big copy is not
// kept waiting for it.
namespace forkguard {

// Holds forks off for as long as it lives (or until moved from); holds nothing when made empty.
class Hold {
public:
    Hold() = default;
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&& other) noexcept;
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    friend Hold HoldForks();
    friend void GiveWay(Hold& hold);
    void take();
    void release();

    bool m_held = false;
};

// Waits only while a fork is made or waits to be.
Hold HoldForks();
// True while a fork waits: a thread that works in pieces gives way before its next one.
bool ForkWaiting();
// Lets a waiting fork go and holds again after it. Called between two pieces of work, or from a
// statement's progress handler, where SQLite holds nothing a child could need.
void GiveWay(Hold& hold);

// While it lives, the statements run on `handle` give way to a waiting fork every 1 000 of their steps
// (`hold` is the guard held through the work), and a statement stops there once `stop` is set.
class GivingWay {
public:
    GivingWay(sqlite3* handle, Hold& hold, const std::atomic<bool>* stop = nullptr);
    ~GivingWay();
    GivingWay(const GivingWay&) = delete;
    GivingWay& operator=(const GivingWay&) = delete;

private:
    static int step(void* way);

    sqlite3* m_handle;
    Hold& m_hold;
    const std::atomic<bool>* m_stop;
};

} // namespace forkguard
