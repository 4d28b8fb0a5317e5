#pragma once
// "统计－按店铺" and its three siblings: how the trades completed in a month of the current year divide
// among the shops, payment methods, trade methods or shipping methods, by the number of trades, their
// turnover or their gross profit, as a pie. The main window tells it its kind (ChartKind) at creation.

#include "reports/StatCharts.h"
#include "reports/StatMonthWidget.h"

class QRadioButton;
class StatChartWidget;

namespace Ui {
class TForm_staChart;
}

class TForm_staChart : public StatMonthWidget {
    Q_OBJECT

public:
    // chartKind: "SHOP", "PAYSTYLE", "TRADESTYLE" or "SENDSTYLE"; the current month is drawn at once.
    explicit TForm_staChart(const QString& chartKind, QWidget* parent = nullptr);
    ~TForm_staChart() override;

    QString ChartKind;
    StatChartWidget* Chart1;
    QRadioButton* RadioButton1; // 按交易次数
    QRadioButton* RadioButton2; // 按发生营业额
    QRadioButton* RadioButton3; // 按发生毛利

protected:
    void draw(int month) override;

private:
    Ui::TForm_staChart* ui;
};
