#pragma once
// A prepared report kept in a file, so that the preview can open it again later and print it as it
// was: the pages with every item, JSON of ours ("quorvel-prepared"), pictures as PNG.

#include "reports/engine/PageModel.h"

#include <QList>
#include <QString>

namespace report {

inline constexpr char16_t PreparedFormat[] = u"quorvel-prepared";
// The file suffix the preview offers for prepared reports.
inline constexpr char16_t PreparedSuffix[] = u"qrp";

struct PreparedReport {
    QString title;
    QList<PreparedPage> pages;
};

// Writes atomically; throws AppError naming the file when it cannot be written.
void SavePrepared(const PreparedReport& report, const QString& path);
// Throws AppError naming the file when it is missing, not one of ours or damaged (nothing half read),
// or when it holds more pages or picture pixels than a report may.
PreparedReport LoadPrepared(const QString& path);

} // namespace report
