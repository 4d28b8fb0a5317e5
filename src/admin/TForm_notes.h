#pragma once
// The notepad "记事本": the notes newest first on the left, the current note's text on the right. A
// note is written (stamped with today and the operator) when it is saved, when another note is
// chosen, before it is reminded, printed or exported, and when the notepad closes.

#include <QDialog>

namespace Ui {
class TForm_notes;
}
class QAction;
class QLabel;
class QMenu;

class TForm_notes : public QDialog {
    Q_OBJECT

public:
    explicit TForm_notes(QWidget* parent = nullptr);
    ~TForm_notes() override;

    // The toolbar and popup handlers, by their designer names.
    void ToolButton1Click();  // 新建
    void ToolButton5Click();  // 保存
    void ToolButton2Click();  // 删除 (also the popup's 删除)
    void ToolButton10Click(); // 打印
    void ToolButton11Click(); // 导出
    void ToolButton7Click();  // 查找 / 全部
    void ToolButton8Click();  // 提醒
    void N2Click();           // 撤销提醒
    void N4Click();           // 设置字体
    void N5Click();           // 设置背景颜色
    // Enables the popup's items for the current note, as each time it opens.
    void preparePopup();

    QString statusText(int panel) const;
    // The note shown in the memo: its number, 0 for a new note not written yet.
    qint64 currentId() const { return m_currentId; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lists the notes again (all, or those holding the keyword) and shows the row of `selectId`.
    void reload(qint64 selectId = 0);
    void rowChanged(int row);
    void showNote(int row);
    // Writes the current note when it is new or typed in; false when the write failed.
    bool post();
    bool listEmpty() const;
    void applyLook();
    void cellClicked(int row);

    Ui::TForm_notes* ui;
    QMenu* suiPopupMenu1;
    QAction* N1;
    QAction* N2;
    QMenu* suiPopupMenu2;
    QLabel* m_panel0;
    QLabel* m_panel1;

    QString m_keyword;      // the search in force; empty: all notes
    qint64 m_currentId = 0;
    int m_currentRow = -1;
    bool m_newNote = false; // the current row is a new note not written yet
    bool m_typed = false;   // typed in since the last write
    bool m_loading = false;
};
