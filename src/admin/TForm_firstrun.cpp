/*
 * Asks for a login name and a password typed twice, and has CreateSuperUser store the account. The
 * dialog is accepted once that has worked, so an accepted dialog means createdName() has been set.
 */
#include "admin/TForm_firstrun.h"
#include "ui_TForm_firstrun.h"

#include "common/FormUi.h"

#include "admin/Login.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"

TForm_firstrun::TForm_firstrun(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_firstrun)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->BitBtnOK, &QPushButton::clicked, this, &TForm_firstrun::BitBtnOKClick);
    connect(ui->BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves on from field to field and then to 确定, where the next Enter creates the account.
    connect(ui->EditName, &QLineEdit::returnPressed, ui->EditPassword, qOverload<>(&QWidget::setFocus));
    // setFocus also has an overload taking a focus reason; qOverload<> picks the one without
    // arguments.
    connect(ui->EditPassword, &QLineEdit::returnPressed, ui->EditPassword2, qOverload<>(&QWidget::setFocus));
    connect(ui->EditPassword2, &QLineEdit::returnPressed, ui->BitBtnOK, qOverload<>(&QWidget::setFocus));
}

TForm_firstrun::~TForm_firstrun()
{
    delete ui;
}

void TForm_firstrun::BitBtnOKClick()
{
    if (ui->EditPassword->text() != ui->EditPassword2->text()) {
        Msg::info(tr("两次输入的密码不一致！"));
        ui->EditPassword->clear();
        ui->EditPassword2->clear();
        ui->EditPassword->setFocus();
        return;
    }
    // When creating fails, guarded returns false: the dialog stays open with its fields as typed,
    // for another try.
    if (guarded([this] { m_created = CreateSuperUser(MainDb(), ui->EditName->text(), ui->EditPassword->text()); }))
        accept();
}
