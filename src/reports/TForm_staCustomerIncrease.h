#pragma once
// "新增客户情况": how many customers were registered in each month of the current year, as bars. The
// counts are brought up to date in 月度情况 when the window opens.

#include <QWidget>

class StatChartWidget;

class TForm_staCustomerIncrease : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staCustomerIncrease(QWidget* parent = nullptr);

    StatChartWidget* Chart1;
    QString YearText;
};
