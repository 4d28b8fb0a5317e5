#include "data/WalCheckpoint.h"

#include "data/Db.h"
#include "data/OwnSchema.h"
#include "data/ForkGuard.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace wal {

namespace {
std::atomic<bool> held{false};
std::atomic<int> copies{0};
} // namespace

struct Checkpointer::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool due = false;
    std::atomic<bool> unavailable{false}; // the copier could not open the file
};

namespace {

// Called by SQLite on the committing thread after each commit to the log: it only wakes the copier.
int committed(void* state, sqlite3* program, const char* name, int pages)
{
    if (pages >= Checkpointer::Pages) {
        auto* s = static_cast<Checkpointer::State*>(state);
        // Without the copier the commit copies, as SQLite's own would.
        if (s->unavailable) {
            sqlite3_wal_checkpoint(program, name);
            return SQLITE_OK;
        }
        {
            const std::lock_guard lock(s->mutex);
            s->due = true;
        }
        s->wake.notify_one();
    }
    return SQLITE_OK;
}

} // namespace

Checkpointer::Checkpointer(sqlite3* program, const QString& path)
    : m_program(program), m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state, path = path.toUtf8()] {
        RunBelowUiThread();
        for (;;) {
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&state] { return state->stop || (state->due && !held); });
                if (state->stop)
                    return;
                state->due = false;
            }
            // A connection for each copy, closed before the next fork can be made: a reader's copy of
            // the books forked while one stayed open waited on the file for as long as it was let.
            const auto holding = forkguard::HoldForks();
            sqlite3* handle = nullptr;
            if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                HardenConnection(handle);
                // The copy syncs the file as the program's own commits would have. A passive copy takes
                // no lock the program waits for: pages its readers still need, or written meanwhile, are
                // left for the next one. Closing copies nothing: the program's connection is open.
                sqlite3_exec(handle, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
                sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                ++copies;
            } else {
                state->unavailable = true;
            }
            sqlite3_close(handle);
        }
    });
    sqlite3_wal_hook(m_program, committed, m_state.get());
}

Checkpointer::~Checkpointer()
{
    // The program's connection copies again as SQLite does, here and when it is closed.
    sqlite3_wal_autocheckpoint(m_program, Pages);
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_one();
    m_thread.join();
}

void HoldCopiesForTest(bool hold) { held = hold; }

int CopiesMadeForTest() { return copies; }

} // namespace wal
