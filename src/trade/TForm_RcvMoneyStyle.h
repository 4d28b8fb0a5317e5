#pragma once
// The directory of payment methods "收款方式": each method's name and whether it is also an account of
// the bank ledger ("银行帐户"). Offered by the payment dialog and the bank ledger.

#include "common/IdRowTableUi.h"
#include "common/RecordModeWidget.h"

#include <QWidget>

namespace Ui {
class TForm_RcvMoneyStyle;
}

class TForm_RcvMoneyStyle : public QWidget {
    Q_OBJECT

public:
    explicit TForm_RcvMoneyStyle(QWidget* parent = nullptr);
    ~TForm_RcvMoneyStyle() override;

    // Reads the table again.
    void FormShow();
    RecordMode* mode() const { return m_mode; }

private:
    void reload(qint64 selectId, int fallbackRow = 0);
    void showCurrent();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void modeChanged(RecordMode::Mode mode);
    void DBEdit1KeyPress();

    Ui::TForm_RcvMoneyStyle* ui;
    IdRowTable m_table;
    RecordMode* m_mode;
    qint64 m_savedId = 0;
};
