/*
 * Keeps the mail settings in two places: the plain keys in an INI file, the two passwords in a
 * secret store. PrepareMailIni comes first, since it lays out the file that the reader and the
 * writers then open by path. Reading starts from the struct's defaults, lays the file's keys over
 * them and asks the store for the passwords the caller wants. The writers load the file, set their
 * keys and save it, so keys they do not set stay, then narrow its permissions again.
 */
#include "customers/MailSettings.h"

#include "common/IniFile.h"
#include "common/Rights.h"
#include "customers/MailTransport.h"
#include "customers/SecretStore.h"
#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

using namespace Qt::Literals::StringLiterals;

namespace customers {

namespace {
// Port and PWD occur in both sections, so a key means nothing without its section.
const QString MailSet = u"MailSet"_s;
const QString Agent = u"Agent"_s;

// The passwords are no one else's business: the file is kept to its owner.
bool OwnerOnly(const QString& path)
{
    // This replaces the permissions as a whole: group and others lose whatever access they had.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A password an older file held in clear leaves it once the keyring has taken it. Without a keyring
// the store keeps it for this run only: the file then keeps holding it, or it would be lost at exit.
void StorePasswords(IniFile& ini, SecretStore& secrets, const QString& password, const QString& proxyPassword)
{
    const auto store = [&](const QString& section, const QString& key, const QString& typed) {
        // An empty text means there is no password: the entry goes, and the next reading finds
        // nothing and gives an empty text.
        if (typed.isEmpty())
            secrets.remove(key);
        else
            secrets.write(key, typed);
        // A file without the key never gains one. Where it is present it must follow the store,
        // because ReadMailSettings prefers a non-empty file value: an old "abc" left here would
        // hide the new password just stored.
        if (ini.contains(section, u"PWD"_s))
            ini.setValue(section, u"PWD"_s, secrets.keptAfterExit() ? QString() : typed);
    };
    store(MailSet, MailPasswordKey, password);
    store(Agent, ProxyPasswordKey, proxyPassword);
}
} // namespace

QString MailIniPath(const QString& appDir)
{
    return QDir(appDir).filePath(MailIniName);
}

bool PrepareMailIni(const QString& appDir)
{
    const QString path = MailIniPath(appDir);
    // A file that is already there is not laid out again, so its settings survive.
    if (!QFile::exists(path)) {
        if (!QFile::copy(u":/appdir/mail.ini"_s, path))
            return false;
    }
    // Qt copies a resource out as a read-only file, so this also gives the owner the write access
    // later saves need.
    return OwnerOnly(path);
}

MailSettings ReadMailSettings(const QString& path, SecretStore& secrets, PasswordsWanted wanted)
{
    MailSettings s;
    IniFile ini(path);
    ini.load();
    // The struct's own initial values serve as defaults here: without the keys the server is
    // "smtp." and the port 25.
    s.smtpServer = ini.value(MailSet, u"SMTPServer"_s, s.smtpServer);
    s.port = ini.intValue(MailSet, u"Port"_s, s.port);
    // A missing key counts as 1, so a login is the default; any other number but 0 means the same.
    s.authenticate = ini.intValue(MailSet, u"AuthenticationType"_s, 1) != 0;
    s.userId = ini.value(MailSet, u"UserID"_s);
    s.certFingerprint = ini.value(MailSet, u"CertFingerprint"_s);
    s.name = ini.value(MailSet, u"Name"_s);
    s.senderAddr = ini.value(MailSet, u"SenderAddr"_s);
    // The key is spelled this way in WriteMailSettings too. Changing one alone would lose the
    // stored reply address.
    s.replyAddr = ini.value(MailSet, u"ReplayAddr"_s);
    s.backUp = ini.intValue(MailSet, u"BackUp"_s, 0) != 0;
    // Only 1 turns this on, while the other switches take any number but 0.
    s.defaultMailClient = ini.intValue(MailSet, u"DefaultMailClient"_s, 0) == 1;
    s.dns = ini.value(MailSet, u"DNS"_s);
    s.useProxy = ini.intValue(Agent, u"UseAgent"_s, 0) != 0;
    s.proxyPort = ini.intValue(Agent, u"Port"_s, 1080);
    s.proxyHost = ini.value(Agent, u"IP"_s);
    s.proxyUser = ini.value(Agent, u"User"_s);
    s.proxyNeedsAuth = ini.intValue(Agent, u"NeedAuthentication"_s, 0) != 0;

    const QString oldMail = ini.value(MailSet, u"PWD"_s);
    const QString oldProxy = ini.value(Agent, u"PWD"_s);
    const bool all = wanted == PasswordsWanted::All;
    const bool smtp = wanted == PasswordsWanted::ForSmtp;
    // A password that is not used is not even asked for, so a locked keyring goes unnoticed then.
    // The flag is gathered with "or", so a second reading that works does not clear the first
    // one's lock.
    const auto fromStore = [&](const QString& key, bool used) {
        if (!used)
            return QString();
        const QString secret = secrets.read(key).value_or(QString());
        s.keyringLocked = s.keyringLocked || secrets.locked();
        return secret;
    };
    // The switches must have been read by now, as they decide what is asked for. ForSmtp with
    // authentication off leaves the store alone and the password empty. A password in the file is
    // taken whatever was wanted, even with None.
    s.password = oldMail.isEmpty() ? fromStore(MailPasswordKey, all || (smtp && s.authenticate)) : oldMail;
    s.proxyPassword = oldProxy.isEmpty()
                          ? fromStore(ProxyPasswordKey, all || (smtp && s.useProxy && s.proxyNeedsAuth))
                          : oldProxy;
    return s;
}

bool WriteMailSettings(const Session& session, const QString& path, const MailSettings& s, SecretStore& secrets)
{
    // The right is checked before the file or the store is touched.
    RequireRight(session, rights::SuperUser);
    // The sending path refuses such a sender anyway; it is not stored in the first place.
    if (const auto refused = RefusedSender(s.senderAddr))
        throw AppError(refused->error);
    IniFile ini(path);
    ini.load();
    // Line breaks cannot stand in an INI value; the fields are single-line, so they only come from a paste.
    const auto text = [](const QString& v) { return QString(v).replace(u'\r', u' ').replace(u'\n', u' ').trimmed(); };
    ini.setValue(MailSet, u"SMTPServer"_s, text(s.smtpServer));
    ini.setIntValue(MailSet, u"Port"_s, s.port);
    ini.setIntValue(MailSet, u"AuthenticationType"_s, s.authenticate ? 1 : 0);
    ini.setValue(MailSet, u"UserID"_s, text(s.userId));
    ini.setValue(MailSet, u"CertFingerprint"_s, text(s.certFingerprint));
    ini.setValue(MailSet, u"Name"_s, text(s.name));
    ini.setValue(MailSet, u"SenderAddr"_s, text(s.senderAddr));
    ini.setValue(MailSet, u"ReplayAddr"_s, text(s.replyAddr));
    ini.setIntValue(MailSet, u"BackUp"_s, s.backUp ? 1 : 0);
    ini.setIntValue(MailSet, u"DefaultMailClient"_s, s.defaultMailClient ? 1 : 0);
    ini.setValue(MailSet, u"DNS"_s, text(s.dns));
    ini.setIntValue(Agent, u"UseAgent"_s, s.useProxy ? 1 : 0);
    ini.setIntValue(Agent, u"Port"_s, s.proxyPort);
    ini.setValue(Agent, u"IP"_s, text(s.proxyHost));
    ini.setValue(Agent, u"User"_s, text(s.proxyUser));
    ini.setIntValue(Agent, u"NeedAuthentication"_s, s.proxyNeedsAuth ? 1 : 0);
    // The passwords skip the clean-up the other texts get: blanks around them may belong to them.
    StorePasswords(ini, secrets, s.password, s.proxyPassword);
    // The result speaks for the file alone; the store has taken the passwords by now.
    const bool saved = ini.save();
    OwnerOnly(path);
    return saved;
}

bool WriteMailPasswords(const Session& session, const QString& path, const QString& password,
                        const QString& proxyPassword, SecretStore& secrets)
{
    if (!MayReenterPasswords(session, secrets))
        throw RightDenied();
    IniFile ini(path);
    ini.load();
    // StorePasswords changes PWD only where the key exists. With neither present there is nothing
    // to save, and the call succeeds even where the file could not be written.
    const bool fileHolds = ini.contains(MailSet, u"PWD"_s) || ini.contains(Agent, u"PWD"_s);
    StorePasswords(ini, secrets, password, proxyPassword);
    if (!fileHolds)
        return true; // the file is not touched
    const bool saved = ini.save();
    OwnerOnly(path);
    return saved;
}

bool WriteMailDns(const QString& path, const QString& dns)
{
    IniFile ini(path);
    ini.load();
    // An empty text is stored as well and means the system's resolver again.
    ini.setValue(MailSet, u"DNS"_s, dns.trimmed());
    const bool saved = ini.save();
    OwnerOnly(path);
    return saved;
}

bool IsValidDnsServer(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || !QHostAddress(t).isNull();
}

} // namespace customers
