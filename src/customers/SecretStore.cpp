/*
 * Keeps secrets by key, in memory or in the system keyring through QtKeychain. KeyringSecretStore
 * uses the keyring until a job fails, then turns to memory and raises a notice that
 * TakeSessionOnlyNotice hands out once. Callers reach the current store through Secrets().
 */
#include "customers/SecretStore.h"

#include "common/NestedLoop.h"
#include "common/Rights.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

// A session with all rights may do so with any store; another needs a named operator and a store
// that does not keep its secrets after exit.
bool MayReenterPasswords(const Session& session, const SecretStore& secrets)
{
    return HasAllRights(session) || (!secrets.keptAfterExit() && !session.operatorName.isEmpty());
}

std::optional<QString> MemorySecretStore::read(const QString& key)
{
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.cend())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::write(const QString& key, const QString& secret)
{
    m_secrets.insert(key, secret);
}

void MemorySecretStore::remove(const QString& key)
{
    m_secrets.remove(key);
}

namespace {

bool g_noticePending = false;

// Runs a keyring job to its end; the keyring answers over the session bus, asynchronously.
bool RunJob(QKeychain::Job& job)
{
    // The callers create the job on their stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    RunNestedLoop(loop, u"系统密钥环"_s);
    // A missing entry is still an answer from the keyring; counting it as a failure would push the
    // store into its memory fallback.
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

// A locked keyring whose unlock prompt cannot open answers a read as if nothing were stored. The
// Secret Service says whether its default collection is locked; a desktop without one (or another
// keyring) is taken as not locked.
bool DefaultKeyringLocked()
{
    QDBusInterface properties(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets/aliases/default"_s,
                              u"org.freedesktop.DBus.Properties"_s, QDBusConnection::sessionBus());
    if (!properties.isValid())
        return false;
    // Limits the wait for a silent service to three seconds; a failed reply then reads as not
    // locked.
    properties.setTimeout(3000);
    const QDBusReply<QDBusVariant> reply =
        properties.call(u"Get"_s, u"org.freedesktop.Secret.Collection"_s, u"Locked"_s);
    return reply.isValid() && reply.value().variant().toBool();
}

} // namespace

KeyringSecretStore::KeyringSecretStore(QString service) : m_service(std::move(service)) {}

void KeyringSecretStore::fallBack()
{
    // Only the first fallback of a store raises the notice, so later calls do not repeat it.
    if (!m_sessionOnly)
        g_noticePending = true;
    m_sessionOnly = true;
}

std::optional<QString> KeyringSecretStore::read(const QString& key)
{
    // The flag describes the latest read only.
    m_locked = false;
    if (!m_sessionOnly) {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        if (RunJob(job)) {
            if (job.error() == QKeychain::EntryNotFound) {
                m_locked = DefaultKeyringLocked();
                return std::nullopt;
            }
            return job.textData();
        }
        fallBack();
    }
    // After a fallback this finds only what was written to memory; nothing is copied over from the
    // keyring.
    return m_memory.read(key);
}

void KeyringSecretStore::write(const QString& key, const QString& secret)
{
    if (!m_sessionOnly) {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(secret);
        if (RunJob(job))
            return;
        // The secret then goes to memory below, so a failed keyring write does not lose it for
        // this session.
        fallBack();
    }
    m_memory.write(key, secret);
}

void KeyringSecretStore::remove(const QString& key)
{
    if (!m_sessionOnly) {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        if (RunJob(job))
            return;
        fallBack();
    }
    m_memory.remove(key);
}

namespace {
SecretStore* g_installed = nullptr;
}

SecretStore& Secrets()
{
    if (g_installed)
        return *g_installed;
    static MemorySecretStore memory;
    return memory;
}

// Only the pointer is kept and nothing here deletes the store, so it must outlive its use. Null
// brings back the in-memory default, with whatever that already holds.
void InstallSecretStore(SecretStore* store)
{
    g_installed = store;
}

QString TakeSessionOnlyNotice()
{
    if (!g_noticePending)
        return {};
    g_noticePending = false;
    return SessionOnlySecretsText;
}
