#pragma once
// The member-level directory "会员等级": the levels with their discount rule and factor. The factor
// edit follows the rule: writable only for "折扣", 1 for the others.

#include "common/RecordModeWidget.h"

#include <QWidget>

class QStandardItemModel;

namespace Ui {
class TForm_HYDJ;
}

class TForm_HYDJ : public QWidget {
    Q_OBJECT

public:
    explicit TForm_HYDJ(QWidget* parent = nullptr);
    ~TForm_HYDJ() override;

    // Reads the table again.
    void FormShow();
    RecordMode* mode() const { return m_mode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload(qint64 selectId, int fallbackRow = 0);
    qint64 currentId() const;
    void showCurrent();
    void save(RecordMode::Mode mode);
    void deleteCurrent();
    void modeChanged(RecordMode::Mode mode);
    void lockDiscount(bool locked);
    QAbstractButton* saveButton() const;
    // The rule check of the field handlers: a refusal is shown and the factor locked; false then.
    bool ruleAccepted();
    bool discountRule() const;

    void DBEdit1KeyPress();
    void DBComboBox1Change(const QString& text);
    void DBComboBox1Click();
    void DBComboBox1KeyPress();
    void DBComboBox1Exit();
    void DBEdit2Click();
    void DBEdit2KeyPress();

    Ui::TForm_HYDJ* ui;
    QStandardItemModel* m_model;
    RecordMode* m_mode;
    qint64 m_changingId = 0;
    qint64 m_savedId = 0;
    RecordMode::Mode m_savedFrom = RecordMode::Browse;
    // A save stopped by the zero-discount question returns to this mode with the record as typed.
    bool m_filling = false;
};
