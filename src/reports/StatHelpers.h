#pragma once
// The rules every statistics window shares: how a calendar month becomes a date range, how a money
// figure and a count are read and written out, how a month of the current year is chosen, and how a
// pie is filled from a directory with the fixed colour cycle. The charts themselves are described by
// a small model (series, points, labels, colours, titles) that the windows draw and tests read.

#include "data/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class Db;

namespace stats {

// One calendar month: start included, end excluded. The texts without leading zeros are for titles
// and labels only; SQL binds the zero-padded dates, which compare as text in time order.
struct MonthRange {
    QString start; // 2005-3-1
    QString end;   // 2005-4-1
    QString from;  // 2005-03-01, bound as ">= from"
    QString to;    // 2005-04-01, bound as "< to"
};
MonthRange MonthWindow(int year, int month);

// A money figure as the windows write it: no thousands separator, no trailing zeros, no decimal point
// for a whole value (0, 1234.5, 100).
QString FigureText(Money value);

// The month chosen in a month field of the current year: months after the current one (and below 1)
// are refused with InvalidMonthText, and the chart keeps what it showed.
inline const QString InvalidMonthText = QStringLiteral("月份无效！");
bool MonthAllowed(int chosen, int currentMonth);

// Colours as 0xRRGGBB.
using Rgb = quint32;
inline constexpr Rgb Red = 0xFF0000;
inline constexpr Rgb Green = 0x008000;
inline constexpr int PiePaletteSize = 18;
// The pie colour cycle; index taken modulo its size.
Rgb PiePalette(int index);

struct ChartPoint {
    double value = 0;  // the size drawn (a pie slice: its absolute size)
    QString label;     // the category, the slice's name, the day
    QString valueText; // the figure shown in the mark (signed)
    Rgb colour = 0;
};

struct ChartSeries {
    enum class Kind { Bar, Line, Pie };
    Kind kind = Kind::Bar;
    QString title;
    Rgb colour = 0;
    QList<ChartPoint> points;
};

struct ChartModel {
    QString title;
    QList<ChartSeries> series;
    // Said in place of a chart that has no point to draw.
    QString emptyText = QStringLiteral("没有可显示的数据。");
};

// Which directory rows draw a slice.
enum class SliceTest { NotZero, Positive };

// One directory row and its figure (money or a count).
struct DirectoryValue {
    QString name;
    QVariant value; // Money or qint64; invalid counts as 0
};

// Fills a pie from the directory rows in their stored order: row i takes PiePalette(i), whether or not
// it draws a slice, so a row keeps its colour whatever value kind is shown. A negative figure is drawn
// by its size with the signed figure in the label.
ChartSeries FillDirectoryPie(const QList<DirectoryValue>& rows, SliceTest test);

// Reads (name, figure) rows of a statement that lists a directory in its stored order beside its figure.
QList<DirectoryValue> ReadDirectoryValues(Db& db, const QString& sql, const QVariantList& params, bool money);

} // namespace stats
