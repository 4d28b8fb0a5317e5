#pragma once
// The stamp finder: which stamps make up a parcel's postage. Amounts are whole cents; the reference
// file's table mail gives the fewest stamps for every amount up to 26 yuan, and larger amounts are
// split into blocks of 8- and 2-yuan stamps first.

#include <QString>
#include <QtGlobal>
#include <optional>

class Db;

namespace stamps {

// The edit's text as cents: digits with at most two decimals and an optional sign. Nothing for a
// text that is not such a number.
std::optional<qint64> ParseCents(const QString& text);

// The stored combination for an amount; nothing when no range of the table holds it.
std::optional<QString> CombinationOf(Db& ref, qint64 cents);

enum class Split {
    Blocks26, // "查询": above 26 yuan, each 26 yuan is three 8-yuan stamps and one 2-yuan stamp
    Blocks16, // Enter: above 16 yuan, each 16 yuan is two 8-yuan stamps
};

struct Answer {
    QString text;        // "8*3+2*1+0.5*1"; empty for 0
    bool blocks = false; // the amount was split into blocks (the legend of "*" goes with it)
};

// Nothing when the rest after the blocks has no combination. Amounts must not be negative.
std::optional<Answer> FindStamps(Db& ref, qint64 cents, Split split);

} // namespace stamps
