#pragma once
// "库存分布统计": the stock's totals and how it divides among the goods classes, by quantity or by
// value, as a pie.

#include <QWidget>

class QLabel;
class QRadioButton;
class StatChartWidget;

namespace Ui {
class TForm_staStock;
}

class TForm_staStock : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staStock(QWidget* parent = nullptr);
    ~TForm_staStock() override;

    StatChartWidget* Chart1;
    QLabel* Label1;
    QRadioButton* RadioButton1; // 按库存量
    QRadioButton* RadioButton2; // 按货品价值

    void DrawStockPie();

private:
    Ui::TForm_staStock* ui;
};
