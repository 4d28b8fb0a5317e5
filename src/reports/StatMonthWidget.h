#pragma once
// The frame of the statistics windows that show one month of the current year: the month field
// CSpinEdit1 (1 to 12) and the drawing for the chosen month. Today's year and month are taken when
// the window opens; opening draws the current month exactly once (also in January, where the field
// already shows 1). A month after the current one answers "月份无效！" and the window keeps what it
// showed. The field computes when its value is settled (arrows, Enter, leaving it), not on every key.

#include <QWidget>

class QSpinBox;

class StatMonthWidget : public QWidget {
    Q_OBJECT

public:
    QSpinBox* CSpinEdit1 = nullptr;

    // Stores today's year and month, shows the current month's figures and focuses the month field.
    void ShowCurrentMonth();
    int year() const { return m_year; }
    int currentMonth() const { return m_month; }
    // The month field's change handler; the order or value-kind buttons run it too.
    void CSpinEdit1Change();

protected:
    explicit StatMonthWidget(QWidget* parent = nullptr);
    // The month field of the window's form, handed over after its setupUi.
    void attachMonthField(QSpinBox* field);
    virtual void draw(int month) = 0;

private:
    int m_year = 0;
    int m_month = 1;
};
