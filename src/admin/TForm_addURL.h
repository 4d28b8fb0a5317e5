#pragma once
// "添加链接": the name and the address of a new link, both required.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TForm_addURL : public QDialog {
    Q_OBJECT

public:
    explicit TForm_addURL(QWidget* parent = nullptr);

    // Both empty unless the dialog was closed by "确定".
    QString LinkName;
    QString LinkAddress;

    void BitBtn2Click(); // 确定

private:
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
};
