#pragma once

#include <atomic>
#include <mutex>

struct sqlite3;

// A fork of the program (a reader's copy of the books runs in one) copies SQLite's state as it stands:
// a child made while another thread was inside SQLite's work on a data file (a statement, a transaction,
// an open or a close) waits for ever on what that thread held. The program's threads that work on a data
// file beside the UI thread hold this while they do; a fork waits until none holds it.
namespace forkguard {

// Held until the returned lock goes.
std::unique_lock<std::mutex> HoldForks();
// True while a fork waits: a thread that works in pieces gives way before its next one.
bool ForkWaiting();
// True while another of the program's threads waits to hold it (a list's count while the search index
// is filled): a thread that works in pieces lets it go first, as it would not get its turn otherwise.
bool OthersWaiting();
// Lets a waiting fork go and takes `hold` again after it. Called between two pieces of work, or from a
// statement's progress handler, where SQLite holds nothing a child could need.
void GiveWay(std::unique_lock<std::mutex>& hold);

// While it lives, the statements run on `handle` give way to a waiting fork every 1 000 of their steps
// (`hold` is the guard held through the work), and a statement stops there once `stop` is set.
class GivingWay {
public:
    GivingWay(sqlite3* handle, std::unique_lock<std::mutex>& hold, const std::atomic<bool>* stop = nullptr);
    ~GivingWay();
    GivingWay(const GivingWay&) = delete;
    GivingWay& operator=(const GivingWay&) = delete;

private:
    static int step(void* way);

    sqlite3* m_handle;
    std::unique_lock<std::mutex>& m_hold;
    const std::atomic<bool>* m_stop;
};

} // namespace forkguard
