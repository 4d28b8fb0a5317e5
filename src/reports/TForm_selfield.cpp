/*
 * Turns the ticked check boxes into two bit masks that the opener reads after the dialog closes.
 * The list from ExportFields() ties each box name to its mask and bit.
 */
#include "reports/TForm_selfield.h"
#include "ui_TForm_selfield.h"

#include "reports/ExportFields.h"

#include <QCheckBox>

TForm_selfield::TForm_selfield(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_selfield)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_selfield::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_selfield::BitBtn2Click);
}

TForm_selfield::~TForm_selfield()
{
    delete ui;
}

void TForm_selfield::BitBtn1Click()
{
    // Cleared first because the loop only adds bits; a second OK would otherwise keep columns
    // since unticked.
    FieldMask1 = 0;
    FieldMask2 = 0;
    for (const reports::ExportField& field : reports::ExportFields()) {
        // A field without a box of that name counts as not ticked.
        const auto* box = findChild<QCheckBox*>(field.box);
        if (!box || !box->isChecked())
            continue;
        (field.mask == 1 ? FieldMask1 : FieldMask2) |= field.bit;
    }
    accept();
}

void TForm_selfield::BitBtn2Click()
{
    FieldMask1 = 0;
    FieldMask2 = 0;
    reject();
}
