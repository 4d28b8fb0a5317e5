#include "data/ServerCount.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QSqlQuery>
#include <QUuid>

#include <condition_variable>
#include <libpq-fe.h>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace server {

struct BackgroundCount::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    PGcancel* cancel = nullptr; // while the statement may run
    bool cancelled = false;
    bool done = false;
    qint64 total = -1;
};

namespace {

void run(BackgroundCount::Shared& s, const QString& uri, const QString& statement, const QVariantList& params)
{
    const QString name = u"count-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    qint64 total = -1;
    try {
        QSqlDatabase db = Open(name, uri);
        bool wanted = false;
        {
            const std::lock_guard lock(s.mutex);
            wanted = !s.cancelled;
            if (wanted)
                s.cancel = PQgetCancel(NativeConnection(db));
        }
        try {
            if (wanted)
                if (QSqlQuery q = execOn(db, statement, params); q.next())
                    total = q.value(0).toLongLong();
        } catch (const DbError&) {
            // Cancelled, or failed: the list counts on without it.
        }
        {
            const std::lock_guard lock(s.mutex);
            PQfreeCancel(s.cancel);
            s.cancel = nullptr;
        }
        db.close();
    } catch (const DbError&) {
        // No connection: the same.
    }
    QSqlDatabase::removeDatabase(name);
    const std::lock_guard lock(s.mutex);
    s.total = total;
    s.done = true;
    s.ended.notify_all();
}

} // namespace

BackgroundCount::BackgroundCount(const QString& uri, const QString& statement, const QVariantList& params,
                                 QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([this, shared = m_shared, uri, statement, params] {
        run(*shared, uri, statement, params);
        // This object waits for the thread when it goes, so it is there to post to; an event posted to
        // it is dropped unread when it goes first.
        QMetaObject::invokeMethod(
            this,
            [this, shared] {
                bool cancelled = false;
                qint64 total = -1;
                {
                    const std::lock_guard lock(shared->mutex);
                    cancelled = shared->cancelled;
                    total = shared->total;
                }
                if (!cancelled)
                    Q_EMIT finished(total);
            },
            Qt::QueuedConnection);
    });
}

BackgroundCount::~BackgroundCount()
{
    cancel();
    m_thread.join();
}

void BackgroundCount::cancel()
{
    const std::lock_guard lock(m_shared->mutex);
    if (m_shared->cancelled)
        return;
    m_shared->cancelled = true;
    if (m_shared->cancel) {
        char error[256];
        PQcancel(m_shared->cancel, error, sizeof error);
    }
}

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

} // namespace server
