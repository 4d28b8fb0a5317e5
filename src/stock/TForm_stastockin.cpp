/*
 * Draws the purchase prices of one goods item over a period as a line chart. The class box fills
 * the goods box, and the button reads the price history into m_model; draw then builds the whole
 * chart from m_model alone. Because the model is replaced only after a successful read, a failed
 * query leaves both model and chart as they were.
 */
#include "stock/TForm_stastockin.h"
#include "ui_TForm_stastockin.h"

#include "common/DirectoryService.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/TextOnlyUi.h"
#include "data/Db.h"
#include "stock/GoodsDirectories.h"
#include "stock/PurchasePriceHistory.h"

#include <QLinearGradient>
#include <QSignalBlocker>
#include <QtCharts/QChart>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr stats::Rgb LineColour = 0x008040;
constexpr stats::Rgb PointColour = 0x008000;
// Day labels beyond this many would run into each other: only every n-th point is labelled then.
constexpr int MostDayLabels = 16;

// Fills in the alpha byte: 0x008040 becomes 0xFF008040, an opaque red 0, green 128, blue 64.
QColor ColourOf(stats::Rgb rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

} // namespace

TForm_stastockin::TForm_stastockin(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_stastockin)
{
    ui->setupUi(this);
    ui->Chart1->setRenderHint(QPainter::Antialiasing);
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this, &TForm_stastockin::suiComboBox1Change);
    connect(ui->suiButton4, &QAbstractButton::clicked, this, &TForm_stastockin::suiButton4Click);
    m_model.title = u"货品进价统计"_s;
    // Drawn once without a series, so the frame and title are there before any goods are chosen,
    // and even if FormShow fails.
    draw();
    guarded([this] { FormShow(); });
}

TForm_stastockin::~TForm_stastockin() { delete ui; }

void TForm_stastockin::FormShow()
{
    const QDate today = CurrentSession().today();
    ui->DateTimePicker3->setDate(QDate(today.year(), today.month(), 1));
    ui->DateTimePicker4->setDate(today);
    QStringList classes;
    for (const DirectoryEntry& e : DirectoryEntries(MainDb(), GoodsClassDirectory()))
        classes << e.name;
    if (!classes.isEmpty()) {
        // Adding items to an empty box makes the first one current, which would run
        // suiComboBox1Change for a class nobody chose. Signals stay blocked until the box is blank
        // again.
        const QSignalBlocker quiet(ui->suiComboBox1);
        ui->suiComboBox1->clear();
        ui->suiComboBox1->addItems(classes);
        ui->suiComboBox1->setCurrentIndex(-1);
        ui->suiComboBox1->setEditText(QString());
    }
    ui->suiComboBox1->setFocus();
}

void TForm_stastockin::suiComboBox1Change()
{
    guarded([this] {
        // The lookup comes before the clearing, so if it throws, the goods box keeps its old list.
        const QStringList goods = stock::GoodsNamesOfClass(MainDb(), ui->suiComboBox1->currentText());
        ui->suiComboBox2->clear();
        ui->suiComboBox2->addItems(goods);
        ui->suiComboBox2->setCurrentIndex(-1);
        ui->suiComboBox2->setEditText(QString());
    });
}

void TForm_stastockin::suiButton4Click()
{
    guarded([this] {
        const QString name = ui->suiComboBox2->currentText();
        QList<stock::PricePoint> points;
        try {
            points = stock::PurchasePriceHistory(MainDb(), name, ui->DateTimePicker3->date(),
                                                 ui->DateTimePicker4->date());
        } catch (const AppError&) {
            // Only an AppError moves the focus to the start date; other exceptions go straight to
            // guarded.
            ui->DateTimePicker3->setFocus();
            throw; // the chart keeps what it showed
        }
        stats::ChartSeries line;
        line.kind = stats::ChartSeries::Kind::Line;
        line.title = u"进价"_s;
        line.colour = LineColour;
        // The double only places the point; the text beside it is made from the Money value
        // itself.
        for (const stock::PricePoint& p : std::as_const(points))
            line.points.append({p.price.toDouble(), p.label, p.price.toString(), PointColour});
        m_model.title = name + u"进价统计"_s;
        m_model.series = {line};
        draw();
    });
}

void TForm_stastockin::draw()
{
    ++m_drawings;
    // A fresh chart each time: the old series and axes go with it.
    auto* c = new QChart;
    c->setTitle(ChartText(m_model.title)); // names the goods chosen: shown as written
    QFont titleFont(u"Arial"_s);
    titleFont.setPointSize(13);
    titleFont.setBold(true);
    c->setTitleFont(titleFont);
    c->setTitleBrush(Qt::blue);
    QLinearGradient background(0, 0, 0, 1);
    // The gradient runs from 0 to 1 in fractions of the painted shape, so it spans the full height
    // at any chart size.
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(128, 255, 128));
    background.setColorAt(1, Qt::white);
    c->setBackgroundBrush(background);
    c->setPlotAreaBackgroundBrush(Qt::white);
    c->setPlotAreaBackgroundVisible(true);
    c->legend()->setAlignment(Qt::AlignTop);
    c->legend()->setVisible(true);

    for (const stats::ChartSeries& s : std::as_const(m_model.series)) {
        auto* line = new QLineSeries;
        line->setName(ChartText(s.title));
        QPen pen(ColourOf(s.colour));
        pen.setWidth(2);
        line->setPen(pen);
        line->setPointsVisible(true);
        c->addSeries(line);
        // An empty series keeps its legend entry but gets no axes; first() below needs at least
        // one point.
        if (s.points.isEmpty())
            continue;

        const int n = int(s.points.size());
        double low = s.points.first().value, high = low;
        for (int i = 0; i < n; ++i) {
            line->append(i, s.points[i].value);
            low = std::min(low, s.points[i].value);
            high = std::max(high, s.points[i].value);
        }
        // The axes follow the data: every point lies inside, with room above and below the line.
        const double span = high - low;
        // A tenth of the span is left free on each side: prices from 10 to 20 give 9 to 21. With a
        // single price the span is 0 and a tenth of the price is used, at least 1: 50 gives 45 to
        // 55, and 0 gives 0 to 1 because the lower end is cut at zero.
        const double margin = span > 0 ? span * 0.1 : std::max(std::abs(high) * 0.1, 1.0);
        auto* prices = new QValueAxis;
        prices->setRange(std::max(0.0, low - margin), high + margin);
        prices->applyNiceNumbers();
        auto* days = new QCategoryAxis;
        days->setTitleText(u"时     间"_s);
        days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        days->setStartValue(-0.5);
        // Division rounded up, so at most 16 labels appear: 16 points give step 1, 17 give step 2
        // with 9 labels, 40 give step 3 with 14.
        const int step = (n + MostDayLabels - 1) / MostDayLabels;
        QHash<QString, int> seen;
        for (int i = 0; i < n; i += step) {
            // The axis wants distinct labels; two stock-ins on one day differ by an invisible mark.
            const QString label = s.points[i].label;
            // The first label of a day stays as it is, the second gets one zero-width space, the
            // third two.
            days->append(ChartText(label) + QString(seen[label]++, QChar(0x200B)), i);
        }
        // Half a step is left on either side, so a lone point sits in the middle of -0.5 to 0.5.
        days->setRange(-0.5, n - 0.5);
        // Series and axes must belong to the chart before attachAxis can link them.
        c->addAxis(days, Qt::AlignBottom);
        c->addAxis(prices, Qt::AlignLeft);
        line->attachAxis(days);
        line->attachAxis(prices);
    }
    // setChart hands the previous chart back to the caller, so it is fetched beforehand and
    // deleted once the view no longer uses it.
    QChart* old = ui->Chart1->chart();
    ui->Chart1->setChart(c);
    delete old;
}
