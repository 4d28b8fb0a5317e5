/*
 * Edits the shop's system settings in one form. The constructor loads the stored settings into the
 * fields, and BitBtn1Click reads the fields back into a fresh SystemSettings, checks it and saves
 * it. load() and BitBtn1Click must therefore pair the same field with the same setting.
 * SpeedButton1Click works beside this path: it saves the backup folder alone and leaves the other
 * fields as typed.
 */
#include "admin/TForm_memolist.h"
#include "ui_TForm_memolist.h"

#include "common/FormUi.h"

#include "admin/SystemSettings.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"

using namespace Qt::Literals::StringLiterals;

TForm_memolist::TForm_memolist(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_memolist)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    ui->suiDBEdit1->setMaxLength(admin::MaxBackupPathBytes);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_memolist::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm_memolist::SpeedButton1Click);
    guarded([this] { load(); });
}

TForm_memolist::~TForm_memolist() { delete ui; }

void TForm_memolist::load()
{
    const admin::SystemSettings s = admin::LoadSystemSettings(MainDb());
    ui->suiDBEdit1->setText(s.backupPath);
    ui->suiDBEdit11->setValue(s.warnDays);
    ui->suiDBEdit12->setValue(s.visitFrom);
    ui->suiDBEdit13->setValue(s.visitTo);
    ui->suiDBEdit14->setValue(s.pointsAmount.toDouble());
    // The numbers of the check boxes do not follow the order of the settings: suiDBCheckBox1 holds
    // visitsOn and suiDBCheckBox2 negativeStock. Go by the pairs, not the numbers, when changing
    // one here or in BitBtn1Click.
    ui->suiDBCheckBox2->setChecked(s.negativeStock);
    ui->suiDBCheckBox3->setChecked(s.hideZeroStock);
    ui->suiDBCheckBox4->setChecked(s.stockInBooked);
    ui->suiDBCheckBox5->setChecked(s.printMemberPrice);
    ui->suiDBCheckBox1->setChecked(s.visitsOn);
    ui->suiDBCheckBox7->setChecked(s.expiredCancel);
    ui->suiDBCheckBox8->setChecked(s.pointsOn);
    ui->suiDBEdit2->setText(s.owner.name);
    ui->suiDBEdit3->setText(s.owner.netName);
    ui->suiDBEdit4->setText(s.owner.address);
    ui->suiDBEdit5->setText(s.owner.postcode);
    ui->suiDBEdit6->setText(s.owner.phone);
    ui->suiDBEdit7->setText(s.owner.mobile);
    ui->suiDBEdit8->setText(s.owner.email);
    ui->suiDBEdit9->setText(s.owner.qq);
    ui->suiDBEdit10->setText(s.owner.homepage);
    ui->suiDBMemo1->setPlainText(s.paymentMethods);
    ui->suiDBMemo2->setPlainText(s.tradeNotes);
}

// Maps the column named by a failed check to the field to correct. A column not listed falls to
// the backup path, so a new check on another setting needs a line here or the focus lands on the
// wrong field.
QWidget* TForm_memolist::editOf(const QString& column) const
{
    if (column == u"警告天"_s)
        return ui->suiDBEdit11;
    if (column == u"回访起始天"_s)
        return ui->suiDBEdit12;
    if (column == u"回访截止天"_s)
        return ui->suiDBEdit13;
    if (column == u"购物金额"_s)
        return ui->suiDBEdit14;
    return ui->suiDBEdit1;
}

void TForm_memolist::BitBtn1Click()
{
    // Starts from default values, not from the loaded row: a setting that load() shows but this
    // method does not read would be passed to the save with its default.
    admin::SystemSettings s;
    s.backupPath = ui->suiDBEdit1->text();
    s.warnDays = ui->suiDBEdit11->value();
    s.visitFrom = ui->suiDBEdit12->value();
    s.visitTo = ui->suiDBEdit13->value();
    s.pointsAmount = Money::fromDouble(ui->suiDBEdit14->value());
    s.negativeStock = ui->suiDBCheckBox2->isChecked();
    s.hideZeroStock = ui->suiDBCheckBox3->isChecked();
    s.stockInBooked = ui->suiDBCheckBox4->isChecked();
    s.printMemberPrice = ui->suiDBCheckBox5->isChecked();
    s.visitsOn = ui->suiDBCheckBox1->isChecked();
    s.expiredCancel = ui->suiDBCheckBox7->isChecked();
    s.pointsOn = ui->suiDBCheckBox8->isChecked();
    s.owner.name = ui->suiDBEdit2->text();
    s.owner.netName = ui->suiDBEdit3->text();
    s.owner.address = ui->suiDBEdit4->text();
    s.owner.postcode = ui->suiDBEdit5->text();
    s.owner.phone = ui->suiDBEdit6->text();
    s.owner.mobile = ui->suiDBEdit7->text();
    s.owner.email = ui->suiDBEdit8->text();
    s.owner.qq = ui->suiDBEdit9->text();
    s.owner.homepage = ui->suiDBEdit10->text();
    s.paymentMethods = ui->suiDBMemo1->toPlainText();
    s.tradeNotes = ui->suiDBMemo2->toPlainText();
    // Checked outside guarded() so that the exception's field is at hand to lead the user to it.
    // The page is switched before the focus is set, because the field may be on a hidden page.
    // Nothing is saved when the check fails.
    try {
        admin::CheckSystemSettings(s);
    } catch (const admin::SettingsInvalid& e) {
        Msg::info(e.message());
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        editOf(e.field)->setFocus();
        return;
    }
    if (guarded([&s] { admin::SaveSystemSettings(MainDb(), CurrentSession(), s); }))
        Msg::info(tr("设置成功!"));
}

void TForm_memolist::SpeedButton1Click()
{
    // Only the folder of the name counts: nothing is written to that file.
    const QString chosen = Msg::saveFileName(tr("选择备份路径"), u"MyBAK"_s, {}, MessageGateway::Overwrite::CallerDecides);
    if (chosen.isEmpty())
        return;
    guarded([this, &chosen] {
        const QString folder = admin::BackupFolderOf(chosen);
        admin::SaveBackupFolder(MainDb(), CurrentSession(), folder);
        // Set after the save, so a save that throws leaves the earlier path in the field.
        ui->suiDBEdit1->setText(folder);
    });
}
