#pragma once
// Passwords of outside services (mail server, proxy, text-message accounts). They live in the
// desktop's keyring, never in an INI file, a table, a log or a message. When no keyring answers they
// are kept in memory until the program closes, and the operator is told once.

#include <QHash>
#include <QString>
#include <optional>

struct Session;

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Nothing when no secret is stored under the key.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
    // False once secrets last only until the program closes (no keyring answers).
    virtual bool keptAfterExit() const { return true; }
    // True when the last read gave nothing because the keyring is locked (its unlock prompt could not
    // open or was dismissed), not because nothing is stored.
    virtual bool locked() const { return false; }
};

// Kept in memory only: for tests, and where no keyring answers.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QString> m_secrets;
};

// The desktop keyring. Its first failure switches it to memory for the rest of the run; the message
// for the operator is then handed out once by TakeSessionOnlyNotice().
class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(QString service = QStringLiteral("Quorvel"));
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

    bool sessionOnly() const { return m_sessionOnly; }
    bool keptAfterExit() const override { return !m_sessionOnly; }
    bool locked() const override { return m_locked; }

private:
    void fallBack();

    QString m_service;
    bool m_sessionOnly = false;
    bool m_locked = false;
    MemorySecretStore m_memory;
};

inline const QString KeyringLockedText =
    QStringLiteral("系统密钥环已锁定，无法读取保存的密码。请先解锁密钥环，再发送邮件或打开邮件设置。");

inline const QString SessionOnlySecretsText =
    QStringLiteral("系统密钥环不可用，密码只保存到程序关闭为止。");

// The store in use: the one installed, else one in memory. The program installs the keyring store at
// its start; tests and tools keep to memory, so they never touch the desktop's keyring. The caller
// keeps ownership of an installed store; nullptr goes back to memory.
SecretStore& Secrets();
void InstallSecretStore(SecretStore* store);
// The message once after the keyring failed, then the empty text.
QString TakeSessionOnlyNotice();

// Who may type the passwords again. A super user always, with the rest of the settings. Without a
// keyring a password lasts for this run only and must be typed after every restart, by whoever works
// then: any logged-in operator may, though only the passwords, never the settings around them.
bool MayReenterPasswords(const Session& session, const SecretStore& secrets);
