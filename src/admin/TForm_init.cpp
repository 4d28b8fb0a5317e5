/*
 * Edits the owner's details and clears the groups of data ticked by the operator. The constructor
 * loads the details; BitBtn1Click then goes through fixed steps: choose a backup path, ask, back
 * up, initialise. A failure or a refusal at one step ends the run before the next, so nothing is
 * cleared without the backup having been made.
 */
#include "admin/TForm_init.h"
#include "ui_TForm_init.h"

#include "common/FormUi.h"

#include "admin/SystemInit.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QDir>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is the order in which Enter walks through the fields.
QList<QLineEdit*> Fields(Ui::TForm_init* ui)
{
    return {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit8, ui->Edit9};
}

// A box's place in this list is the group number given to InitialiseData, so the order must agree
// with admin's group constants.
QList<QCheckBox*> Boxes(Ui::TForm_init* ui)
{
    return {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4,
            ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8};
}

} // namespace

TForm_init::TForm_init(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_init)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_init::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves on from each owner field to the next (the last one is left to the dialog).
    const QList<QLineEdit*> fields = Fields(ui);
    for (qsizetype i = 0; i + 1 < fields.size(); ++i)
        fields[i]->installEventFilter(this);
    // If reading fails, the dialog still opens, with the fields not filled from the settings.
    guarded([this] {
        const admin::OwnerInfo o = admin::EnsureSettingsRow(MainDb(), CurrentSession());
        ui->Edit1->setText(o.netName);
        ui->Edit2->setText(o.name);
        ui->Edit3->setText(o.mobile);
        ui->Edit4->setText(o.address);
        ui->Edit5->setText(o.postcode);
        ui->Edit6->setText(o.qq);
        ui->Edit7->setText(o.phone);
        ui->Edit8->setText(o.email);
        ui->Edit9->setText(o.homepage);
    });
}

TForm_init::~TForm_init() { delete ui; }

bool TForm_init::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QList<QLineEdit*> fields = Fields(ui);
        const qsizetype i = fields.indexOf(qobject_cast<QLineEdit*>(watched));
        // indexOf gives -1 for a foreign object. With nine fields, index 7 moves on to 8, while 8
        // fails the test and the key goes on to QDialog. Returning true keeps the key from the
        // field and the dialog.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && i >= 0 && i + 1 < fields.size()) {
            fields[i + 1]->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_init::BitBtn1Click()
{
    // Ticking CheckBox1 and CheckBox3 gives {0, 2}.
    QList<int> groups;
    const QList<QCheckBox*> boxes = Boxes(ui);
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i]->isChecked())
            groups << i;
    // Stays empty when no group is ticked: no backup is named or made, but the question is still
    // asked and the owner's details are still passed on. The path is fixed before the question so
    // that the operator confirms the very file written later.
    QString backup;
    if (!groups.isEmpty()
        && !guarded([&backup] { backup = admin::InitBackupPath(MainDb(), AppDir, CurrentSession().now()); }))
        return;

    QString question = tr("初始化将会清除所有数据，确定初始化吗？");
    if (!backup.isEmpty())
        question += tr("\n\n清除之前，数据将先备份到：%1").arg(QDir::toNativeSeparators(backup));
    if (groups.contains(admin::TradeGroup))
        question += tr("\n初始化交易数据时，库存的订货量将清零，月度情况也将清空。");
    if (!Msg::confirmDestructive(question)) {
        Msg::info(tr("初始化被取消！"));
        return;
    }

    const admin::OwnerInfo owner{ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(),
                                 ui->Edit4->text(), ui->Edit5->text(), ui->Edit6->text(),
                                 ui->Edit7->text(), ui->Edit8->text(), ui->Edit9->text()};
    // Has to succeed before InitialiseData runs, as the question promised a backup ahead of the
    // clearing.
    if (!backup.isEmpty() && !guarded([&backup] { admin::MakeInitBackup(MainDb(), backup); }))
        return;
    try {
        admin::InitialiseData(MainDb(), CurrentSession(), owner, groups);
    } catch (const AppError& e) {
        // The text says that no data changed, so InitialiseData must have undone its work before
        // it throws an AppError.
        Msg::info(tr("初始化失败，数据没有任何改变！\n%1").arg(e.message()));
        return;
    }
    Msg::info(tr("初始化完毕！"));
}
