#include "common/WebAddresses.h"

#include "common/Globals.h"
#include "common/IniFile.h"

QString MakerSiteAddress()
{
    IniFile config(AppPath(QStringLiteral("config.ini")));
    config.load();
    QString site = config.value(QStringLiteral("Web"), QStringLiteral("Site")).trimmed();
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

QString MakerPage(const QString& path)
{
    const QString site = MakerSiteAddress();
    return site.isEmpty() ? QString() : site + path;
}
