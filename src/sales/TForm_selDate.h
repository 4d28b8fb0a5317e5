#pragma once
// The date picker "请选择当前日期" of the ledger windows: DateText holds the picked day as yyyy-mm-dd
// after "确定" (or Enter in the picker), and stays empty when the dialog is closed any other way.

#include <QDialog>

namespace Ui {
class TForm_selDate;
}

class TForm_selDate : public QDialog {
    Q_OBJECT

public:
    explicit TForm_selDate(QWidget* parent = nullptr);
    ~TForm_selDate() override;

    QString DateText;

    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TForm_selDate* ui;
};

// Shows the picker modally; its DateText (empty when it was not confirmed).
QString PickLedgerDate(QWidget* owner);
