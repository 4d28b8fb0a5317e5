#pragma once
// "客户贡献统计": a pie of the gross profit or the turnover of all trades shared among customer
// classes, member levels or cities. Rebuilt when shown, when the choice changes and on either button.

#include <QWidget>
#include <memory>

class QChart;

namespace Ui {
class TForm_staCustomer_contribute;
}

class TForm_staCustomer_contribute : public QWidget {
    Q_OBJECT

public:
    explicit TForm_staCustomer_contribute(QWidget* parent = nullptr);
    ~TForm_staCustomer_contribute() override;

    void FormShow();  // the class chart of the gross profit
    void Rebuild();   // from the choice and the button

    QChart* chart() const;

private:
    std::unique_ptr<Ui::TForm_staCustomer_contribute> ui;
};
