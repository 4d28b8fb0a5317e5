/*
 * Collects a link's name and address and hands them back in two public strings, filled just before
 * accept(), so a caller reads them once the dialog has been accepted. Calling editLink() first
 * puts an existing link through the same checks.
 */
#include "admin/TForm_addURL.h"
#include "ui_TForm_addURL.h"

#include "common/FormUi.h"

#include "common/Msg.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TForm_addURL::TForm_addURL(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_addURL)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, [this] { ui->Edit2->setFocus(); });
    connect(ui->Edit2, &QLineEdit::returnPressed, this, &TForm_addURL::BitBtn2Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_addURL::BitBtn2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TForm_addURL::~TForm_addURL() { delete ui; }

void TForm_addURL::BitBtn2Click()
{
    if (ui->Edit1->text().isEmpty()) {
        Msg::info(u"链接名称不能为空！"_s);
        ui->Edit1->setFocus();
        return;
    }
    if (ui->Edit2->text().isEmpty()) {
        Msg::info(u"链接不能为空！"_s);
        ui->Edit2->setFocus();
        return;
    }
    LinkName = ui->Edit1->text();
    LinkAddress = ui->Edit2->text();
    accept();
}

// Fills the fields only: LinkName and LinkAddress stay as they were until BitBtn2Click accepts, so
// a cancelled change hands nothing back.
void TForm_addURL::editLink(const QString& name, const QString& address)
{
    setWindowTitle(u"修改链接"_s);
    ui->Edit1->setText(name);
    ui->Edit2->setText(address);
}
