#include "data/ServerCount.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QSqlQuery>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <libpq-fe.h>
#include <list>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace server {

struct BackgroundCount::Shared : std::enable_shared_from_this<Shared> {
    std::mutex mutex;
    std::condition_variable ended;
    std::condition_variable delivered;
    BackgroundCount* owner = nullptr; // until it goes: what the end is told to
    PGcancel* cancel = nullptr; // while the statement may run
    bool cancelled = false;
    bool cancelSent = false; // the server is asked to stop the statement
    bool cancelDelivered = false; // and has taken the request
    bool done = false;
    qint64 total = -1;

    // Asks the server to stop the statement, if it runs; the count ends without a number. The request
    // goes from a thread of its own: the server starts a process for it and answers when it has taken
    // it, tens of ms that the caller (the window) does not wait. The worker waits for that before it
    // uses the connection again.
    void stop()
    {
        PGcancel* sendTo = nullptr;
        {
            const std::lock_guard lock(mutex);
            if (cancelled)
                return;
            cancelled = true;
            if (!cancel)
                return;
            cancelSent = true;
            sendTo = cancel;
        }
        std::thread([self = shared_from_this(), sendTo] {
            char error[256];
            PQcancel(sendTo, error, sizeof error);
            {
                const std::lock_guard lock(self->mutex);
                self->cancelDelivered = true;
            }
            self->delivered.notify_all();
        }).detach();
    }
};

namespace {

// A new connection costs the server a process of its own, and the first statements on it the reading
// of the tables' and indexes' descriptions: tens of ms, most of a short count's wait. So a count's
// connection stays open for the next count to the same server, with the thread that opened it (a
// connection is used only by its own thread). A few are kept idle.
constexpr int KeptIdle = 2;

class Worker {
public:
    // What a worker runs: a count on its connection, opened when it is not (again, when it was lost);
    // then, once the worker is back with the pool (so that a count asked for at once finds it kept),
    // what tells the count's owner it ended.
    using Job = std::function<void(Worker&)>;
    using Done = std::function<void()>;

    explicit Worker(const QString& uri) : m_uri(uri), m_thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    const QString& uri() const { return m_uri; }
    void start(Job job, Done done)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_done = std::move(done);
        }
        m_wake.notify_all();
    }

    // On the worker's thread.
    QSqlDatabase& connection()
    {
        if (!m_db.isOpen()) {
            dropConnection();
            m_db = Open(m_name, m_uri);
        }
        return m_db;
    }
    void dropConnection()
    {
        if (m_db.isOpen())
            m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    quint64 generation = 0; // the pool's when it was taken
    std::shared_ptr<BackgroundCount::Shared> running; // under the pool's lock

private:
    void loop();

    const QString m_uri;
    const QString m_name = u"count-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase m_db; // only on the worker's thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Job m_job;
    Done m_done;
    bool m_stop = false;
    std::thread m_thread; // last: started once the members above are there
};

// The workers of the process: idle ones wait for a count; a busy one goes back to them when its count
// ends, unless enough wait already or the connections were closed meanwhile: it ends then, and is
// joined by the next take or close. A count's owner does not wait for it when it goes.
class Pool {
public:
    Worker& take(const QString& uri, std::shared_ptr<BackgroundCount::Shared> count)
    {
        // Ended workers are joined as `gone` goes, after the lock: their threads have left their loops.
        std::list<std::unique_ptr<Worker>> gone;
        const std::lock_guard lock(m_mutex);
        gone.swap(m_ended);
        const auto it = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto& w) { return w->uri() == uri; });
        if (it != m_idle.end())
            m_busy.splice(m_busy.end(), m_idle, it);
        else
            m_busy.push_back(std::make_unique<Worker>(uri));
        m_busy.back()->generation = m_generation;
        m_busy.back()->running = std::move(count);
        return *m_busy.back();
    }

    // False: the worker ends (its thread leaves its loop).
    bool giveBack(Worker* w, bool keep)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_busy.begin(), m_busy.end(), [&](const auto& b) { return b.get() == w; });
        if (it == m_busy.end())
            return false;
        w->running.reset();
        keep = keep && w->generation == m_generation && m_idle.size() < KeptIdle;
        (keep ? m_idle : m_ended).splice(keep ? m_idle.end() : m_ended.end(), m_busy, it);
        m_someEnded.notify_all();
        return keep;
    }

    // Busy ones are stopped and waited for: no worker uses its connection once the books are closed.
    void close()
    {
        // Joined after the lock, each closing its connection first.
        std::list<std::unique_ptr<Worker>> gone;
        std::unique_lock lock(m_mutex);
        ++m_generation;
        for (const auto& w : m_busy)
            w->running->stop();
        m_someEnded.wait(lock, [this] { return m_busy.empty(); });
        gone.swap(m_ended);
        gone.splice(gone.end(), m_idle);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_someEnded;
    std::list<std::unique_ptr<Worker>> m_idle, m_busy, m_ended;
    quint64 m_generation = 0;
};

// Never destroyed: a worker's thread may still be handing itself back as the process ends.
Pool& pool()
{
    static Pool* const p = new Pool;
    return *p;
}

void Worker::loop()
{
    for (;;) {
        Job job;
        Done done;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            if (!m_job)
                break;
            job = std::exchange(m_job, nullptr);
            done = std::exchange(m_done, nullptr);
        }
        job(*this);
        job = nullptr;
        const bool kept = pool().giveBack(this, m_db.isOpen());
        done();
        if (!kept)
            break;
    }
    dropConnection();
}

// The count on the worker's connection; the total, or -1. A connection kept from an earlier count that
// the server has dropped meanwhile (restarted, or it ended idle connections) is opened again once.
qint64 count(Worker& worker, BackgroundCount::Shared& s, const QString& statement, const QVariantList& params)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase* db = nullptr;
        try {
            db = &worker.connection();
        } catch (const DbError&) {
            return -1;
        }
        {
            const std::lock_guard lock(s.mutex);
            if (s.cancelled)
                return -1;
            s.cancel = PQgetCancel(NativeConnection(*db));
        }
        qint64 total = -1;
        bool lost = false;
        bool stopped = false; // by the server, as asked
        try {
            if (QSqlQuery q = execOn(*db, statement, params); q.next())
                total = q.value(0).toLongLong();
        } catch (const DbError& e) {
            lost = attempt == 0 && ConnectionLost(*db, e.detail());
            stopped = e.detail().contains(u"(57014)"_s); // query_canceled
        }
        bool cancelSent = false;
        bool cancelled = false;
        {
            std::unique_lock lock(s.mutex);
            s.delivered.wait(lock, [&] { return !s.cancelSent || s.cancelDelivered; });
            PQfreeCancel(s.cancel);
            s.cancel = nullptr;
            cancelSent = s.cancelSent;
            cancelled = s.cancelled;
        }
        if (total < 0 && !(stopped && cancelSent)) {
            // Failed: the list counts on without it, and the connection is not kept.
            worker.dropConnection();
        } else if (cancelSent) {
            // The server has taken the stop: it stopped the statement, or it finds the connection idle
            // and lets it go, or it stops this check, and the connection is not kept.
            try {
                execOn(*db, u"SELECT 1"_s, {});
            } catch (const DbError&) {
                worker.dropConnection();
            }
        }
        if (!lost || cancelled)
            return total;
    }
    return -1;
}

} // namespace

BackgroundCount::BackgroundCount(const QString& uri, const QString& statement, const QVariantList& params,
                                 QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    const std::shared_ptr<Shared> shared = m_shared;
    pool().take(uri, shared).start(
        [shared, statement, params](Worker& worker) {
            const qint64 total = count(worker, *shared, statement, params);
            const std::lock_guard lock(shared->mutex);
            shared->total = total;
        },
        [shared] {
            {
                // The owner cannot go while this holds the lock; an event posted to it is dropped
                // unread when it goes first.
                const std::lock_guard lock(shared->mutex);
                shared->done = true;
                if (BackgroundCount* owner = shared->owner)
                    QMetaObject::invokeMethod(
                        owner,
                        [owner, shared] {
                            bool cancelled = false;
                            qint64 counted = -1;
                            {
                                const std::lock_guard held(shared->mutex);
                                cancelled = shared->cancelled;
                                counted = shared->total;
                            }
                            if (!cancelled)
                                Q_EMIT owner->finished(counted);
                        },
                        Qt::QueuedConnection);
            }
            shared->ended.notify_all();
        });
}

BackgroundCount::~BackgroundCount()
{
    cancel();
    // The worker ends the statement on its own; from now on it tells nobody.
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void BackgroundCount::cancel() { m_shared->stop(); }

std::optional<qint64> BackgroundCount::result() const
{
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->done || m_shared->cancelled || m_shared->total < 0)
        return std::nullopt;
    return m_shared->total;
}

std::optional<qint64> BackgroundCount::wait()
{
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->ended.wait(lock, [this] { return m_shared->done; });
    }
    return result();
}

void CloseCountConnections() { pool().close(); }

} // namespace server
