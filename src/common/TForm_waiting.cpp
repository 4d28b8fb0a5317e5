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

void TForm_waiting::setText(const QString& text) { ui->StaticText1->setText(text); }

QString TForm_waiting::text() const { return ui->StaticText1->text(); }

PleaseWait::PleaseWait(const QString& text)
{
    if (!Form_waiting)
        return;
    if (!text.isEmpty())
        Form_waiting->setText(text);
    Form_waiting->show();
    Form_waiting->raise();
    Form_waiting->repaint();
}

PleaseWait::~PleaseWait()
{
    if (Form_waiting)
        Form_waiting->hide();
}
