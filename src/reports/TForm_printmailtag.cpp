/*
 * Asks which records to print labels for and leaves the answer in PrintScope, which each button
 * sets before it ends the dialog.
 */
#include "reports/TForm_printmailtag.h"
#include "ui_TForm_printmailtag.h"

TForm_printmailtag::TForm_printmailtag(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_printmailtag)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui->suiButton2, &QPushButton::clicked, this, &TForm_printmailtag::suiButton2Click);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_printmailtag::suiButton1Click);
}

TForm_printmailtag::~TForm_printmailtag()
{
    delete ui;
}

void TForm_printmailtag::showEvent(QShowEvent* event)
{
    // Closing by the title bar runs neither button handler, so a dialog shown again must not keep
    // its last answer.
    PrintScope = 0;
    QDialog::showEvent(event);
}

void TForm_printmailtag::suiButton2Click()
{
    PrintScope = ui->suiRadioButton2->isChecked() ? 2 : 1;
    accept();
}

void TForm_printmailtag::suiButton1Click()
{
    PrintScope = 0;
    reject();
}
