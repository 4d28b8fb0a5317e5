#pragma once
// "手机短信模板": the text-message templates, each a category and a short text with placeholders. The
// grid and the category box hold still while a row is edited; the placeholder buttons write into the
// text only then. Each save and deletion reaches the table at once.

#include "common/RecordModeWidget.h"

#include <QWidget>

class QStandardItemModel;

namespace Ui {
class TForm_smTemplate;
}

class TForm_smTemplate : public QWidget {
    Q_OBJECT

public:
    explicit TForm_smTemplate(QWidget* parent = nullptr);
    ~TForm_smTemplate() override;

    void FormShow();
    RecordMode* mode() const { return m_mode; }

private:
    void reload(qint64 selectId);
    qint64 currentId() const;
    void showCurrent();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void insertPlaceholder(const QString& name);

    Ui::TForm_smTemplate* ui;
    QStandardItemModel* m_model;
    RecordMode* m_mode;
};
