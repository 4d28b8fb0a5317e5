#pragma once
// "我的链接": the operator's links, added through "添加链接" and opened in the desktop's browser. The
// list is read-only, so every name and address goes through the entry dialog's checks.

#include <QDialog>

class QTableWidget;
class QToolButton;

class TForm_MyURL : public QDialog {
    Q_OBJECT

public:
    explicit TForm_MyURL(QWidget* parent = nullptr);

    void ToolButton2Click(); // 增加
    void ToolButton3Click(); // 删除
    void ToolButton4Click(); // 访问 (and a double click on the list)

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload(qint64 selectId = 0, int fallbackRow = 0);
    qint64 currentId() const;

    QTableWidget* DBGrid1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QToolButton* ToolButton4;
    QToolButton* ToolButton1;
};
