/*
 * Asks the operator to type the upgrade word and leaves the answer in two public fields, which the
 * caller reads after the dialog has closed. The word is worked out once, at construction, and
 * shown in the label, so typing it serves as a deliberate confirmation.
 */
#include "import/TForm_detect_old.h"
#include "ui_TForm_detect_old.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "import/OldVersionMigration.h"

#include <QStyle>

using namespace Qt::Literals::StringLiterals;

TForm_detect_old::TForm_detect_old(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_detect_old), m_word(import::UpgradeAccessWord(AppDir + u"/config.ini"_s))
{
    ui->setupUi(this);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    ui->Label2->setText(u"升级密码："_s + m_word + u"；需要特别注意的是，重复升级将导致数据重复。"_s);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    ui->suiEdit1->setFocus();
}

TForm_detect_old::~TForm_detect_old() { delete ui; }

void TForm_detect_old::BitBtn1Click()
{
    // Compared exactly, as typed: no trimming, letter case counts.
    if (ui->suiEdit1->text() != m_word) {
        // A wrong word leaves the dialog open, with the cursor back in the box for another try.
        ui->suiEdit1->setFocus();
        Msg::info(u"升级密码错误，请重新输入！"_s);
        return;
    }
    UpgradeConfirmed = 1;
    accept();
}

void TForm_detect_old::BitBtn2Click()
{
    // The tick is read only here; closing with Esc goes straight to reject() and leaves
    // DontAskAgain false.
    DontAskAgain = ui->suiCheckBox1->isChecked();
    UpgradeConfirmed = 0;
    reject();
}
