#include "common/TForm_waiting.h"
#include "ui_TForm_waiting.h"

TForm_waiting* Form_waiting = nullptr;

TForm_waiting::TForm_waiting(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TForm_waiting)
{
    ui->setupUi(this);
}

TForm_waiting::~TForm_waiting()
{
    if (Form_waiting == this)
        Form_waiting = nullptr;
    delete ui;
}
