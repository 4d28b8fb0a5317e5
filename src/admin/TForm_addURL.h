#pragma once
// "添加链接": the name and the address of a new link, both required.

#include <QDialog>

namespace Ui {
class TForm_addURL;
}

class TForm_addURL : public QDialog {
    Q_OBJECT

public:
    explicit TForm_addURL(QWidget* parent = nullptr);
    ~TForm_addURL() override;

    // Both empty unless the dialog was closed by "确定".
    QString LinkName;
    QString LinkAddress;

    void BitBtn2Click(); // 确定

private:
    Ui::TForm_addURL* ui;
};
