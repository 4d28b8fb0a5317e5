#pragma once
// "邮票贴法": which stamps to stick on a parcel for its postage (see admin/Stamps.h).

#include <QDialog>

namespace Ui {
class TForm_mailsend;
}

class TForm_mailsend : public QDialog {
    Q_OBJECT

public:
    explicit TForm_mailsend(QWidget* parent = nullptr);
    ~TForm_mailsend() override;

    void suiButton1Click();          // "查询": blocks of 26 yuan
    void NumberEdit1ReturnPressed(); // Enter: blocks of 16 yuan

private:
    void ask(bool byButton);

    Ui::TForm_mailsend* ui;
};
