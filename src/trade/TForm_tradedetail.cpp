/*
 * Runs a dialog that copies one stored trade into widgets and back. Showing the dialog leads to
 * FormShow, which reads the trade under TradeNo into m_data, fills the look-up lists and then
 * calls showTrade. The update button turns the widgets into a TradeRecord through editedTrade and
 * passes it, along with the record held in m_data, to trade::UpdateTradeDetail; the returned
 * record replaces the held one.
 */
#include "trade/TForm_tradedetail.h"
#include "ui_TForm_tradedetail.h"

#include "admin/AdminDirectories.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"
#include "reports/TForm_report_tradedetail.h"
#include "trade/GoodsLines.h"
#include "trade/PaymentMethods.h"
#include "trade/TradeDialogUi.h"

#include <QHeaderView>
#include <QShowEvent>

using namespace Qt::Literals::StringLiterals;

namespace {

// A list takes the directory's names when it has any; otherwise it keeps the items it has.
void fillList(QComboBox* box, const QStringList& names)
{
    if (names.isEmpty())
        return;
    box->clear();
    box->addItems(names);
}

// Shows the message and moves the focus to the field when Money::parse rejects its text, so a
// caller that gets nothing back can simply stop.
std::optional<Money> moneyOf(QLineEdit* edit, const QString& message)
{
    const auto value = Money::parse(edit->text());
    if (!value) {
        Msg::info(message);
        edit->setFocus();
    }
    return value;
}

} // namespace

TForm_tradedetail::TForm_tradedetail(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_tradedetail), m_lines(new trade::GoodsLineModel(this))
{
    ui->setupUi(this);
    // The customer and the goods are shown here, not changed.
    ui->TabSheet2->setEnabled(false);
    // The grid keeps this one model for the dialog's life; showTrade only replaces its lines.
    ui->DBGrid1->setModel(m_lines);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    SetTradeLineColumns(ui->DBGrid1, {89, 286, 80, 30, 49, 36, 36, 49});

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_tradedetail::suitempBitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_tradedetail::suitempBitBtn3Click);
    connect(ui->suiButton1, &QToolButton::clicked, this, &TForm_tradedetail::suiButton1Click);
    for (QLineEdit* e : {ui->DBEdit4, ui->DBEdit5, ui->DBEdit6})
        AcceptAmount(e);
    // editingFinished also fires when the focus merely leaves the field, which is why
    // recomputeTotalDue first asks whether either amount was really edited.
    connect(ui->DBEdit4, &QLineEdit::editingFinished, this, &TForm_tradedetail::recomputeTotalDue);
    connect(ui->DBEdit5, &QLineEdit::editingFinished, this, &TForm_tradedetail::recomputeTotalDue);
}

TForm_tradedetail::~TForm_tradedetail() { delete ui; }

void TForm_tradedetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadWhenShown(this, event, [this] { return FormShow(); });
}

bool TForm_tradedetail::FormShow()
{
    const std::optional<trade::TradeData> loaded = LoadTradeOrSay(MainDb(), TradeNo);
    if (!loaded)
        return false;
    // Assigned only after a successful load, so a failed one leaves m_data and the widgets as they
    // were.
    m_data = *loaded;
    TitleWithTrade(this, u"交易明细"_s, TradeNo);
    // Has to come before showTrade: clearing a box also drops the text it shows, so filling the
    // lists afterwards would lose the trade's values.
    fillLists();
    showTrade();
    ui->PageControl1->setCurrentIndex(0);
    ui->BitBtn2->setFocus();
    return true;
}

void TForm_tradedetail::fillLists()
{
    Db& db = MainDb();
    fillList(ui->suiDBComboBox2, DirectoryNames(db, ShopDirectory()));
    fillList(ui->suiDBComboBox5, DirectoryNames(db, CustomerClassDirectory()));
    fillList(ui->suiDBComboBox1, DirectoryNames(db, TradeMethodDirectory()));
    fillList(ui->suiDBComboBox3, DirectoryNames(db, trade::PaymentMethodDirectory()));
    fillList(ui->suiDBComboBox4, DirectoryNames(db, trade::ShippingMethodDirectory()));
    fillList(ui->suiDBComboBox6, customers::MemberLevelNames(db));
}

void TForm_tradedetail::showTrade()
{
    const trade::TradeRecord& t = m_data.trade;
    ui->DBText1->setText(t.number);
    ui->suiDBComboBox1->setCurrentText(t.tradeMethod);
    ui->DBText2->setText(t.days);
    ui->suiDBCheckBox1->setChecked(t.warning);
    ui->DBEdit1->setText(t.dealDate);
    ui->DBEdit13->setText(t.request);
    ui->DBEdit14->setText(t.link);
    ui->suiDBComboBox2->setCurrentText(t.shop);
    ui->suiDBComboBox3->setCurrentText(t.paymentMethod);
    ui->DBEdit24->setText(t.paymentDate);
    ui->DBCheckBox1->setChecked(t.paid);
    ui->suiDBComboBox4->setCurrentText(t.shippingMethod);
    ui->DBEdit25->setText(t.shippingDate);
    ui->DBEdit11->setText(t.parcelNumber);
    ui->DBCheckBox2->setChecked(t.shipped);
    ui->suiDBCheckBox2->setChecked(t.goodsArrived);
    // QLineEdit::setText resets the modified flag, so a freshly shown trade keeps its stored total
    // due; recomputeTotalDue does nothing until the operator edits the postage or the goods
    // amount.
    ui->DBEdit4->setText(t.postage.toString());
    ui->DBEdit5->setText(t.goodsTotal.toString());
    ui->DBEdit6->setText(t.amountDue.toString());
    ui->suiDBCheckBox3->setChecked(t.praiseReceived);
    ui->DBEdit7->setText(t.actualPostage.toString());
    ui->DBEdit9->setText(t.received.toString());
    ui->DBEdit8->setText(t.otherCosts.toString());
    ui->suiDBCheckBox4->setChecked(t.praiseGiven);
    ui->DBMemo2->setPlainText(t.contactLog);
    ui->DBMemo1->setPlainText(t.remark);

    // The trade may have no customer; a default one then goes through the same setters.
    const trade::TradeCustomer c = m_data.customer.value_or(trade::TradeCustomer());
    ui->DBEdit17->setText(c.details.netName);
    ui->DBEdit16->setText(c.details.name);
    ui->suiDBComboBox5->setCurrentText(c.details.customerClass);
    ui->DBEdit15->setText(c.details.phone);
    ui->suiDBComboBox6->setCurrentText(c.details.memberLevel);
    ui->DBEdit18->setText(c.details.city);
    ui->DBEdit19->setText(c.details.address);
    ui->DBEdit20->setText(c.details.postCode);
    ui->DBEdit21->setText(c.details.email);
    ui->DBEdit22->setText(c.details.qq);
    ui->suiDBComboBox7->setCurrentText(c.style);
    ui->suiDBComboBox8->setCurrentText(c.buyingPower);
    ui->suiDBComboBox9->setCurrentText(c.priceSensitivity);
    ui->suiDBComboBox10->setCurrentText(c.impression);
    m_lines->setLines(m_data.lines);
}

// The total due follows the goods and the postage when either is changed; a total typed by hand stays
// until one of them changes again.
bool TForm_tradedetail::recomputeTotalDue()
{
    if (!ui->DBEdit4->isModified() && !ui->DBEdit5->isModified())
        return true;
    // Cleared before parsing, so a further editingFinished while the message is up does not report
    // the same text again. Text that stays unreadable is still caught by editedTrade, and
    // correcting it sets the flag anew.
    ui->DBEdit4->setModified(false);
    ui->DBEdit5->setModified(false);
    const auto goods = moneyOf(ui->DBEdit5, u"应收货款应该为数字！"_s);
    if (!goods)
        return false;
    const auto postage = moneyOf(ui->DBEdit4, u"应收邮资应该为数字！"_s);
    if (!postage)
        return false;
    ui->DBEdit6->setText(trade::AmountDue(*goods, *postage).toString());
    return true;
}

std::optional<trade::TradeRecord> TForm_tradedetail::editedTrade()
{
    // Starting from the loaded record sends back unchanged what is shown but not read below, such
    // as the paid and shipped boxes, the actual postage, the received amount and the other costs.
    trade::TradeRecord t = m_data.trade;
    // The three amounts are parsed before any field of t is changed; the first unreadable one ends
    // the method with its message already shown.
    const auto postage = moneyOf(ui->DBEdit4, u"应收邮资应该为数字！"_s);
    if (!postage)
        return std::nullopt;
    const auto goods = moneyOf(ui->DBEdit5, u"应收货款应该为数字！"_s);
    if (!goods)
        return std::nullopt;
    const auto due = moneyOf(ui->DBEdit6, u"合计应收应该为数字！"_s);
    if (!due)
        return std::nullopt;
    t.postage = *postage;
    t.goodsTotal = *goods;
    t.amountDue = *due;
    t.tradeMethod = ui->suiDBComboBox1->currentText();
    t.warning = ui->suiDBCheckBox1->isChecked();
    // The dates and the link lose their outer blanks, while the request, parcel number, contact
    // log and remark are kept exactly as typed.
    t.dealDate = ui->DBEdit1->text().trimmed();
    t.request = ui->DBEdit13->text();
    t.link = ui->DBEdit14->text().trimmed();
    t.shop = ui->suiDBComboBox2->currentText();
    t.paymentMethod = ui->suiDBComboBox3->currentText();
    t.paymentDate = ui->DBEdit24->text().trimmed();
    t.shippingMethod = ui->suiDBComboBox4->currentText();
    t.shippingDate = ui->DBEdit25->text().trimmed();
    t.parcelNumber = ui->DBEdit11->text();
    t.goodsArrived = ui->suiDBCheckBox2->isChecked();
    t.praiseReceived = ui->suiDBCheckBox3->isChecked();
    t.praiseGiven = ui->suiDBCheckBox4->isChecked();
    t.contactLog = ui->DBMemo2->toPlainText();
    t.remark = ui->DBMemo1->toPlainText();
    return t;
}

void TForm_tradedetail::suitempBitBtn3Click()
{
    guarded([this] {
        // Refused before anything else; the edits stay in the dialog.
        RequireRight(CurrentSession(), rights::EditTrade);
        // Covers an amount whose editingFinished has not fired yet; the total must be current
        // before editedTrade reads it from DBEdit6.
        if (!recomputeTotalDue())
            return;
        const std::optional<trade::TradeRecord> after = editedTrade();
        if (!after)
            return;
        // The assignment happens only when the update returns, so an exception leaves the old
        // record in place. Afterwards the next update starts from this result instead of the
        // record first loaded.
        m_data.trade = trade::UpdateTradeDetail(MainDb(), CurrentSession(), m_data.trade, *after);
        showTrade();
        Msg::info(u"更新完毕!"_s);
    });
}

// The report is opened by trade number from the database, so edits not yet written do not appear
// on it.
void TForm_tradedetail::suitempBitBtn1Click() { PrintTradeDetailReport(this, TradeNo); }

// Takes the link from the field, so an edited one can be tried before it is saved.
void TForm_tradedetail::suiButton1Click() { OpenTradeLink(ui->DBEdit14->text()); }

void PrintTradeDetailReport(QWidget* owner, const QString& tradeNo)
{
    guarded([&] {
        // Lives on the stack, so it is destroyed when the lambda ends, also when OpenTrade throws.
        TForm_report_tradedetail report(owner);
        report.OpenTrade(MainDb(), tradeNo);
        if (report.RowCount() > 0)
            report.Preview();
    });
}
