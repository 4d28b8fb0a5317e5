#include "admin/AboutNews.h"

#include "common/Globals.h"
#include "common/IniFile.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace about {

namespace {
QString WebSetting(const QString& key)
{
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    return config.value(u"Web"_s, key).trimmed();
}
} // namespace

QString ProductLine() { return u"Quorvel（标准版） 版本："_s + QString::fromUtf16(AppVersion); }

QString DatabaseLine()
{
    // The engine's own version (a server's "16.4 (Debian 16.4-1)" reads as 16.4); the line stands
    // without it when the engine cannot be asked.
    const bool server = MainOnServer();
    const QString engine = server ? u"PostgreSQL"_s : u"SQLite"_s;
    QString version;
    try {
        version = MainDb().scalar(server ? u"SHOW server_version"_s : u"SELECT sqlite_version()"_s).toString();
    } catch (const AppError&) {
    }
    version = version.section(u' ', 0, 0);
    return version.isEmpty() ? u"后台数据库:"_s + engine : u"后台数据库:%1 %2"_s.arg(engine, version);
}

QString UnsetAddressText(const QString& key) { return u"（未设置：config.ini 的 [Web] %1）"_s.arg(key); }

QStringList ParseMailAddresses(const QString& setting)
{
    // A plain address only: whatever is shown is also handed to the mail program as "mailto:".
    static const QRegularExpression plain(uR"(^[^\s@:/?#<>"]+@[^\s@:/?#<>"]+$)"_s);
    QStringList addresses;
    for (const QString& part : setting.split(QRegularExpression(u"[;,]"_s), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (plain.match(address).hasMatch())
            addresses << address;
    }
    return addresses;
}

QStringList MailAddresses() { return ParseMailAddresses(WebSetting(u"Mail"_s)); }

NewsAddress CheckNewsAddress(const QString& setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty())
        return {{}, u"没有设置商情页面的地址（config.ini 的 [Web] News）。"_s};
    const QUrl url(text, QUrl::StrictMode);
    // Only an encrypted page: what arrives is shown as the shop's news, so it must come from the
    // address that was set and nowhere in between.
    if (!url.isValid() || url.scheme().toLower() != u"https"_s || url.host().isEmpty())
        return {{}, u"商情页面的地址必须以 https:// 开头：%1"_s.arg(text)};
    return {url, {}};
}

NewsAddress ConfiguredNewsAddress() { return CheckNewsAddress(WebSetting(u"News"_s)); }

} // namespace about
