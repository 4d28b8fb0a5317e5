#pragma once
// "客户重复购买统计": how many customers bought once, twice … six times, or more often.

#include <QWidget>
#include <memory>

class QChart;

namespace Ui {
class TForm_Stacustomer_times;
}

class TForm_Stacustomer_times : public QWidget {
    Q_OBJECT

public:
    explicit TForm_Stacustomer_times(QWidget* parent = nullptr);
    ~TForm_Stacustomer_times() override;

    void FormShow();
    QChart* chart() const;

private:
    std::unique_ptr<Ui::TForm_Stacustomer_times> ui;
};
