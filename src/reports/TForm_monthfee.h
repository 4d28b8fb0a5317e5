#pragma once
// "月度其它费用": the month's costs that no trade records, and a remark, for each month of a year. The
// dialog has no buttons: closing it saves, unless a cost is not a number (the dialog then stays open).

#include <QDialog>

class QPlainTextEdit;
class QTableWidget;

class TForm_monthfee : public QDialog {
    Q_OBJECT

public:
    explicit TForm_monthfee(QWidget* parent = nullptr);

    QTableWidget* StringGrid1; // rows "1月份" … "12月份"; columns 其它费用, 备注
    QPlainTextEdit* Memo1;
    QString YearText;

    // Fills the grid from the year's rows; the opener calls it after setting YearText.
    void FormShow();

    void done(int result) override;
};
