#pragma once
// "统计分析": today's and this month's business at a glance (turnover, gross profit, trades registered,
// paid and shipped, the month's postage) and the money still to be received, read once when the dialog
// opens; "打印[&P]" prints the same texts.

#include <QDialog>

class QLabel;
class QPushButton;

namespace Ui {
class TForm_sta;
}

class TForm_sta : public QDialog {
    Q_OBJECT

public:
    explicit TForm_sta(QWidget* parent = nullptr);
    ~TForm_sta() override;

    QLabel* Panel2;
    QLabel *R_yye, *R_ml, *R_djyw, *R_wcwx, *R_zjxs, *DQ_ysk;
    QLabel *Y_yye, *Y_ml, *Y_djyw, *Y_wcwx, *Y_zjxs, *Y_yzhj;
    QPushButton* BitBtn2; // 打印[&P]
    QPushButton* BitBtn1; // 关闭[&C]

    void FormShow();
    void suitempBitBtn2Click();

private:
    Ui::TForm_sta* ui;
};
