#pragma once
// "自定义模板": the mail templates of the five categories. A template is named once, at creation;
// its subject and body are edited between "修改[&M]" and "保存[&S]", with the placeholder buttons
// writing into the body. Creating, saving and deleting each write at once.

#include "customers/MailHistory.h"

#include <QWidget>
#include <memory>

class QRadioButton;
class QStandardItemModel;

namespace Ui {
class TForm_DefineModel;
}

class TForm_DefineModel : public QWidget {
    Q_OBJECT

public:
    explicit TForm_DefineModel(QWidget* parent = nullptr);
    ~TForm_DefineModel() override;

    void FormShow();
    void suitempBit_addClick();
    void suitempBit_StartClick();
    void suitempBit_delClick();
    void SpeedButton37Click();
    void forumClick();

    QString CurrentCategory;
    bool editing() const { return m_editing; }

private:
    void chooseCategory(const QString& category);
    void reload(qint64 selectId = 0);
    void showCurrent();
    void setEditing(bool editing);
    void insertPlaceholder(const QString& name);
    qint64 currentId() const;

    std::unique_ptr<Ui::TForm_DefineModel> ui;
    QStandardItemModel* m_model;
    QList<QRadioButton*> m_radios;
    QList<customers::MailTemplateRow> m_rows;
    bool m_editing = false;
};
