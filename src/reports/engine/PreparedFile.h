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

// What a prepared file may hold, so that opening one costs no more than the reports the program prepares
// and saves, and a file made to hurt is refused before it costs more. The file is counted before it is
// parsed (what parsing it and keeping its pages will hold, its lists, its longest text, its fonts); the
// characters drawn on each page are counted as the pages are read, before each is kept.
//
// The densest pages the program prepares (the trade list: 68 KB of file, 302 items, 1 444 characters a
// page; the stock list: 68 KB, 276 items, 2 346 characters; address labels: 22 KB, 78 items) take about
// ten times their file's size to open, and the count below puts them at 0.93 MB a page: 1 GB opens a
// trade list of 1 100 pages (4 400 trades) or a stock list of 50 000 goods. The file cap leaves room
// for the less dense reports that fit the same memory.
inline constexpr qint64 MaxPreparedFileBytes = 128LL * 1024 * 1024;
inline constexpr qint64 MaxPreparedLoadBytes = 1024LL * 1024 * 1024;
// Items are drawn on every repaint: a dense page has about 300.
inline constexpr int MaxPreparedPageItems = 5000;
// A Code 128 symbol of the longest text libzint encodes (60 symbol characters) has under 200 bars. Every
// other list inside an item has the same bound: a text's lines (an A3 page holds about 700 at 1 point).
inline constexpr int MaxPreparedBars = 1000;
// One text as printed (a long memo included), its laid-out lines together, and the report's title.
inline constexpr int MaxPreparedTextChars = 100'000;
// The characters drawn on one page: a dense list page draws under 3 000.
inline constexpr int MaxPreparedPageChars = 20'000;
// What drawing one page costs, counted as it is read, so that a page the preview draws (once, then
// kept as a picture) and the printer draws takes moments: the area its fills, strokes, bars and
// pictures cover, in pages (a dense list page covers under one: a few framed boxes and rules); the
// dashes and dots of its dashed and dotted strokes (a list framed in dashes has a few thousand); and
// the bars of its bar codes (a sheet of labels has a few thousand).
inline constexpr double MaxPreparedPageCover = 20;
inline constexpr qint64 MaxPreparedPageDashes = 100'000;
inline constexpr qint64 MaxPreparedPageBars = 20'000;
// Font families named in one file (a report uses two or three): each new one is looked up in the font
// database once.
inline constexpr int MaxPreparedFonts = 64;

struct PreparedReport {
    QString title;
    QList<PreparedPage> pages;
};

// Writes atomically; throws AppError naming the file when it cannot be written.
void SavePrepared(const PreparedReport& report, const QString& path);
// Throws AppError naming the file when it is missing, not one of ours or damaged (nothing half read),
// or when it holds more than a report may (pages, picture pixels, the bounds above).
PreparedReport LoadPrepared(const QString& path);

} // namespace report
