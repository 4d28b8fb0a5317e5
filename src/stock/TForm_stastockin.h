#pragma once
// "货品进价统计": how the purchase price of one goods item moved over a period, as a line through the
// unit prices of its stock-in lines, each labelled with its day "MM.dd". The chart drawn is kept as a
// chart model, which tests read instead of pixels.

#include "reports/StatHelpers.h"

#include <QWidget>

class QChartView;

namespace Ui {
class TForm_stastockin;
}

class TForm_stastockin : public QWidget {
    Q_OBJECT

public:
    explicit TForm_stastockin(QWidget* parent = nullptr);
    ~TForm_stastockin() override;

    // Opening: the period from the first of this month to today, the classes, the focus on the class.
    void FormShow();
    // The class box's text changed (chosen or typed): its goods in the goods box, whose text is emptied.
    void suiComboBox1Change();
    // 确定[&O]: draws the goods box's goods over the period.
    void suiButton4Click();

    const stats::ChartModel& model() const { return m_model; }
    // Bumped at every drawing.
    int drawings() const { return m_drawings; }

private:
    void draw();

    Ui::TForm_stastockin* ui;
    stats::ChartModel m_model;
    int m_drawings = 0;
};
