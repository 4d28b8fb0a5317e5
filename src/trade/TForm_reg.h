#pragma once
// The order-registration window: lives for the whole run and hides instead of closing.

#include <QWidget>

namespace Ui {
class TForm_reg;
}

class TForm_reg : public QWidget {
    Q_OBJECT

public:
    explicit TForm_reg(QWidget* parent = nullptr);
    ~TForm_reg() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::TForm_reg* ui;
};

extern TForm_reg* Form_reg;
