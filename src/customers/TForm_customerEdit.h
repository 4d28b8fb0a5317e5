#pragma once
// "客户信息编辑": one customer, shown, created, changed, deleted or printed. The opener sets NetName
// (empty: a new customer), shows the dialog modally and rereads its list afterwards.

#include "common/RecordModeWidget.h"

#include <QDialog>

class CustomerFormWidget;
class QPushButton;

class TForm_customerEdit : public QDialog {
    Q_OBJECT

public:
    explicit TForm_customerEdit(QWidget* parent = nullptr);

    QString NetName;

    // Opening: the customer of NetName, the directory lists, and for an empty NetName a new customer
    // (an operator without 编辑客户信息 is told so and the dialog closes). Runs once, when first shown.
    void FormShow();

    void suitempBitBtn5Click(); // 打印[&P]

    RecordMode* recordMode() const { return m_mode; }
    CustomerFormWidget* form() const { return m_form; }
    qint64 serial() const { return m_serial; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRow();
    void startAdding();
    void startChanging();
    void saveRecord(RecordMode::Mode mode);
    void deleteRecord();
    void afterModeChange(RecordMode::Mode mode);

    CustomerFormWidget* m_form;
    QPushButton* m_print;
    QPushButton* m_new;
    QPushButton* m_modify;
    QPushButton* m_delete;
    QPushButton* m_close;
    RecordMode* m_mode;
    qint64 m_serial = 0;
    QString m_savedMessage; // shown once the mode is back to browsing
    bool m_opened = false;
};
