#pragma once
// The figures of the two customer charts: the contribution of customer classes, member levels or cities
// to the gross profit or the turnover of all trades, and how many customers bought once, twice … more
// than six times. Trades count whatever their state, by 交易.客户编码 = 客户.网名; a trade of no
// customer counts nowhere. One aggregate query each.

#include "data/Money.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <array>

class Db;

namespace customers {

enum class ContributionBy { Class, Level, City };
enum class ContributionMeasure { Profit, Turnover };

// The combo box's items in order, and the choice of one (nothing for any other text).
QStringList ContributionChoices();
bool ContributionChoiceOf(const QString& text, ContributionBy* by);

struct ChartSlice {
    QString label;
    Money value;
    QRgb colour = 0;
};

struct ContributionChart {
    QString title;
    QList<ChartSlice> slices;
};

// One slice per key row whose sum is above 0: the class directory's rows or the member levels in
// their own order, or the distinct cities of the customers (in text order). Every key row takes the
// next palette colour, with or without a slice, so that a key's colour stays when another one gains
// its first trades.
ContributionChart ReadContribution(Db& db, ContributionBy by, ContributionMeasure measure);

inline const QStringList RepeatBucketLabels{QStringLiteral("1次"), QStringLiteral("2次"), QStringLiteral("3次"),
                                            QStringLiteral("4次"), QStringLiteral("5次"), QStringLiteral("6次"),
                                            QStringLiteral(">6次")};
// The number of customers with 1, 2 … 6 and more than 6 trades; customers without trades count nowhere.
std::array<qint64, 7> ReadRepeatBuckets(Db& db);

} // namespace customers
