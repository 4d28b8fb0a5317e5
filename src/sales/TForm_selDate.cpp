#include "sales/TForm_selDate.h"
#include "ui_TForm_selDate.h"

#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "data/DateText.h"

#include <QPushButton>

TForm_selDate::TForm_selDate(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_selDate)
{
    ui->setupUi(this);
    ui->DateTimePicker1->setDate(Today());
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_selDate::BitBtn1Click);
}

TForm_selDate::~TForm_selDate() { delete ui; }

void TForm_selDate::BitBtn1Click()
{
    DateText = ::DateText(ui->DateTimePicker1->date()).trimmed();
    accept();
}

QString PickLedgerDate(QWidget* owner)
{
    TForm_selDate picker(owner);
    ExecDialog(picker);
    return picker.DateText;
}
