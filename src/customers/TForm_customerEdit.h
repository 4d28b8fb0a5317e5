#pragma once
// "客户信息编辑": one customer, shown, created, changed, deleted or printed. The opener sets NetName
// (empty: a new customer), shows the dialog modally and rereads its list afterwards.

#include "common/RecordModeWidget.h"
#include "customers/CustomerFormWidget.h"

#include <memory>

namespace Ui {
class TForm_customerEdit;
}

class TForm_customerEdit : public CustomerFormDialog {
    Q_OBJECT

public:
    explicit TForm_customerEdit(QWidget* parent = nullptr);
    ~TForm_customerEdit() override;

    QString NetName;
    // Set by a list instead: the customer's 流水号, which finds him whatever his stored 网名 holds (an
    // earlier build kept pasted spaces and invisible characters that a 网名 looked up never has).
    qint64 Serial = 0;

    void suitempBitBtn5Click(); // 打印[&P]

    RecordMode* recordMode() const { return m_mode; }
    qint64 serial() const { return m_serial; }

protected:
    // Opening, after the lists: the customer of NetName, and for an empty NetName a new customer (an
    // operator without 编辑客户信息 is told so and the dialog closes).
    void opened() override;

private:
    void showRow();
    void startAdding();
    void startChanging();
    void saveRecord(RecordMode::Mode mode);
    void deleteRecord();
    void afterModeChange(RecordMode::Mode mode);

    std::unique_ptr<Ui::TForm_customerEdit> ui;
    RecordMode* m_mode;
    qint64 m_serial = 0;
    QString m_savedMessage; // shown once the mode is back to browsing
};
