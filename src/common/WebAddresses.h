#pragma once
// Addresses of the maker's web pages are settings (config.ini [Web] Site), empty by default; a
// function whose address is empty says so instead of opening anything.

#include <QString>

// The maker's site, without a trailing slash; empty when not set.
QString MakerSiteAddress();
// The site followed by a path ("/html"); empty when the site is not set.
QString MakerPage(const QString& path);
