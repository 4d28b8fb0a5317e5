#include "data/ForkGuard.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <pthread.h>

namespace forkguard {

namespace {
// SQLite counts every allocation of every connection under one lock of its own: a fork made while any
// thread of the program (a backup's copy or check, the index fill) allocated in SQLite left the child
// waiting on it for ever. Nothing here reads the counts. Set before SQLite's first use in the process.
[[maybe_unused]] const int uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Held by a fork from before it is made until after, and by a thread only for as long as it takes to
// count itself in: the holders are counted, not locked, so that they never wait for each other. A plain
// mutex, as the child unlocks it in its only thread (a reader-writer lock checks who unlocks it, and the
// child's thread has another id).
std::mutex gate;
std::atomic<int> holders{0};
std::atomic<bool> waiting{false};

void registerOnce()
{
    [[maybe_unused]] static const bool registered = [] {
        pthread_atfork(
            [] {
                waiting = true;
                gate.lock();
                // The holders let go at their next piece's end or their next 1 000 steps.
                while (holders > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            },
            [] {
                gate.unlock();
                waiting = false;
            },
            [] {
                gate.unlock();
                waiting = false;
            });
        return true;
    }();
}
} // namespace

Hold::Hold(Hold&& other) noexcept : m_held(std::exchange(other.m_held, false)) {}

Hold& Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

Hold::~Hold() { release(); }

void Hold::take()
{
    const std::lock_guard in(gate);
    ++holders;
    m_held = true;
}

void Hold::release()
{
    if (std::exchange(m_held, false))
        --holders;
}

Hold HoldForks()
{
    registerOnce();
    Hold hold;
    hold.take();
    return hold;
}

bool ForkWaiting() { return waiting; }

void GiveWay(Hold& hold)
{
    if (!waiting)
        return;
    hold.release();
    while (waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    hold.take();
}

GivingWay::GivingWay(sqlite3* handle, Hold& hold, const std::atomic<bool>* stop)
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
