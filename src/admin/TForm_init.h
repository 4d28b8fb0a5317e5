#pragma once
// "数据初始化": the shop owner's data and the groups of tables to empty. The data file is copied
// first and the emptying runs in one transaction.

#include <QDialog>

namespace Ui {
class TForm_init;
}

class TForm_init : public QDialog {
    Q_OBJECT

public:
    explicit TForm_init(QWidget* parent = nullptr);
    ~TForm_init() override;

    void BitBtn1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TForm_init* ui;
};
