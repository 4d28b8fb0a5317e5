#pragma once
// "售出商品分布": how the goods that left the stock in a month of the current year (every reason)
// divide among the goods classes, by quantity or by value, as a pie.

#include "reports/StatMonthWidget.h"

class QRadioButton;
class StatChartWidget;

namespace Ui {
class TForm_staGoods;
}

class TForm_staGoods : public StatMonthWidget {
    Q_OBJECT

public:
    explicit TForm_staGoods(QWidget* parent = nullptr);
    ~TForm_staGoods() override;

    StatChartWidget* Chart1;
    QRadioButton* RadioButton1; // 按售出数量
    QRadioButton* RadioButton2; // 按发生营业额

protected:
    void draw(int month) override;

private:
    Ui::TForm_staGoods* ui;
};
