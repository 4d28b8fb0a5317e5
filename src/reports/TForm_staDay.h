#pragma once
// "日经营历程": the turnover and gross profit of every day of the current month as two lines.

#include <QWidget>

class StatChartWidget;

namespace Ui {
class TForm_staDay;
}

class TForm_staDay : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staDay(QWidget* parent = nullptr);
    ~TForm_staDay() override;

    StatChartWidget* Chart1;

private:
    Ui::TForm_staDay* ui;
};
