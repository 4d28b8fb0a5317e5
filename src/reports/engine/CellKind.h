#pragma once
// What a cell's text is, so that a spreadsheet can sum and sort it: the list exports and the report
// exports write their cells through it.

#include "data/Schema.h"

namespace report {

// Money and counts become numbers (money shown with two decimals), dates become dates. A text that does
// not read as its kind is written as text, as are codes and phone numbers, which keep their leading
// zeros.
enum class CellKind { Text, Number, Money, Date, DateTime };

// The kind of a column's values as the schema describes the column.
inline CellKind CellKindOf(schema::ColType type)
{
    switch (type) {
    case schema::ColType::AutoNumber:
    case schema::ColType::Integer: return CellKind::Number;
    case schema::ColType::Currency: return CellKind::Money;
    case schema::ColType::Date: return CellKind::Date;
    case schema::ColType::DateTime: return CellKind::DateTime;
    default: return CellKind::Text;
    }
}

} // namespace report
