#pragma once
// A fixed clock and an in-memory registry, each installed for its lifetime; a secret store without a
// keyring behind it.

#include "common/Clock.h"
#include "common/Registry.h"
#include "customers/SecretStore.h"

#include <QHash>
#include <QPair>

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) { InstallClock(this); }
    ~FixedClock() override { InstallClock(nullptr); }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
};

class MemoryRegistry final : public Registry {
public:
    MemoryRegistry() { InstallRegistry(this); }
    ~MemoryRegistry() override { InstallRegistry(nullptr); }

    void writeString(const QString& keyPath, const QString& name, const QString& value) override
    {
        ++writes;
        m_values[{keyPath.toLower(), name.toLower()}] = value;
    }
    std::optional<QString> readString(const QString& keyPath, const QString& name) const override
    {
        const auto it = m_values.constFind({keyPath.toLower(), name.toLower()});
        if (it == m_values.cend())
            return std::nullopt;
        return *it;
    }
    bool keyExists(const QString& keyPath) const override
    {
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            if (it.key().first == keyPath.toLower())
                return true;
        return false;
    }

    int writes = 0;

private:
    QHash<QPair<QString, QString>, QString> m_values;
};

// A desktop without a keyring: secrets last for this run only (keptAfterExit is false). A second
// instance stands for the next run.
class NoKeyringSecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override { return m_run.read(key); }
    void write(const QString& key, const QString& secret) override { m_run.write(key, secret); }
    void remove(const QString& key) override { m_run.remove(key); }
    bool keptAfterExit() const override { return false; }

private:
    MemorySecretStore m_run;
};

// A locked keyring whose unlock prompt cannot open: every read finds nothing, and says it was locked.
class LockedKeyringSecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    void write(const QString&, const QString&) override {}
    void remove(const QString&) override {}
    bool locked() const override { return true; }
};
