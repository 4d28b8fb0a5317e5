#pragma once
// The supplier directory "供应商目录": the list of suppliers and the record panel of the current one
// (new, change, delete), with the Enter chain that checks each field on its way.

#include "common/RecordModeWidget.h"

#include <QWidget>

class SqlListModel;

namespace Ui {
class TForm_provide;
}

class TForm_provide : public QWidget {
    Q_OBJECT

public:
    explicit TForm_provide(QWidget* parent = nullptr);
    ~TForm_provide() override;

    void FormShow();
    SqlListModel* listModel() const { return m_model; }
    RecordMode* recordMode() const { return m_mode; }
    qint64 currentId() const;

private:
    void selectRow(int row);
    void showCurrentRow();
    void updateStatus();
    void clearEditors();
    void startAdding();
    void startChanging();
    void saveRecord(RecordMode::Mode mode);
    void deleteRecord();
    void afterModeChange(RecordMode::Mode mode);
    QWidget* editorOf(int field) const;

    Ui::TForm_provide* ui;
    SqlListModel* m_model;
    RecordMode* m_mode = nullptr;
    qint64 m_editId = 0;
    qint64 m_savedId = 0;
    RecordMode::Mode m_savedMode = RecordMode::Browse;
};
