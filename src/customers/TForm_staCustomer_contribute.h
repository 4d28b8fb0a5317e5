#pragma once
// "客户贡献统计": a pie of the gross profit or the turnover of all trades shared among customer
// classes, member levels or cities. Rebuilt when shown, when the choice changes and on either button.

#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QRadioButton;

class TForm_staCustomer_contribute : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staCustomer_contribute(QWidget* parent = nullptr);

    void FormShow();  // the class chart of the gross profit
    void Rebuild();   // from the choice and the button

    QChart* chart() const;

private:
    QChartView* m_view;
    QComboBox* m_choice;
    QRadioButton* m_profit;
    QRadioButton* m_turnover;
};
