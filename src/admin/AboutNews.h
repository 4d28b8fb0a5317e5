#pragma once
// What the about box and the news window show from the settings: the maker's site and mail addresses
// and the news page are config.ini [Web] settings (Site, Mail, News), empty by default, so that the
// program reaches no address the shop did not choose.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace about {

// "Quorvel（标准版） 版本：1.7", with the program's own version.
QString ProductLine();
// The data engine the program really keeps its books in.
QString DatabaseLine();

// What an address label shows while config.ini [Web] `key` is empty: "（未设置：config.ini 的 [Web] Mail）".
QString UnsetAddressText(const QString& key);

// The mail addresses of [Web] Mail (separated by ";" or ","), in order; entries that are not plain
// addresses (no "@", blanks or control characters, a scheme) are dropped.
QStringList MailAddresses();
QStringList ParseMailAddresses(const QString& setting);

// The news page: [Web] News, accepted only as an https address with a host.
struct NewsAddress {
    QUrl url;        // valid only when accepted
    QString problem; // why not: empty when accepted
};
NewsAddress CheckNewsAddress(const QString& setting);
NewsAddress ConfiguredNewsAddress();

} // namespace about
