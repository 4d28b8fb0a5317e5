/*
 * Loads the tips, picks a starting one from their number and the current time, and pages through
 * them in a circle. The check box reads and writes the start-up setting in the main database,
 * while the tips come from the reference database.
 */
#include "admin/TForm_study.h"
#include "ui_TForm_study.h"

#include "common/FormUi.h"

#include "admin/Tips.h"
#include "common/Clock.h"
#include "common/Guard.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

TForm_study::TForm_study(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_study)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_study::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);
    // Only the operator's click writes; setting the box from the settings row does not.
    connect(ui->suiCheckBox1, &QCheckBox::clicked, this, &TForm_study::suiCheckBox1Click);
    FormShow();
}

TForm_study::~TForm_study() { delete ui; }

void TForm_study::FormShow()
{
    guarded([&] {
        m_tips = TipTexts(RefDb());
        m_current = FirstTipIndex(static_cast<int>(m_tips.size()), Now());
        ui->suiCheckBox1->setChecked(ShowTipsAtStart(MainDb()));
    });
    // Outside the guarded block, so the memo is filled even when a read failed.
    showTip();
}

void TForm_study::suiButton1Click()
{
    if (m_tips.isEmpty())
        return;
    // With 5 tips, index 4 leads to 5 % 5 = 0. The empty check above also prevents a division by
    // zero.
    m_current = (m_current + 1) % static_cast<int>(m_tips.size());
    showTip();
}

void TForm_study::suiCheckBox1Click()
{
    guarded([&] { SetShowTipsAtStart(MainDb(), ui->suiCheckBox1->isChecked()); });
}

// value() gives an empty text for an index outside the list, so no tips means an empty memo.
void TForm_study::showTip() { ui->DBMemo1->setPlainText(m_tips.value(m_current)); }
