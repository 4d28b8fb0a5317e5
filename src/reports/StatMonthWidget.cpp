#include "reports/StatMonthWidget.h"

#include "common/Clock.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "reports/StatHelpers.h"

#include <QSignalBlocker>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

StatMonthWidget::StatMonthWidget(QWidget* parent) : QWidget(parent) {}

void StatMonthWidget::attachMonthField(QSpinBox* field)
{
    CSpinEdit1 = field;
    CSpinEdit1->setRange(1, 12);
    CSpinEdit1->setValue(1);
    CSpinEdit1->setKeyboardTracking(false);
    connect(CSpinEdit1, &QSpinBox::valueChanged, this, [this] { CSpinEdit1Change(); });
}

void StatMonthWidget::ShowCurrentMonth()
{
    const QDate today = Today();
    m_year = today.year();
    m_month = today.month();
    {
        // Set without the change signal, then drawn once: the same in January, when the field
        // already holds 1 and setting it would not signal.
        const QSignalBlocker quiet(CSpinEdit1);
        CSpinEdit1->setValue(m_month);
    }
    CSpinEdit1Change();
    CSpinEdit1->setFocus();
}

void StatMonthWidget::CSpinEdit1Change()
{
    const int month = CSpinEdit1->value();
    if (!stats::MonthAllowed(month, m_month)) {
        Msg::info(stats::InvalidMonthText);
        return;
    }
    guarded([&] { draw(month); });
}
