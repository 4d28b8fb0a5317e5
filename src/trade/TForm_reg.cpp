#include "trade/TForm_reg.h"
#include "ui_TForm_reg.h"

#include <QCloseEvent>

TForm_reg* Form_reg = nullptr;

TForm_reg::TForm_reg(QWidget* parent) : QWidget(parent, Qt::Window), ui(new Ui::TForm_reg)
{
    ui->setupUi(this);
}

TForm_reg::~TForm_reg()
{
    if (Form_reg == this)
        Form_reg = nullptr;
    delete ui;
}

void TForm_reg::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run; closing it only hides it.
    event->ignore();
    hide();
}
