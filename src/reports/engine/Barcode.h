#pragma once
// Bar codes through libzint, as vector bars.

#include "reports/engine/ReportTemplate.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace report {

struct BarcodeBars {
    // The bars in a unit square: x and width as fractions of the symbol's width, y and height of its
    // height (guard bars of EAN-13 reach further down than the others).
    QList<QRectF> bars;
    QString text; // the human-readable text (EAN-13 with its check digit)
    QString error; // why nothing could be encoded; empty on success
};

BarcodeBars EncodeBarcode(Symbology symbology, const QString& data);

} // namespace report
