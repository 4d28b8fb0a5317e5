#pragma once
// The supplier directory "供应商目录": the list of suppliers and the record panel of the current one
// (new, change, delete), with the Enter chain that checks each field on its way.

#include "common/RecordModeWidget.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QLabel;
class SqlListModel;

class TForm_provide : public QWidget {
    Q_OBJECT

public:
    explicit TForm_provide(QWidget* parent = nullptr);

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

    QTableView* DBGrid2;
    QLineEdit* DBEdit1;
    QLineEdit* DBEdit2;
    QLineEdit* DBEdit3;
    QLineEdit* DBEdit4;
    QLineEdit* DBEdit5;
    QLineEdit* DBEdit6;
    QLineEdit* DBEdit7;
    QPlainTextEdit* DBMemo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    SqlListModel* m_model;
    RecordMode* m_mode = nullptr;
    qint64 m_editId = 0;
    qint64 m_savedId = 0;
    RecordMode::Mode m_savedMode = RecordMode::Browse;
};
