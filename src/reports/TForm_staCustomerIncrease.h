#pragma once
// "新增客户情况": how many customers were registered in each month of the current year, as bars. The
// counts are brought up to date in 月度情况 when the window opens.

#include <QWidget>

class StatChartWidget;

namespace Ui {
class TForm_staCustomerIncrease;
}

class TForm_staCustomerIncrease : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staCustomerIncrease(QWidget* parent = nullptr);
    ~TForm_staCustomerIncrease() override;

    StatChartWidget* Chart1;
    QString YearText;

private:
    Ui::TForm_staCustomerIncrease* ui;
};
