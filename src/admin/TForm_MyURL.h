#pragma once
// "我的链接": the operator's links, added and changed through the entry dialog and opened in the
// desktop's browser. The list itself is read-only, so every name and address goes through the entry
// dialog's checks; a double click opens the link, "修改" or Enter on a row changes it.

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
    void ToolButton5Click(); // 修改 (and Enter on a row)
    void ToolButton4Click(); // 访问 (and a double click on the list)

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload(qint64 selectId = 0, int fallbackRow = 0);
    qint64 currentId() const;

    Ui::TForm_MyURL* ui;
};
