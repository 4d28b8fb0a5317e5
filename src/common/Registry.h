#pragma once
// The machine registry of the old platform, as string values under key paths such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\Brimwell\Quorvel(标准版)1.7". On Linux it is an INI file with one
// section per key path; tests install one of their own.

#include <QString>
#include <optional>

class Registry {
public:
    virtual ~Registry() = default;
    // Creates the key when missing. Throws AppError when the value cannot be stored.
    virtual void writeString(const QString& keyPath, const QString& name, const QString& value) = 0;
    virtual std::optional<QString> readString(const QString& keyPath, const QString& name) const = 0;
    virtual bool keyExists(const QString& keyPath) const = 0;
};

class IniRegistry final : public Registry {
public:
    // The default file is ~/.config/Brimwell/registry.ini (under XDG_CONFIG_HOME when set).
    explicit IniRegistry(QString file = DefaultFile());
    static QString DefaultFile();

    void writeString(const QString& keyPath, const QString& name, const QString& value) override;
    std::optional<QString> readString(const QString& keyPath, const QString& name) const override;
    bool keyExists(const QString& keyPath) const override;

private:
    QString m_file;
};

// The registry in use; the caller keeps ownership. Without one, an IniRegistry on its default file.
void InstallRegistry(Registry* registry);
Registry& CurrentRegistry();

// Key paths of this version and of the previous one.
inline const QString RegistryKeyThisVersion =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brimwell\\Quorvel(标准版)1.7");
inline const QString RegistryKeyPreviousVersion =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brimwell\\Quorvel(标准版)1.6");
