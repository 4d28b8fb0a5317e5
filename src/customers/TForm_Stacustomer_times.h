#pragma once
// "客户重复购买统计": how many customers bought once, twice … six times, or more often.

#include <QWidget>

class QChart;
class QChartView;

class TForm_Stacustomer_times : public QWidget {
    Q_OBJECT

public:
    explicit TForm_Stacustomer_times(QWidget* parent = nullptr);

    void FormShow();
    QChart* chart() const;

private:
    QChartView* m_view;
};
