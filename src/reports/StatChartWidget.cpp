/*
 * Draws a ChartModel as bars, lines or pies, and ties radio buttons to a redraw. setModel builds a
 * complete new chart: one walk over the series finds the value range and collects the bars and
 * lines, whose axes are made only after the walk, when that range is known. The new chart then
 * replaces the old one. A label lying over the view shows the model's empty text when there are no
 * points.
 */
#include "reports/StatChartWidget.h"

#include "common/TextOnlyUi.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QColor ColourOf(stats::Rgb rgb)
{
    // The top byte is the alpha: 0x336699 becomes 0xFF336699, fully opaque.
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

} // namespace

StatChartWidget::StatChartWidget(QWidget* parent)
    : QChartView(parent), m_empty(new QLabel(this))
{
    setObjectName(u"Chart1"_s);
    m_empty->setObjectName(u"EmptyChart"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->hide();
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignBottom);
}

void StatChartWidget::setModel(const stats::ChartModel& model)
{
    m_model = model;
    ++m_drawings;
    // A fresh chart each time: the old series and axes go with it.
    auto* c = new QChart;
    // The model's texts come from the books (shop, class and customer names): shown as written.
    c->setTitle(ChartText(model.title));
    QFont titleFont = c->titleFont();
    titleFont.setPointSize(titleFont.pointSize() + 3);
    titleFont.setBold(true);
    c->setTitleFont(titleFont);
    c->legend()->setAlignment(Qt::AlignBottom);

    // Both start at 0, so the range contains the zero line even when all values lie on one side of
    // it.
    double low = 0, high = 0;
    QBarSeries* bars = nullptr;
    QStringList categories;
    QList<QLineSeries*> lines;
    for (const stats::ChartSeries& s : model.series) {
        for (const stats::ChartPoint& p : s.points) {
            low = std::min(low, p.value);
            high = std::max(high, p.value);
        }
        switch (s.kind) {
        case stats::ChartSeries::Kind::Bar: {
            // All bar series share one QBarSeries, as a set each, so that their bars stand side by
            // side within a category.
            if (!bars) {
                bars = new QBarSeries;
                bars->setLabelsVisible(true);
                bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
                // Bars side by side are narrower than their figures: upright figures stay over their
                // own bar instead of running into the next one.
                bars->setBarWidth(0.8);
            }
            auto* set = new QBarSet(ChartText(s.title));
            set->setColor(ColourOf(s.colour));
            set->setLabelColor(Qt::black);
            for (const stats::ChartPoint& p : s.points) {
                set->append(p.value);
                // The first series with points fills the categories. A second one of the same
                // length finds the list full and adds nothing, so the labels are not repeated and
                // bars of equal index share a category.
                if (categories.size() < s.points.size())
                    categories << ChartText(p.label);
            }
            bars->append(set);
            if (bars->count() > 1)
                bars->setLabelsAngle(-90);
            break;
        }
        case stats::ChartSeries::Kind::Line: {
            auto* line = new QLineSeries;
            line->setName(ChartText(s.title));
            line->setColor(ColourOf(s.colour));
            line->setPointsVisible(true);
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(u"@yPoint"_s);
            line->setPointLabelsClipping(false);
            // A line point's label is its x position, on an axis that starts at 1. A label that is
            // no number becomes 0 and falls left of the axis.
            for (const stats::ChartPoint& p : s.points)
                line->append(p.label.toDouble(), p.value);
            lines << line;
            break;
        }
        case stats::ChartSeries::Kind::Pie: {
            auto* pie = new QPieSeries;
            pie->setName(ChartText(s.title));
            for (const stats::ChartPoint& p : s.points) {
                // The slice's label joins name and value text, and its colour comes from the
                // point; bars and lines take theirs from the series.
                auto* slice = pie->append(ChartText(p.label + u"："_s + p.valueText), p.value);
                slice->setColor(ColourOf(p.colour));
                slice->setLabelVisible(true);
            }
            c->addSeries(pie);
            break;
        }
        }
    }
    const double span = high - low;
    // A tenth of the span leaves room for the figures beyond the bars and points: values from -20
    // to 80 give -30 to 90, and values from 20 to 50 give 0 to 55. When every value is 0, the
    // margin of 1 keeps the range from being empty.
    const double margin = span > 0 ? span * 0.1 : 1;
    if (bars) {
        c->addSeries(bars);
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        auto* y = new QValueAxis;
        y->setRange(low < 0 ? low - margin : 0, high + margin);
        y->applyNiceNumbers(); // round ticks an owner can read off
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        // An axis can be attached only when both it and the series belong to the chart, so this
        // comes after addSeries and addAxis.
        bars->attachAxis(x);
        bars->attachAxis(y);
    }
    if (!lines.isEmpty()) {
        auto* x = new QValueAxis;
        x->setLabelFormat(u"%d"_s);
        int days = 1;
        // The longest line sets the axis, so shorter ones end before its right edge.
        for (const QLineSeries* l : std::as_const(lines))
            days = std::max(days, int(l->count()));
        x->setRange(1, days);
        // At most 16 ticks keep the day numbers readable: 31 days give ticks at 1, 3, 5 and so on
        // to 31.
        x->setTickCount(std::min(days, 16));
        auto* y = new QValueAxis;
        y->setRange(low < 0 ? low - margin : 0, high + margin);
        y->applyNiceNumbers(); // round ticks an owner can read off
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        for (QLineSeries* l : std::as_const(lines)) {
            c->addSeries(l);
            l->attachAxis(x);
            l->attachAxis(y);
        }
    }
    // setChart takes over the new chart but hands the previous one back to the caller. It is
    // deleted only after the swap, so the view never holds a destroyed chart.
    QChart* old = chart();
    setChart(c);
    delete old;
    // all_of is true for an empty list, so a model without any series shows the text as well.
    const bool nothing = std::all_of(model.series.begin(), model.series.end(),
                                     [](const stats::ChartSeries& s) { return s.points.isEmpty(); });
    m_empty->setText(model.emptyText);
    m_empty->setVisible(nothing);
    m_empty->raise();
}

void StatChartWidget::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The label is in no layout and must follow the view's size here. With 40 pixels left free on
    // each side, a view 600 wide wraps the text at 520.
    m_empty->setGeometry(rect().adjusted(40, 0, -40, 0));
}

void DrawOnChoice(const QList<QRadioButton*>& buttons, QWidget* window, const std::function<void()>& draw)
{
    // A change of choice toggles two buttons, one off and one on; reacting only to the one
    // switched on draws once. With window as the context, the connections end when it is
    // destroyed. Each holds its own copy of draw, so whatever draw refers to must live as long as
    // they do.
    for (QRadioButton* b : buttons)
        QObject::connect(b, &QRadioButton::toggled, window, [draw](bool on) {
            if (on)
                draw();
        });
    // The signals are blocked so that preselecting the first choice does not draw. The list must
    // not be empty, since first() needs an element.
    const QSignalBlocker quiet(buttons.first());
    buttons.first()->setChecked(true);
}
