/*
 * Shows a loop's progress in a dialog that ProgressRun creates, moves and deletes. The bar itself
 * holds the count, and each new value is painted at once, without waiting for the event loop.
 */
#include "common/TForm_Importprocess.h"
#include "ui_TForm_Importprocess.h"

TForm_Importprocess::TForm_Importprocess(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui(new Ui::TForm_Importprocess)
{
    ui->setupUi(this);
}

TForm_Importprocess::~TForm_Importprocess() { delete ui; }

int TForm_Importprocess::value() const { return ui->ProgressBar1->value(); }

int TForm_Importprocess::maximum() const { return ui->ProgressBar1->maximum(); }

void TForm_Importprocess::setRange(int minimum, int maximum) { ui->ProgressBar1->setRange(minimum, maximum); }

void TForm_Importprocess::setValue(int value)
{
    ui->ProgressBar1->setValue(value);
    ui->ProgressBar1->repaint();
}

ProgressRun::ProgressRun(QWidget* owner, int steps) : m_window(new TForm_Importprocess(owner))
{
    m_window->setRange(0, steps);
    m_window->setValue(0);
    m_window->show();
    m_window->repaint();
}

// The pointer turns null when the owner has already deleted the dialog, and deleting null does
// nothing.
ProgressRun::~ProgressRun() { delete m_window.data(); }

void ProgressRun::step()
{
    // QProgressBar ignores a value beyond its range: after 5 of 5 steps, a sixth leaves the bar at
    // 5.
    if (m_window)
        m_window->setValue(m_window->value() + 1);
}

void ProgressRun::finish()
{
    if (m_window)
        m_window->setValue(m_window->maximum());
}

void ProgressRun::restart(int steps)
{
    if (!m_window)
        return;
    // Zero comes first: a new range that ends below the old value would reset the bar to one under
    // its minimum, and steps would count from -1.
    m_window->setValue(0);
    m_window->setRange(0, steps);
}
