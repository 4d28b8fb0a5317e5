#pragma once
// The mail settings: mail.ini in the app dir, plus the two passwords (mail server and proxy), which
// live in the secret store and never in the file.

#include <QString>

class SecretStore;
struct Session;

namespace customers {

struct MailSettings {
    // [MailSet]
    QString smtpServer = QStringLiteral("smtp.");
    int port = 25; // 465: TLS from the start; any other port: STARTTLS
    bool authenticate = true;
    QString userId;
    QString password;
    // The SHA-256 fingerprint of one server certificate trusted besides the system's CAs (a relay with a
    // certificate of its own); not a secret.
    QString certFingerprint;
    QString name;       // the sender's display name
    QString senderAddr; // the sender's address
    QString replyAddr;  // kept and shown only
    bool backUp = false;
    bool defaultMailClient = false;
    QString dns; // the DNS server for direct delivery; empty: the system's resolver
    // [Agent]: a SOCKS5 proxy for the SMTP server
    bool useProxy = false;
    int proxyPort = 1080;
    QString proxyHost;
    QString proxyUser;
    QString proxyPassword;
    bool proxyNeedsAuth = false;
    // A wanted password could not be read: the keyring is locked (the passwords above are then empty).
    bool keyringLocked = false;
};

inline const QString MailIniMissingText = QStringLiteral("配置文件不存在！");
inline const QString MailIniName = QStringLiteral("mail.ini");

// The keys of the two passwords in the secret store.
inline const QString MailPasswordKey = QStringLiteral("mail.ini/MailSet/PWD");
inline const QString ProxyPasswordKey = QStringLiteral("mail.ini/Agent/PWD");

// The path of mail.ini in the app dir.
QString MailIniPath(const QString& appDir);

// Makes sure mail.ini is there and only its owner can read it: a missing file is laid out from the
// copy the program carries. False when that fails; the caller then says MailIniMissingText.
bool PrepareMailIni(const QString& appDir);

// Which passwords a reading takes from the store. Only a login needs one: the SMTP server's when it
// asks for authentication, the proxy's when it is used and asks for one. Direct delivery and the
// desktop's mail program need none, so a locked keyring does not stand in their way.
enum class PasswordsWanted { All, ForSmtp, None };

// Every key with its default when missing or not a number; the wanted passwords from the store (the
// others stay empty). A password an older file still holds in clear is taken from the file until the
// next save moves it.
MailSettings ReadMailSettings(const QString& path, SecretStore& secrets,
                              PasswordsWanted wanted = PasswordsWanted::All);

// Writes every key and moves the passwords to the store (a password left in the file is emptied).
// Redirects every mail the shop sends, so only a super user may do it: throws RightDenied otherwise.
// False when the file cannot be written.
bool WriteMailSettings(const Session& session, const QString& path, const MailSettings& settings,
                       SecretStore& secrets);

// Writes only the two passwords, as WriteMailSettings does; every other key stays as it is, and a file
// that holds no password is not written. For whoever MayReenterPasswords: throws RightDenied otherwise.
// False when the file cannot be written.
bool WriteMailPasswords(const Session& session, const QString& path, const QString& password,
                        const QString& proxyPassword, SecretStore& secrets);

// Writes only [MailSet] DNS (the mass mail keeps its DNS field there).
bool WriteMailDns(const QString& path, const QString& dns);

// An empty text or an IPv4/IPv6 address.
bool IsValidDnsServer(const QString& text);

} // namespace customers
