/*
 * Builds web addresses from config.ini, which is loaded anew for each lookup, and gives an empty
 * text where a setting is missing.
 */
#include "common/WebAddresses.h"

#include "common/Globals.h"
#include "common/IniFile.h"

#include <QUrl>

QString MakerSiteAddress()
{
    IniFile config(AppPath(QStringLiteral("config.ini")));
    config.load();
    QString site = config.value(QStringLiteral("Web"), QStringLiteral("Site")).trimmed();
    // Several slashes at the end all go, so a path that starts with one joins without doubling it.
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

QString MakerPage(const QString& path)
{
    const QString site = MakerSiteAddress();
    return site.isEmpty() ? QString() : site + path;
}

QString ChatLinkTemplate()
{
    IniFile config(AppPath(QStringLiteral("config.ini")));
    config.load();
    return config.value(QStringLiteral("Web"), QStringLiteral("Chat")).trimmed();
}

QString ChatLink(const QString& number)
{
    const QString pattern = ChatLinkTemplate();
    const QString digits = number.trimmed();
    if (pattern.isEmpty() || digits.isEmpty())
        return {};
    // ASCII digits only; QChar::isDigit would also let through digits of other scripts.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    return pattern.arg(QString::fromLatin1(QUrl::toPercentEncoding(digits)));
}
