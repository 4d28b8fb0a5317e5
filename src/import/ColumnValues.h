#pragma once
// Text from outside (a spreadsheet cell, a column of an old data file) turned into the value a column
// of ours stores, by the column's kind in the schema description: byte limits of text, exact money,
// whole numbers, zero-padded dates, switches.

#include "data/Schema.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace import {

// The value to store, or nothing with the reason in refusal. An empty text gives a null value
// (the caller leaves the column out then). A text loses its control characters and bidirectional
// controls (a memo keeps its tabs and line breaks, a one-line text shows them as blanks); any other kind
// holding a control character is refused.
std::optional<QVariant> StoredValue(const schema::Column& column, const QString& text, QString* refusal);

// Dates and times as outside sources write them ("2005-1-3", "2005/01/03 8:05:00", "01/03/05 08:05:00"
// month first), as zero-padded text; an empty text when it is no date.
QString NormalisedDate(const QString& text, bool withTime);

// The column of a table in the schema description; throws AppError when there is none.
const schema::Column& SchemaColumn(const QString& table, const QString& column);

} // namespace import
