#pragma once
// "产生采购单": one open order for the goods whose stock has fallen below their warning level, their
// reservations, or either; each line orders the shortfall. The dialog stays open after generating.

#include <QDialog>

namespace Ui {
class TForm_CreateOrder;
}

class TForm_CreateOrder : public QDialog {
    Q_OBJECT

public:
    explicit TForm_CreateOrder(QWidget* parent = nullptr);
    ~TForm_CreateOrder() override;

    void suiButton1Click(); // 确定[&O]

private:
    Ui::TForm_CreateOrder* ui;
};
