#pragma once
// A fixed clock and an in-memory registry; each installs itself for its lifetime.

#include "common/Clock.h"
#include "common/Registry.h"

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
