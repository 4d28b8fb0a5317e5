/*
 * Asks who handled the stocktaking, the remark and the date. FormShow fills in the defaults at
 * construction; confirming copies the inputs into the public fields, which the caller reads once
 * the dialog has closed.
 */
#include "stock/TForm_PDInfo.h"
#include "ui_TForm_PDInfo.h"

#include "common/Session.h"
#include "data/DateText.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

TForm_PDInfo::TForm_PDInfo(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_PDInfo)
{
    ui->setupUi(this);
    ui->DateTimePicker1->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_PDInfo::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &TForm_PDInfo::suiButton2Click);
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->suiButton1, [this] { ui->suiButton1->setFocus(); });
    FormShow();
}

TForm_PDInfo::~TForm_PDInfo() { delete ui; }

void TForm_PDInfo::FormShow()
{
    ui->Edit1->setText(CurrentSession().operatorName);
    ui->DateTimePicker1->setDate(CurrentSession().today());
    ui->Edit2->clear();
}

void TForm_PDInfo::suiButton1Click()
{
    HandledBy = ui->Edit1->text().trimmed();
    Remark = ui->Edit2->text().trimmed();
    // Goes out in DateText's form, not the long format on display, so the caller can turn it back
    // with ParseDateText.
    CountDate = DateText(ui->DateTimePicker1->date());
    Confirmed = true;
    accept();
}

void TForm_PDInfo::suiButton2Click()
{
    Confirmed = false;
    reject();
}
