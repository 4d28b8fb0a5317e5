#include "data/ForkGuard.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <pthread.h>

namespace forkguard {

namespace {
// SQLite counts every allocation of every connection under one lock of its own: a fork made while any
// thread of the program (a backup's copy or check, the index fill) allocated in SQLite left the child
// waiting on it for ever. Nothing here reads the counts. Set before SQLite's first use in the process.
[[maybe_unused]] const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

std::mutex inSqlite;
std::atomic<bool> waiting{false};
std::atomic<int> wanting{0}; // threads of the program waiting to hold it

void registerOnce()
{
    [[maybe_unused]] static const bool registered = [] {
        pthread_atfork(
            [] {
                waiting = true;
                inSqlite.lock();
            },
            [] {
                inSqlite.unlock();
                waiting = false;
            },
            [] {
                inSqlite.unlock();
                waiting = false;
            });
        return true;
    }();
}
} // namespace

std::unique_lock<std::mutex> HoldForks()
{
    registerOnce();
    std::unique_lock hold(inSqlite, std::try_to_lock);
    if (!hold.owns_lock()) {
        ++wanting;
        hold.lock();
        --wanting;
    }
    return hold;
}

bool ForkWaiting() { return waiting; }

bool OthersWaiting() { return wanting > 0; }

void GiveWay(std::unique_lock<std::mutex>& hold)
{
    if (!waiting)
        return;
    hold.unlock();
    while (waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold.lock();
}

GivingWay::GivingWay(sqlite3* handle, std::unique_lock<std::mutex>& hold, const std::atomic<bool>* stop)
    : m_handle(handle), m_hold(hold), m_stop(stop)
{
    sqlite3_progress_handler(handle, 1000, step, this);
}

GivingWay::~GivingWay() { sqlite3_progress_handler(m_handle, 0, nullptr, nullptr); }

int GivingWay::step(void* way)
{
    auto* w = static_cast<GivingWay*>(way);
    GiveWay(w->m_hold);
    return w->m_stop && w->m_stop->load() ? 1 : 0;
}

} // namespace forkguard
