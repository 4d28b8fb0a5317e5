#include "data/ForkGuard.h"

#include <atomic>
#include <pthread.h>

namespace forkguard {

namespace {
std::mutex inSqlite;
std::atomic<bool> waiting{false};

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
    return std::unique_lock(inSqlite);
}

bool ForkWaiting() { return waiting; }

} // namespace forkguard
