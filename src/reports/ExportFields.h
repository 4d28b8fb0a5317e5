#pragma once
// The columns the trade search can export, as the export-field dialog offers them: each check box
// sets one bit of FieldMask1 or FieldMask2, and the exports write the ticked columns in this order.

#include <QList>
#include <QString>

namespace reports {

struct ExportField {
    QString box; // the check box's object name
    int mask; // 1: FieldMask1, 2: FieldMask2
    quint32 bit;
    QString column; // of 交易; empty for the running row number
    QString header; // the export's column title
};

// In bit order; FieldMask1's 0x40 belongs to no box and is never set.
const QList<ExportField>& ExportFields();

} // namespace reports
