#pragma once
// "我的链接": the operator's links, added through "添加链接" and opened in the desktop's browser. The
// list is read-only, so every name and address goes through the entry dialog's checks.

#include <QDialog>

namespace Ui {
class TForm_MyURL;
}

class TForm_MyURL : public QDialog {
    Q_OBJECT

public:
    explicit TForm_MyURL(QWidget* parent = nullptr);
    ~TForm_MyURL() override;

    void ToolButton2Click(); // 增加
    void ToolButton3Click(); // 删除
    void ToolButton4Click(); // 访问 (and a double click on the list)

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload(qint64 selectId = 0, int fallbackRow = 0);
    qint64 currentId() const;

    Ui::TForm_MyURL* ui;
};
