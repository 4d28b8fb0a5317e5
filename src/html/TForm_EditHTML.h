#pragma once
// "HTML编辑器": one goods item's HTML description. It edits the working copy temp.htm, fills a
// description template with the item's data ("应用模板") and stores the result with the item
// ("保存编辑"). Closing with changes that were not saved asks first.

#include <QDialog>

namespace Ui {
class TForm_EditHTML;
}
class HtmlEditorWidget;

class TForm_EditHTML : public QDialog {
    Q_OBJECT

public:
    explicit TForm_EditHTML(QWidget* parent = nullptr);
    ~TForm_EditHTML() override;

    // The item whose description is edited; set before the window is shown.
    QString GoodsCode;

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton22Click();
    void N3Click();
    // True once the description was stored with the item.
    bool saved() const { return m_saved; }
    bool modified() const { return m_modified; }

    HtmlEditorWidget* surface() const;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_EditHTML* ui;
    bool m_shown = false;
    bool m_saved = false;
    bool m_modified = false;
};
