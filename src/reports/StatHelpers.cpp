/*
 * Turns calendar months into date ranges and directory query rows into pie series.
 * ReadDirectoryValues stores each figure as Money or qint64, and FillDirectoryPie picks its
 * conversion and label format from that stored type. No state is kept between calls; a row's
 * position alone decides its colour, so the query's order matters.
 */
#include "reports/StatHelpers.h"

#include "data/DateText.h"
#include "data/Db.h"

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace stats {

MonthRange MonthWindow(int year, int month)
{
    const QDate first(year, month, 1);
    // Adding a month carries into the next year: December 2005 gets the excluded end 2006-01-01.
    const QDate next = first.addMonths(1);
    return MonthRange{u"%1-%2-1"_s.arg(year).arg(month), u"%1-%2-1"_s.arg(next.year()).arg(next.month()),
                      DateText(first), DateText(next)};
}

QString FigureText(Money value)
{
    return value.toString();
}

bool MonthAllowed(int chosen, int currentMonth)
{
    return chosen >= 1 && chosen <= currentMonth;
}

Rgb PiePalette(int index)
{
    static constexpr std::array<Rgb, PiePaletteSize> colours{
        0xFF0000, 0x00FFFF, 0x0000FF, 0x808080, 0xFF00FF, 0xFFFF00, 0x008000, 0x00FF00, 0xC0C0C0,
        0x800000, 0x000080, 0x808000, 0x800080, 0x000000, 0xC0C0C0, 0x008080, 0xFFFFFF, 0x808080};
    const int i = index % PiePaletteSize;
    // A C++ remainder keeps the dividend's sign, so index -1 gives -1 and is lifted to 17 before
    // the cast to unsigned.
    return colours[size_t(i < 0 ? i + PiePaletteSize : i)];
}

ChartSeries FillDirectoryPie(const QList<DirectoryValue>& rows, SliceTest test)
{
    ChartSeries pie;
    pie.kind = ChartSeries::Kind::Pie;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant& v = rows[i].value;
        // An invalid variant is not Money, so it reads as count 0 and fails both tests.
        const bool money = v.metaType() == QMetaType::fromType<Money>();
        const double value = money ? v.value<Money>().toDouble() : double(v.toLongLong());
        const bool passes = test == SliceTest::NotZero ? value != 0 : value > 0;
        if (!passes)
            continue;
        pie.points.append(ChartPoint{std::abs(value), rows[i].name,
                                     money ? FigureText(v.value<Money>()) : QString::number(v.toLongLong()),
                                     PiePalette(int(i))});
    }
    return pie;
}

QList<DirectoryValue> ReadDirectoryValues(Db& db, const QString& sql, const QVariantList& params, bool money)
{
    QList<DirectoryValue> rows;
    QSqlQuery q = db.exec(sql, params);
    while (q.next()) {
        const QVariant v = q.value(1);
        // A NULL count, as a left join gives for an unused entry, becomes 0.
        rows.append({q.value(0).toString(),
                     money ? QVariant::fromValue(Money::fromDb(v)) : QVariant::fromValue<qint64>(v.toLongLong())});
    }
    return rows;
}

} // namespace stats
