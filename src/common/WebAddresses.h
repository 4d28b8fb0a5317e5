#pragma once
// Addresses of the maker's web pages are settings (config.ini [Web] Site), empty by default; a
// function whose address is empty says so instead of opening anything.

#include <QString>

// The maker's site, without a trailing slash; empty when not set.
QString MakerSiteAddress();
// The site followed by a path ("/html"); empty when the site is not set.
QString MakerPage(const QString& path);

// The instant-messaging chat link for a customer's number: config.ini [Web] Chat, an address in which
// "%1" stands for the number (percent-encoded); empty when not set. Only digits make a number.
QString ChatLinkTemplate();
// The address to open, or empty when the template is not set or the number is not digits only.
QString ChatLink(const QString& number);
