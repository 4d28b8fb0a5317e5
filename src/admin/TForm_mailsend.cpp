/*
 * Asks for a postage amount and shows which stamps make it up. The button and Enter in the field
 * both go through ask(), which parses the amount to cents, looks up a combination and shows it in
 * the labels. They differ in the split passed to FindStamps and in whether Label4 may appear.
 */
#include "admin/TForm_mailsend.h"
#include "ui_TForm_mailsend.h"

#include "common/FormUi.h"

#include "admin/Stamps.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

using namespace Qt::Literals::StringLiterals;

TForm_mailsend::TForm_mailsend(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_mailsend)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    ui->Label2->hide();
    ui->Label3->hide();
    ui->Label4->hide();
    ui->StatusBar1->showMessage(u" 组合按程序自带的面值表计算，张数最少"_s);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_mailsend::suiButton1Click);
    connect(ui->NumberEdit1, &QLineEdit::returnPressed, this, &TForm_mailsend::NumberEdit1ReturnPressed);
}

TForm_mailsend::~TForm_mailsend() { delete ui; }

void TForm_mailsend::suiButton1Click() { ask(true); }

void TForm_mailsend::NumberEdit1ReturnPressed() { ask(false); }

void TForm_mailsend::ask(bool byButton)
{
    // Text that does not parse ends here without a message.
    const auto cents = stamps::ParseCents(ui->NumberEdit1->text());
    if (!cents)
        return;
    if (*cents < 0) {
        Msg::info(u"面值不能小于0"_s);
        ui->NumberEdit1->setFocus();
        return;
    }
    guarded([&] {
        const auto answer =
            stamps::FindStamps(RefDb(), *cents, byButton ? stamps::Split::Blocks26 : stamps::Split::Blocks16);
        if (!answer) {
            // An answer left from an earlier amount would be read as this one's.
            ui->Label3->clear();
            ui->Label2->hide();
            ui->Label3->hide();
            ui->Label4->hide();
            Msg::info(u"邮票面值表里没有这个金额的组合。"_s);
            return;
        }
        ui->Label3->setText(answer->text);
        ui->Label2->show();
        ui->Label3->show();
        if (answer->blocks && byButton)
            ui->Label4->show();
    });
    // Reached with or without an answer, since the return inside the lambda leaves only the
    // lambda: the next amount can be typed at once.
    ui->NumberEdit1->setFocus();
}
