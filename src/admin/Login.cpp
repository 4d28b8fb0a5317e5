#include "admin/Login.h"

#include "common/Globals.h"
#include "common/Helpers.h"
#include "common/IniFile.h"
#include "common/Rights.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Dialect.h"
#include "data/Gbk.h"

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SuperUserText = u"超级用户"_s;
constexpr qsizetype MaxNameBytes = 8;
constexpr qsizetype MaxPasswordBytes = 8;

// Blanks and control characters at either end go, as they always did for typed names and passwords;
// other white space (the ideographic space, for one) is part of the text.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QString TrimTyped(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && IsTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

void InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(u"无法初始化密码库！"_s);
}

QString ConfigPath()
{
    return AppPath(u"config.ini"_s);
}

} // namespace

namespace {
// Argon2id with 19 MiB and two passes, one of the settings of equal strength that OWASP's password
// storage guidance lists. libsodium's "interactive" setting (64 MiB) made every login the process's
// largest moment: its memory came on top of everything the start had loaded, and stays counted in the
// process's peak.
constexpr unsigned long long HashPasses = 2;
constexpr size_t HashMemory = size_t(19) * 1024 * 1024;
} // namespace

QString HashPassword(const QString& password)
{
    InitSodium();
    const QByteArray utf8 = password.toCaseFolded().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), HashPasses, HashMemory) != 0)
        throw AppError(u"内存不足，无法保存密码！"_s);
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& hash, const QString& password)
{
    // Anything that is not one of our hashes (an empty value, a password of the old plain-text data)
    // never opens an account.
    if (!hash.startsWith(u"$argon2"_s) || hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    InitSodium();
    const QByteArray stored = hash.toLatin1();
    const QByteArray utf8 = password.toCaseFolded().toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

bool PasswordNeedsRehash(const QString& hash)
{
    if (!hash.startsWith(u"$argon2"_s) || hash.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    InitSodium();
    return crypto_pwhash_str_needs_rehash(hash.toLatin1().constData(), HashPasses, HashMemory) != 0;
}

void RenewPasswordHash(Db& db, const QString& name, const QString& oldHash, const QString& newHash)
{
    // Only the hash that was checked is replaced: a password changed meanwhile on another station stays.
    Transaction tx(db);
    db.exec(u"UPDATE 用户管理 SET 密码=? WHERE 用户名=? AND 密码=?"_s, {newHash, TrimTyped(name), oldHash});
    tx.commit();
}

QString TrimTypedText(const QString& text)
{
    return TrimTyped(text);
}

bool SuperUserExists(Db& db)
{
    return db.exists(u"SELECT 1 FROM 用户管理 WHERE 权限=?"_s, { SuperUserText });
}

QStringList LoginNames(Db& db)
{
    QStringList names;
    QSqlQuery q = db.exec(u"SELECT 用户名 FROM 用户管理 ORDER BY id"_s);
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

namespace {

// The id of the account FindLoginAccount reads; invalid when there is none.
QVariant loginAccountId(Db& db, const QString& typed)
{
    // The login as stored first: an account an earlier build stored with a space pasted from a page
    // is still its own, beside a twin holding the cleaned login. The unique index on 用户名 (compared
    // without regard to case) gives at most one row.
    const QVariant id = db.scalar(u"SELECT id FROM 用户管理 WHERE 用户名=?"_s, { TrimTyped(typed) });
    if (id.isValid())
        return id;
    // Then as the books keep names and fold their keys: every login is one of a few rows.
    const QString key = MainDialect().textKey(CleanName(typed));
    if (key.isEmpty())
        return {};
    QSqlQuery q = db.exec(u"SELECT id, 用户名 FROM 用户管理 ORDER BY id"_s);
    while (q.next())
        if (MainDialect().textKey(CleanName(q.value(1).toString())) == key)
            return q.value(0);
    return {};
}

} // namespace

std::optional<LoginAccount> FindLoginAccount(Db& db, const QString& name)
{
    const QVariant id = loginAccountId(db, name);
    if (!id.isValid())
        return std::nullopt;
    const QStringList& columns = RightColumns();
    // Column names come from our own list, never from input; the key is bound.
    QSqlQuery q = db.exec(u"SELECT 密码, 姓名, 权限, 用户名, "_s + columns.join(u", "_s) + u" FROM 用户管理 WHERE id=?"_s,
        { id });
    if (!q.next())
        return std::nullopt;
    LoginAccount account;
    account.hash = q.value(0).toString();
    account.outcome.operatorName = q.value(1).toString();
    account.login = q.value(3).toString();
    if (q.value(2).toString() == SuperUserText) {
        account.outcome.rights = AllRights;
    } else {
        for (qsizetype bit = 0; bit < columns.size(); ++bit)
            if (q.value(int(4 + bit)).toInt() == 1)
                account.outcome.rights |= quint32(1) << bit;
    }
    return account;
}

std::optional<LoginOutcome> CheckLogin(Db& db, const QString& name, const QString& password)
{
    const std::optional<LoginAccount> account = FindLoginAccount(db, name);
    if (!account || !VerifyPassword(account->hash, TrimTyped(password)))
        return std::nullopt;
    return account->outcome;
}

QString CreateSuperUser(Db& db, const QString& loginName, const QString& password)
{
    const QString name = CleanName(loginName);
    const QString pass = TrimTyped(password);
    if (name.isEmpty())
        throw AppError(u"用户名不能为空！"_s);
    if (GbkByteLength(name) > MaxNameBytes)
        throw AppError(u"用户名不能超过8个字节！"_s);
    if (pass.isEmpty())
        throw AppError(u"密码不能为空！"_s);
    if (GbkByteLength(pass) > MaxPasswordBytes)
        throw AppError(u"密码不能超过8个字节！"_s);
    // Checked before hashing, which takes a while; the unique index still guards a name another
    // station writes meanwhile.
    if (db.exists(u"SELECT 1 FROM 用户管理 WHERE 用户名=?"_s, { name }))
        throw AppError(u"用户名已存在！"_s);

    const QString hash = HashPassword(pass);
    Transaction tx(db);
    db.exec(
        u"INSERT INTO 用户管理 (用户名, 姓名, 密码, 权限) VALUES (?, ?, ?, ?)"_s, { name, name, hash, SuperUserText });
    tx.commit();
    return name;
}

QString RememberedLoginName()
{
    IniFile config(ConfigPath());
    config.load();
    return config.value(u"Other"_s, u"user"_s);
}

void RememberLoginName(const QString& nameOrEmpty)
{
    IniFile config(ConfigPath());
    config.load();
    config.setValue(u"Other"_s, u"user"_s, TrimTyped(nameOrEmpty));
    // A name that cannot be remembered is no reason to keep the operator out.
    config.save();
}
