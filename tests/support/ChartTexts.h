#pragma once
// What a chart shows of a value. Qt Charts reads every title, label, category and name as HTML and
// lays it out in a text item of the chart's scene; the window is drawn and the scene's text items must
// show each expected text as written.

#include <QApplication>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

#include <algorithm>
#include <functional>

namespace testsupport {

// Whether `shown` is `text` as written, or its beginning cut with "..." where the room ran short.
inline bool ShowsAsWritten(const QString& shown, const QString& text)
{
    static const QString cut = QStringLiteral("...");
    return shown == text || (shown.size() > cut.size() && shown.endsWith(cut) && text.startsWith(shown.chopped(3)));
}

// Shows `window`, which holds `view`, and answers what is wrong with what the chart shows: empty when
// each of `expected` is shown as written by a text item of its own (a text expected twice, as a slice
// and its legend entry, by two).
inline QString ChartShowsAsWritten(QWidget* window, QChartView* view, const QStringList& expected)
{
    window->resize(900, 600);
    window->show();
    QApplication::processEvents(); // the chart lays itself out on a posted request
    window->grab();
    QStringList shown;
    for (const QGraphicsItem* item : view->scene()->items())
        if (auto* text = dynamic_cast<const QGraphicsTextItem*>(item))
            shown << text->toPlainText();
    QStringList left = shown;
    for (const QString& text : expected) {
        const auto it = std::find_if(left.begin(), left.end(), [&](const QString& s) { return ShowsAsWritten(s, text); });
        if (it == left.end())
            return QStringLiteral("\"%1\" is not shown as often as expected; the chart shows: \"%2\"")
                .arg(text, shown.join(QStringLiteral("\", \"")));
        left.erase(it);
    }
    return {};
}

// A chart that reads a text as HTML lays it out as soon as the text reaches the chart, before anything
// can look: it reads a picture from /dev/zero until memory runs out and from a fifo for good, and lays
// out deeply nested tables again for every cut it tries, for minutes. So such a value is handed to
// `show` only after a harmless tag came through the same path as written; `show` builds the chart over
// the value it is given and answers what is wrong.
inline QString HarmlessFirst(const QString& value, const std::function<QString(const QString&)>& show)
{
    if (value.contains(QStringLiteral("<img")) || value.contains(QStringLiteral("<table"))) {
        const QString wrong = show(QStringLiteral("<b>x</b>"));
        if (!wrong.isEmpty())
            return wrong + QStringLiteral(" (the picture was not tried)");
    }
    return show(value);
}

} // namespace testsupport
