#pragma once
// "月经营历程": for one year, each month's turnover and its gross profit less the month's other costs,
// as bars. Every drawing brings the year's rows of 月度情况 up to date first; the other costs are typed
// in "月度其它费用".

#include <QWidget>

class QPushButton;
class QSpinBox;
class StatChartWidget;

namespace Ui {
class TForm_staMonth;
}

class TForm_staMonth : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staMonth(QWidget* parent = nullptr);
    ~TForm_staMonth() override;

    StatChartWidget* Chart1;
    QSpinBox* CSpinEdit1; // the year, 2003 to 2200
    QPushButton* BitBtn2; // 月度其它费用
    QString YearText;

    void Draw();
    void CSpinEdit1Change();
    void suitempBitBtn2Click();

private:
    Ui::TForm_staMonth* ui;
};
