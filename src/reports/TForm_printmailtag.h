#pragma once
// "打印信签": which customers the customer list prints address labels for. The opener shows it
// modally and reads PrintScope afterwards: 0 nothing (cancelled or closed), 1 the current record,
// 2 every record.

#include <QDialog>

namespace Ui {
class TForm_printmailtag;
}

class TForm_printmailtag : public QDialog {
    Q_OBJECT

public:
    explicit TForm_printmailtag(QWidget* parent = nullptr);
    ~TForm_printmailtag() override;

    qint32 PrintScope = 0;

    void suiButton2Click(); // 确定[&O]
    void suiButton1Click(); // 取消[&C]

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_printmailtag* ui;
};
