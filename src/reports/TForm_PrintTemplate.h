#pragma once
// "邮单模板": the library of waybill templates. It lists table 快递单, imports a template file made
// elsewhere into the report folder, starts a new one from the blank waybill, opens one in the
// designer, renames (in the two boxes below the list) and removes templates.

#include "common/ChildWindowWidget.h"

#include <QWidget>

class QStandardItemModel;

namespace Ui {
class TForm_PrintTemplate;
}

class TForm_PrintTemplate : public QWidget, public FinishingWindow {
    Q_OBJECT

public:
    explicit TForm_PrintTemplate(QWidget* parent = nullptr);
    ~TForm_PrintTemplate() override;

    // Reads the list anew (done when the window is shown).
    void FormShow();
    void suiButton1Click(); // 导入[&I]
    void ButtonNewClick(); // 新建[&N]
    void suiButton2Click(); // 编辑[&E]
    void suiButton3Click(); // 删除[&D]
    // Saves what was typed into the title and file boxes to the current row; true when nothing is
    // left unsaved.
    bool PostEdits();
    // The title and file typed last.
    bool finishWork() override;

    int currentRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void appendRow(qint64 no, const QString& title, const QString& file);
    void showRow(int row);
    // The title from the input box; empty when cancelled or refused.
    QString askTitle();

    Ui::TForm_PrintTemplate* ui;
    QStandardItemModel* m_model = nullptr;
    int m_shownRow = -1;
};
