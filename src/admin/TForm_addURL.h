#pragma once
// "添加链接": the name and the address of a new link, both required; "修改链接" the same for a link
// being changed.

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
    // Shows a link's name and address for changing them (caption "修改链接").
    void editLink(const QString& name, const QString& address);

private:
    Ui::TForm_addURL* ui;
};
