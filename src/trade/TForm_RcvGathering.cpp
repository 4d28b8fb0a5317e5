/*
 * Shows one trade's payment data for editing and writes it back, either as a recorded payment or
 * as a notice by mail. The public members are the hub: loadTrade fills them from the database,
 * FormShow copies them into the widgets, and takeMembers brings them up to date after a write.
 * Both writing buttons go through collect, which turns the widgets into one trade::Payment.
 * loadTrade has to run before the dialog is shown, because FormShow displays whatever the members
 * hold.
 */
#include "trade/TForm_RcvGathering.h"
#include "ui_TForm_RcvGathering.h"

#include "common/Clock.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "trade/PaymentMethods.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeDialogUi.h"

#include <QLineEdit>
#include <QShowEvent>

using namespace Qt::Literals::StringLiterals;

TForm_RcvGathering::TForm_RcvGathering(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_RcvGathering)
{
    ui->setupUi(this);
    SetUpNoticeDialog(this, ui->BitBtn3);
    for (QLineEdit* e : {ui->suiNumberEdit1, ui->suiNumberEdit2, ui->suiNumberEdit3, ui->suiNumberEdit4})
        AcceptAmount(e);

    // The handler queries the database, and an exception must not escape from a slot into Qt's
    // event loop, hence guarded. Refilling the box in FormShow can fire this signal too.
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { suiComboBox1Change(); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_RcvGathering::suitempBitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_RcvGathering::suitempBitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_RcvGathering::suitempBitBtn3Click);

    // Enter walks the fields in the order the operator fills them; only on a button does it press it.
    InstallEnterWalk(this, {{ui->suiNumberEdit1, ui->suiNumberEdit2},
                            {ui->suiNumberEdit2, ui->suiNumberEdit3},
                            {ui->suiNumberEdit3, ui->suiNumberEdit4},
                            {ui->suiNumberEdit4, ui->suiComboBox1},
                            {ui->suiComboBox1, ui->BitBtn1},
                            {ui->DateTimePicker1, ui->BitBtn1},
                            {ui->suiCheckBox1, ui->BitBtn1},
                            {ui->suiCheckBox2, ui->BitBtn1}});
}

TForm_RcvGathering::~TForm_RcvGathering() { delete ui; }

bool TForm_RcvGathering::loadTrade(const QString& tradeNo)
{
    const auto v = trade::ReadTradeToPayOrShip(MainDb(), tradeNo);
    // With no such trade the members keep their previous values, so the caller has to test the
    // result before showing the dialog.
    if (!v)
        return false;
    TradeNo = v->tradeNo;
    CustomerNetName = v->customerNetName;
    GoodsTotal = v->goodsTotal;
    PostageDue = v->postageDue;
    AmountDue = v->amountDue;
    AmountReceived = v->amountReceived;
    PaymentDate = v->paymentDate;
    Remarks = v->remarks;
    PaymentMethod = v->paymentMethod;
    return true;
}

void TForm_RcvGathering::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Running FormShow then would overwrite what the operator has typed.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TForm_RcvGathering::FormShow()
{
    TitleWithTrade(this, u"收到货款"_s, TradeNo);
    const QList<trade::PaymentMethod> methods = trade::PaymentMethodRows(MainDb());
    // An empty directory leaves the entries the box already has. The refill comes before
    // setCurrentText below, since a box that is not editable can only select a text it contains.
    if (!methods.isEmpty()) {
        ui->suiComboBox1->clear();
        for (const trade::PaymentMethod& m : methods)
            ui->suiComboBox1->addItem(m.name);
    }
    ui->DateTimePicker1->setDate(Today());
    ui->suiNumberEdit1->setText(GoodsTotal.toString());
    ui->suiNumberEdit2->setText(PostageDue.toString());
    ui->suiNumberEdit3->setText(AmountDue.toString());
    ui->suiNumberEdit4->setText(AmountReceived.toString());
    ui->suiComboBox1->setCurrentText(PaymentMethod);
    ui->suiMemo1->setPlainText(Remarks);
    // Called directly because setCurrentText sends no signal when the text stays the same, for
    // instance when PaymentMethod is already the current entry.
    suiComboBox1Change();
    ui->suiNumberEdit4->setFocus();
}

void TForm_RcvGathering::suiComboBox1Change()
{
    // A bank account's payment goes into the bank ledger by default; the operator may still untick it.
    ui->suiCheckBox1->setChecked(money::IsBankAccount(MainDb(), ui->suiComboBox1->currentText()));
}

std::optional<trade::Payment> TForm_RcvGathering::collect()
{
    trade::Payment p;
    p.tradeNo = TradeNo;
    // The amounts are written through pointers into p; if one cannot be read, p is dropped, so
    // callers never get a half-filled payment.
    if (!ReadAmounts({{ui->suiNumberEdit1, u"货款合计"_s, &p.goodsTotal},
                      {ui->suiNumberEdit2, u"应收邮资"_s, &p.postageDue},
                      {ui->suiNumberEdit3, u"合计应收"_s, &p.amountDue},
                      {ui->suiNumberEdit4, u"实收"_s, &p.amountReceived}}))
        return std::nullopt;
    p.paymentMethod = ui->suiComboBox1->currentText();
    p.paymentDate = ui->DateTimePicker1->date();
    p.remarks = ui->suiMemo1->toPlainText();
    p.toBank = ui->suiCheckBox1->isChecked();
    p.toCashBook = ui->suiCheckBox2->isChecked();
    return p;
}

// Runs after the write, so a failed write leaves the members as they were. Method, date and
// remarks are read from the widgets again, which must therefore still hold what collect saw.
void TForm_RcvGathering::takeMembers(const trade::Payment& payment)
{
    PaymentDate = DateText(ui->DateTimePicker1->date());
    GoodsTotal = payment.goodsTotal;
    PostageDue = payment.postageDue;
    AmountDue = payment.amountDue;
    AmountReceived = payment.amountReceived;
    PaymentMethod = ui->suiComboBox1->currentText();
    Remarks = ui->suiMemo1->toPlainText();
}

void TForm_RcvGathering::suitempBitBtn1Click()
{
    guarded([this] {
        const std::optional<trade::Payment> payment = collect();
        if (!payment)
            return;
        // The text as typed: an unpaid trade opens with "0"; "0.00" was typed on purpose.
        if (ui->suiNumberEdit4->text() == u"0"_s && !Msg::askYesNo(u"实收款为“0”，继续吗？"_s)) {
            Msg::info(u"操作被取消"_s);
            ui->suiNumberEdit4->setFocus();
            return;
        }
        // Compares the parsed amounts, whereas the test above looks at the text. With 50 due and
        // "0" received, the operator has to agree to both questions; with 50 due and 50 received,
        // to neither.
        if (payment->amountDue != payment->amountReceived && !Msg::askYesNo(u"应收款和实收款不符，继续吗？"_s)) {
            Msg::info(u"操作被取消"_s);
            ui->suiNumberEdit3->setFocus();
            return;
        }
        // Should this throw, guarded skips the rest: the flags stay unchanged and the dialog stays
        // open for another try.
        trade::RecordPayment(MainDb(), CurrentSession(), *payment);
        takeMembers(*payment);
        TradeChanged = true;
        Accepted = 1;
        accept();
    });
}

void TForm_RcvGathering::suitempBitBtn2Click()
{
    // TradeChanged is left alone: a notice recorded earlier in this session has already written
    // the trade, and cancelling does not take that back.
    Accepted = 0;
    reject();
}

void TForm_RcvGathering::suitempBitBtn3Click()
{
    guarded([this] {
        const std::optional<trade::Payment> payment = collect();
        if (!payment)
            return;
        const trade::NoticeMail mail = trade::RecordPaymentNotice(MainDb(), CurrentSession(), *payment);
        takeMembers(*payment);
        // Set before the composer opens, so the opener learns of the write even if the mail step
        // fails. Accepted stays untouched and the dialog stays open, so the payment can still be
        // confirmed afterwards.
        TradeChanged = true;
        OpenNoticeMail(this, mail);
    });
}
