/*
 * Records the shipping of one trade, or sends a notice of it, and separately prints a stock-out
 * bill. As loadTrade fills the public members and FormShow puts them on screen, the load has to
 * come before the show. Both writing buttons take their data from collect as one trade::Shipping;
 * confirming closes the dialog, while the notice leaves it open. PrintStockOutBill uses none of
 * the dialog's state and needs only a trade number.
 */
#include "trade/TForm_SndGoods.h"
#include "ui_TForm_SndGoods.h"

#include "common/Clock.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/Money.h"
#include "reports/ReportRows.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TemplateSources.h"
#include "trade/PaymentMethods.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeDialogUi.h"

#include <QLineEdit>
#include <QShowEvent>

using namespace Qt::Literals::StringLiterals;

TForm_SndGoods::TForm_SndGoods(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_SndGoods)
{
    ui->setupUi(this);
    SetUpNoticeDialog(this, ui->BitBtn3);
    AcceptAmount(ui->suiNumberEdit1);
    AcceptAmount(ui->suiNumberEdit2);

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_SndGoods::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_SndGoods::suitempBitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_SndGoods::suitempBitBtn3Click);

    // Enter walks the fields in the order the operator fills them; only on a button does it press it.
    InstallEnterWalk(this, {{ui->suiNumberEdit1, ui->suiNumberEdit2},
                            {ui->suiNumberEdit2, ui->suiEdit1},
                            {ui->suiEdit1, ui->suiComboBox1},
                            {ui->suiComboBox1, ui->BitBtn1},
                            {ui->DateTimePicker1, ui->BitBtn1},
                            {ui->suiCheckBox2, ui->BitBtn1}});
}

TForm_SndGoods::~TForm_SndGoods() { delete ui; }

bool TForm_SndGoods::loadTrade(const QString& tradeNo)
{
    const auto v = trade::ReadTradeToPayOrShip(MainDb(), tradeNo);
    // Leaves before the first assignment, so an unknown trade does not mix old and new values in
    // the members.
    if (!v)
        return false;
    TradeNo = v->tradeNo;
    CustomerNetName = v->customerNetName;
    PostagePaid = v->postagePaid;
    OtherCosts = v->otherCosts;
    ShipDate = v->shipDate;
    Remarks = v->remarks;
    ShippingMethod = v->shippingMethod;
    ParcelNo = v->parcelNo;
    return true;
}

void TForm_SndGoods::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show made by the program fills the fields; one sent by the window system, such as a
    // restore, would discard typed input.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TForm_SndGoods::FormShow()
{
    TitleWithTrade(this, u"已经发货"_s, TradeNo);
    const QStringList methods = DirectoryNames(MainDb(), trade::ShippingMethodDirectory());
    // The entries already in the box are replaced only when the directory has some, so the
    // operator is not left with an empty choice by an empty directory.
    if (!methods.isEmpty()) {
        ui->suiComboBox1->clear();
        ui->suiComboBox1->addItems(methods);
    }
    ui->DateTimePicker1->setDate(Today());
    ui->suiNumberEdit1->setText(PostagePaid.toString());
    ui->suiNumberEdit2->setText(OtherCosts.toString());
    ui->suiEdit1->setText(ParcelNo);
    ui->suiComboBox1->setCurrentText(ShippingMethod);
    ui->suiMemo1->setPlainText(Remarks);
    ui->suiNumberEdit1->setFocus();
}

std::optional<trade::Shipping> TForm_SndGoods::collect()
{
    trade::Shipping s;
    s.tradeNo = TradeNo;
    // Only the two amounts can make collect fail; parcel number, method and remarks are passed on
    // as they stand, even when blank.
    if (!ReadAmounts({{ui->suiNumberEdit1, u"实际邮资"_s, &s.postagePaid},
                      {ui->suiNumberEdit2, u"其他费用"_s, &s.otherCosts}}))
        return std::nullopt;
    s.shipDate = ui->DateTimePicker1->date();
    s.remarks = ui->suiMemo1->toPlainText();
    s.shippingMethod = ui->suiComboBox1->currentText();
    s.parcelNo = ui->suiEdit1->text();
    s.toCashBook = ui->suiCheckBox2->isChecked();
    return s;
}

void TForm_SndGoods::takeMembers(const trade::Shipping& shipping)
{
    PostagePaid = shipping.postagePaid;
    OtherCosts = shipping.otherCosts;
    ShipDate = DateText(ui->DateTimePicker1->date());
    Remarks = ui->suiMemo1->toPlainText();
    ShippingMethod = ui->suiComboBox1->currentText();
    ParcelNo = ui->suiEdit1->text();
}

void TForm_SndGoods::BitBtn1Click()
{
    guarded([this] {
        const std::optional<trade::Shipping> shipping = collect();
        if (!shipping)
            return;
        takeMembers(*shipping);
        for (QLineEdit* edit : {ui->suiNumberEdit1, ui->suiNumberEdit2})
            if (edit->text().trimmed().isEmpty())
                edit->setText(u"0"_s);
        // A "no" ends here, before the database is written, and leaves the dialog open.
        if (!Msg::askYesNo(u"“已经发货”将做出库操作，计算利润相关的关键数据，确定继续吗？"_s))
            return;
        // Books the goods out as well as storing the shipping data, so it must stay behind the
        // question. If it throws, Accepted and TradeChanged are not set and the dialog does not
        // close.
        const trade::StockOutResult result = trade::RecordShipping(MainDb(), CurrentSession(), *shipping);
        TradeChanged = true;
        // Shipping can be recorded without goods being issued: Accepted is then 1 while
        // StockIssued is false, and the message below is not shown.
        StockIssued = result.issued;
        Accepted = 1;
        if (result.issued)
            Msg::info(trade::StockIssuedText);
        accept();
    });
}

void TForm_SndGoods::suitempBitBtn2Click()
{
    // TradeChanged keeps its value, so a notice sent before the cancel still makes the opener
    // reload.
    Accepted = 0;
    reject();
}

void TForm_SndGoods::suitempBitBtn3Click()
{
    guarded([this] {
        const std::optional<trade::Shipping> shipping = collect();
        if (!shipping)
            return;
        const trade::NoticeMail mail = trade::RecordShippingNotice(MainDb(), CurrentSession(), *shipping);
        // Follows the write, so the members take the new values only once the notice is recorded.
        takeMembers(*shipping);
        TradeChanged = true;
        OpenNoticeMail(this, mail);
    });
}

void PrintStockOutBill(QWidget* owner, const QString& tradeNo)
{
    guarded([&] {
        // A source of one column and one row, which carries the trade number to GoodsLinesOf as
        // the selection to print.
        report::DataSource trade(QStringList{u"交易编号"_s});
        trade.addRow(QVariantList{tradeNo});
        TemplateDocument bill;
        bill.templateFile = u"billout1.frf"_s;
        bill.rows = reports::GoodsLinesOf(MainDb(), trade);
        // The total of the lines printed, not the trade's stored 货款合计.
        Money sum;
        // Adds up the column row by row: lines of 30.00 and 12.50 give 42.50. Without lines the
        // sum keeps its initial value.
        for (qsizetype r = 0; r < bill.rows->rowCount(); ++r)
            sum += bill.rows->value(r, u"合计"_s).value<Money>();
        bill.memos = templates::MemoTexts(bill.templateFile,
                                          {u"单据编号："_s + tradeNo, u"经办人："_s + CurrentSession().operatorName,
                                           u"出库原因：出售"_s, u"日期："_s + DateText(Today()),
                                           u"打印日期："_s + DateTimeText(Now()),
                                           u"合计金额："_s + sum.toString() + u"元"_s});
        // The holder and the bill live only until the end of this block, so Print must be done
        // with both when it returns.
        TForm_PackageBill holder(owner);
        holder.Print(3, bill);
    });
}
