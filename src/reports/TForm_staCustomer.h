#pragma once
// "客户分布统计": how the customers divide among the customer classes, the member levels or the cities,
// as a pie, with the number of groups and of customers below it.

#include <QWidget>

class QComboBox;
class QLabel;
class StatChartWidget;

namespace Ui {
class TForm_staCustomer;
}

class TForm_staCustomer : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staCustomer(QWidget* parent = nullptr);
    ~TForm_staCustomer() override;

    StatChartWidget* Chart1;
    QLabel* Label1;
    QComboBox* suiComboBox1; // 客户类别, 会员等级, 地域分布 (text may also be typed)

    void suiComboBox1Change();

private:
    Ui::TForm_staCustomer* ui;
};
