#include "data/BackgroundCount.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/ForkGuard.h"
#include "data/ServerDb.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <libpq-fe.h>
#include <list>
#include <mutex>
#include <sqlite3.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;

struct BackgroundCount::Shared : std::enable_shared_from_this<Shared> {
    std::mutex mutex;
    std::condition_variable ended;
    std::condition_variable delivered;
    BackgroundCount* owner = nullptr; // until it goes: what the end is told to
    PGcancel* cancel = nullptr; // while the statement may run on a server
    sqlite3* interruptible = nullptr; // while it may run on a data file
    std::atomic<bool> stopping{false}; // what the data file's statement checks as it goes
    bool cancelled = false;
    bool cancelSent = false; // the server is asked to stop the statement
    bool cancelDelivered = false; // and has taken the request
    bool done = false;
    qint64 total = -1;
    BackgroundCount::Reads reads = BackgroundCount::Reads::Number;
    QVariantList column; // the values read; on the worker's thread until done

    // Stops the statement, if it runs; the count ends without a number. A data file's statement is
    // interrupted at once. A server is asked from a thread of its own: it starts a process for the
    // request and answers when it has taken it, tens of ms that the caller (the window) does not
    // wait. The worker waits for that before it uses the connection again.
    void stop()
    {
        PGcancel* sendTo = nullptr;
        {
            const std::lock_guard lock(mutex);
            if (cancelled)
                return;
            cancelled = true;
            stopping = true;
            if (interruptible)
                sqlite3_interrupt(interruptible);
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
// of the tables' and indexes' descriptions: tens of ms, most of a short count's wait (a data file's
// connection reads the file's schema). So a count's connection stays open for the next count to the
// same books, with the thread that opened it (a connection is used only by its own thread). A few are
// kept idle.
constexpr int KeptIdle = 2;

class Worker {
public:
    // What a worker runs: a count on its connection, opened when it is not (again, when it was lost);
    // then, once the worker is back with the pool (so that a count asked for at once finds it kept),
    // what tells the count's owner it ended.
    using Job = std::function<void(Worker&)>;
    using Done = std::function<void()>;

    explicit Worker(const ConnectionSettings& where) : m_where(where), m_thread([this] { loop(); }) {}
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

    const ConnectionSettings& where() const { return m_where; }
    void start(Job job, Done done)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_job = std::move(job);
            m_done = std::move(done);
        }
        m_wake.notify_all();
    }

    // On the worker's thread; on a data file, holding off forks (forkguard::HoldForks).
    QSqlDatabase& connection()
    {
        if (!m_db.isOpen()) {
            dropConnection();
            m_db = m_where.isServer() ? OpenServerConnection(m_name, m_where.server)
                                      : OpenReader(m_name, m_where.path);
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

    bool retired = false; // under the pool's lock: its books were closed while it counted
    std::shared_ptr<BackgroundCount::Shared> running; // under the pool's lock

private:
    void loop();

    const ConnectionSettings m_where;
    const QString m_name = u"count-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase m_db; // only on the worker's thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Job m_job;
    Done m_done;
    bool m_stop = false;
    std::thread m_thread; // last: started once the members above are there
};

// The counts on data files running now (FileCountsRunning).
std::atomic<int> fileCounts{0};

// The workers of the process: idle ones wait for a count; a busy one goes back to them when its count
// ends, unless enough wait already or the connections were closed meanwhile: it ends then, and is
// joined by the next take or close. A count's owner does not wait for it when it goes.
class Pool {
public:
    Worker& take(const ConnectionSettings& where, std::shared_ptr<BackgroundCount::Shared> count)
    {
        // Ended workers are joined as `gone` goes, after the lock: their threads have left their loops.
        std::list<std::unique_ptr<Worker>> gone;
        const std::lock_guard lock(m_mutex);
        gone.swap(m_ended);
        const auto it = std::find_if(m_idle.begin(), m_idle.end(), [&](const auto& w) { return w->where() == where; });
        if (it != m_idle.end())
            m_busy.splice(m_busy.end(), m_idle, it);
        else
            m_busy.push_back(std::make_unique<Worker>(where));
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
        keep = keep && !w->retired && m_idle.size() < KeptIdle;
        (keep ? m_idle : m_ended).splice(keep ? m_idle.end() : m_ended.end(), m_busy, it);
        m_someEnded.notify_all();
        return keep;
    }

    // The books' busy workers are stopped and waited for: none uses its connection once the books are
    // closed (a data file may be replaced next).
    void close(const ConnectionSettings& where)
    {
        // Joined after the lock, each closing its connection first.
        std::list<std::unique_ptr<Worker>> gone;
        std::unique_lock lock(m_mutex);
        const auto ofTheBooks = [&where](const auto& w) { return w->where() == where; };
        for (const auto& w : m_busy) {
            if (ofTheBooks(w)) {
                w->retired = true;
                w->running->stop();
            }
        }
        m_someEnded.wait(lock, [&] { return std::none_of(m_busy.begin(), m_busy.end(), ofTheBooks); });
        gone.swap(m_ended);
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            const auto next = std::next(it);
            if (ofTheBooks(*it))
                gone.splice(gone.end(), m_idle, it);
            it = next;
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_someEnded;
    std::list<std::unique_ptr<Worker>> m_idle, m_busy, m_ended;
};

// Never destroyed: a worker's thread may still be handing itself back as the process ends.
Pool& pool()
{
    static Pool* const p = new Pool;
    return *p;
}

void Worker::loop()
{
    // A data file's count is the program's own work, on this machine: it gives way to the operator's.
    if (!m_where.isServer())
        RunBelowUiThread();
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
    forkguard::Hold holding;
    if (!m_where.isServer())
        holding = forkguard::HoldForks();
    dropConnection();
}

// The statement's number, or the number of its rows with their values kept (the first column, or every
// one); -1 when a row failed to be read (the statement was stopped, say).
qint64 readResult(QSqlQuery& q, BackgroundCount::Shared& s)
{
    if (s.reads == BackgroundCount::Reads::Number)
        return q.next() ? q.value(0).toLongLong() : -1;
    QVariantList column;
    qint64 rows = 0;
    const int values = s.reads == BackgroundCount::Reads::Rows ? q.record().count() : 1;
    for (; q.next(); ++rows)
        for (int i = 0; i < values; ++i)
            column.append(q.value(i));
    if (q.lastError().type() != QSqlError::NoError)
        return -1;
    s.column = std::move(column);
    return rows;
}

// The count on the worker's connection to a data file; the total, or -1. The statement holds off a fork
// of the program as the program's other threads do while they work on the file, and gives way to one
// as it goes.
qint64 countInFile(Worker& worker, BackgroundCount::Shared& s, const QString& statement, const QVariantList& params)
{
    ++fileCounts;
    const auto counted = qScopeGuard([] { --fileCounts; });
    forkguard::Hold holding = forkguard::HoldForks();
    QSqlDatabase* db = nullptr;
    try {
        db = &worker.connection();
    } catch (const DbError&) {
        return -1;
    }
    sqlite3* handle = NativeHandle(*db);
    {
        const std::lock_guard lock(s.mutex);
        if (s.cancelled)
            return -1;
        s.interruptible = handle;
    }
    qint64 total = -1;
    {
        // An interrupt that comes before the statement has begun is cleared as it begins: the
        // statement also looks at the stop between its steps.
        const forkguard::GivingWay givingWay(handle, holding, &s.stopping);
        try {
            QSqlQuery q = execOn(*db, statement, params);
            total = readResult(q, s);
        } catch (const DbError&) {
            // Stopped, or failed: the list counts on without it.
        }
    }
    bool cancelled = false;
    {
        const std::lock_guard lock(s.mutex);
        s.interruptible = nullptr;
        cancelled = s.cancelled;
    }
    // A connection whose count failed is not kept.
    if (total < 0 && !cancelled)
        worker.dropConnection();
    return total;
}

// The count on the worker's connection to a server; the total, or -1. A connection kept from an earlier
// count that the server has dropped meanwhile (restarted, or it ended idle connections) is opened again
// once.
qint64 countOnServer(Worker& worker, BackgroundCount::Shared& s, const QString& statement, const QVariantList& params)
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
            s.cancel = PQgetCancel(server::NativeConnection(*db));
        }
        qint64 total = -1;
        bool lost = false;
        bool stopped = false; // by the server, as asked
        try {
            QSqlQuery q = execOn(*db, statement, params);
            total = readResult(q, s);
        } catch (const DbError& e) {
            lost = attempt == 0 && server::ConnectionLost(*db, e.detail());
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

BackgroundCount::BackgroundCount(const ConnectionSettings& where, const QString& statement,
                                 const QVariantList& params, QObject* parent)
    : BackgroundCount(where, statement, params, Reads::Number, parent)
{
}

BackgroundCount::BackgroundCount(const ConnectionSettings& where, const QString& statement,
                                 const QVariantList& params, Reads reads, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    m_shared->reads = reads;
    const std::shared_ptr<Shared> shared = m_shared;
    pool().take(where, shared).start(
        [shared, statement, params](Worker& worker) {
            const qint64 total = worker.where().isServer() ? countOnServer(worker, *shared, statement, params)
                                                           : countInFile(worker, *shared, statement, params);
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

QVariantList BackgroundCount::takeValues()
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->done ? std::exchange(m_shared->column, {}) : QVariantList();
}

void CloseCountConnections(const ConnectionSettings& where) { pool().close(where); }

bool FileCountsRunning() { return fileCounts > 0; }
