#pragma once
// "商品HTML描述模板": the shop's description templates. The template box opens a template by its
// title (or offers creation and import), the placeholder buttons put the item placeholders into the
// design view, and save and delete act on the current template's file.

#include <QWidget>
#include <optional>

namespace Ui {
class TForm_HTML_template;
}
class HtmlEditorWidget;
class QLabel;

class TForm_HTML_template : public QWidget {
    Q_OBJECT

public:
    explicit TForm_HTML_template(QWidget* parent = nullptr);
    ~TForm_HTML_template() override;

    void FormShow();
    void suiComboBox1Change(const QString& text);
    void suiComboBox1Exit();
    void SpeedButton26Click();
    void SpeedButton25Click();
    void SpeedButton28Click();
    void InsertMacro(const QString& path);

    // The template the views are bound to, and the title the box shows again when it loses focus.
    QString CurrentTemplate;
    QString RestoreTitle;

    HtmlEditorWidget* surface() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTemplateBox();
    void setBoxText(const QString& text);
    void showChosen(bool chosen);
    bool NewTemplate();
    bool ImportTemplate();
    std::optional<QString> askTitle();
    QString boundFile() const;

    Ui::TForm_HTML_template* ui;
    QLabel* m_panel0;
    QLabel* m_panel1;
};
