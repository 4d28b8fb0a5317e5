#pragma once
// Outside text (the books, file names, sheet cells, a peer's answers, settings) is only ever shown as
// text. Qt's default for labels, boxes and tips (Qt::AutoText) takes anything that looks like HTML for
// HTML and lays it out with its own document: it reads pictures from any path named, whole and
// blocking (/dev/zero, a fifo), nests tables without bound and makes links live for any scheme. Labels
// and boxes that show outside text are set Qt::PlainText; a label that carries the program's own
// markup escapes every value put into it (QString::toHtmlEscaped).

#include <QString>

// A tooltip that shows text as it stands. Qt has no text format for tips: a tip that might be HTML is
// handed over as an HTML paragraph of the escaped text, any other as it is.
QString TextTip(const QString& text);

// A text for a chart. Qt Charts has no text format: it always reads its titles, labels, categories and
// names as HTML. Escaped (QString::toHtmlEscaped), a value shows exactly as written.
QString ChartText(const QString& text);
