#pragma once
// The customer ranking's writes on a server, from a connection and a thread of their own: each slice
// costs the server tens of ms of work, which the window's thread would otherwise wait for between the
// operator's events. The slices are those of WriteCustomerSlice, with the same pause between them, so
// that another station's write gets the shop's write lock between two of them.

#include "data/ConnectionSettings.h"
#include "reports/StatRankings.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace stats {

class RankWriter {
public:
    explicit RankWriter(const ConnectionSettings& books);
    // Stops the writes after the slice under way, and waits for that.
    ~RankWriter();
    RankWriter(const RankWriter&) = delete;
    RankWriter& operator=(const RankWriter&) = delete;

    // Writes the run's figures, a slice at a time, to its end; a run still being written is given up
    // after its slice under way. Returns at once.
    void start(CustomerRun run);
    // Gives the run up after its slice under way; returns at once.
    void stop();
    // Whether a run is being written.
    bool writing() const { return m_writing; }

private:
    void loop();

    const ConnectionSettings m_books;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<CustomerRun> m_next; // under the lock: the run to write next
    bool m_stopping = false;           // under the lock: the run under way is given up
    bool m_ending = false;             // under the lock: the thread leaves
    std::atomic<bool> m_writing{false};
    std::thread m_thread; // last: started once the members above are there
};

} // namespace stats
