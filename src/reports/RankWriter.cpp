#include "reports/RankWriter.h"

#include "data/Db.h"
#include "data/DbError.h"

#include <QUuid>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace stats {

namespace {
// Between two slices: as long as the window's timer waited between them.
constexpr auto SlicePause = std::chrono::milliseconds(10);
} // namespace

RankWriter::RankWriter(const ConnectionSettings& books) : m_books(books), m_thread([this] { loop(); }) {}

RankWriter::~RankWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RankWriter::start(CustomerRun run)
{
    {
        const std::lock_guard lock(m_mutex);
        m_next = std::move(run);
        m_stopping = true;
        m_writing = true;
    }
    m_wake.notify_all();
}

void RankWriter::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_next.reset();
        m_stopping = true;
        m_writing = false;
    }
    m_wake.notify_all();
}

void RankWriter::loop()
{
    // Opened at the first run, and used by this thread alone.
    std::unique_ptr<Db> db;
    for (;;) {
        CustomerRun run;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || m_next; });
            if (m_ending)
                break;
            run = std::move(*m_next);
            m_next.reset();
            m_stopping = false;
        }
        bool more = true;
        while (more) {
            try {
                if (!db)
                    db = Db::Beside(m_books, u"ranks-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
                more = WriteCustomerSlice(*db, run);
                if (!more)
                    TidyCustomersAfterRanking(*db);
            } catch (const DbError& e) {
                // Another station holds the books, or the server went: the next run takes up what is
                // left, on a new connection.
                qWarning("customer ranking: figures not written: %s", qPrintable(e.detail()));
                db.reset();
                more = false;
            }
            std::unique_lock lock(m_mutex);
            if (more && m_wake.wait_for(lock, SlicePause, [this] { return m_stopping; }))
                more = false;
            if (!more && !m_next && !m_stopping)
                m_writing = false;
        }
    }
    db.reset();
}

} // namespace stats
