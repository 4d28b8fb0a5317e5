#pragma once
// The item directory "收支项目": the names the cash book offers, each an income or an expense item.

#include "common/IdRowTableUi.h"
#include "common/RecordModeWidget.h"

#include <QWidget>

namespace Ui {
class TForm_IncomingAndExpenses_Item;
}

class TForm_IncomingAndExpenses_Item : public QWidget {
    Q_OBJECT

public:
    explicit TForm_IncomingAndExpenses_Item(QWidget* parent = nullptr);
    ~TForm_IncomingAndExpenses_Item() override;

    // Reads the table again.
    void FormShow();
    RecordMode* mode() const { return m_mode; }

private:
    void reload(qint64 selectId, int fallbackRow = 0);
    void showCurrent();
    void save();
    void deleteCurrent();
    void modeChanged(RecordMode::Mode mode);

    void DBEdit1KeyPress();
    void suiDBComboBox1KeyPress();

    Ui::TForm_IncomingAndExpenses_Item* ui;
    IdRowTable m_table;
    RecordMode* m_mode;
    qint64 m_changingId = 0;
    qint64 m_savedId = 0;
};
