/*
 * Collects the header, supplier and grid lines of a stock-in bill and hands them over as one
 * StockInBill. The base class supplies the line access, the header check and the step after a
 * save, and it works on the widgets passed to attach(). A save runs in order: header check, line
 * check with questions about unknown goods, then the ledger. A failure is thrown up to guarded(),
 * so the success message and afterSave() are reached only when the ledger call returned.
 */
#include "stock/TForm_StockIN.h"
#include "ui_TForm_StockIN.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "stock/PurchaseOrdersUi.h"
#include "stock/StockLedger.h"
#include "stock/Suppliers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

TForm_StockIN::TForm_StockIN(QWidget* parent) : StockBillWidget(Kind::StockIn, parent), ui(new Ui::TForm_StockIN)
{
    ui->setupUi(this);
    attach({ui->StringGrid1, ui->suiEdit1, ui->BitBtn4, ui->Edit1, ui->Edit2, ui->suiEdit2, ui->ComboBox1});
    ui->ComboBox1->addItems({u"进货"_s, u"获赠"_s, u"其它"_s});

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_StockIN::suitempBitBtn1Click);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_StockIN::suiButton1Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] { clearLines(); });
    connect(ui->suiCheckBox1, &QCheckBox::clicked, this, &TForm_StockIN::suiCheckBox1Click);
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::returnPressed, ui->ComboBox2, [this] { ui->ComboBox2->setFocus(); });
    connect(ui->ComboBox2->lineEdit(), &QLineEdit::returnPressed, ui->StringGrid1, [this] { ui->StringGrid1->setFocus(); });

    guarded([this] { FormShow(); });
}

TForm_StockIN::~TForm_StockIN() { delete ui; }

void TForm_StockIN::FormShow()
{
    const QStringList suppliers = SupplierNames(MainDb());
    // With no suppliers on record the box is left as it is. Otherwise the text is blanked after
    // filling, since adding items to an empty box can select the first one.
    if (!suppliers.isEmpty()) {
        ui->ComboBox2->clear();
        ui->ComboBox2->addItems(suppliers);
        ui->ComboBox2->setEditText(QString());
    }
    showHeader();
    ui->ComboBox1->setEditText(u"进货"_s);
    // setChecked() does not emit clicked, so showing the stored choice does not write it back.
    ui->suiCheckBox1->setChecked(StockInBooked(MainDb()));
}

void TForm_StockIN::linesChanged()
{
    QStringList amounts;
    for (int line = 1; line <= lineCount(); ++line)
        amounts.append(cell(line, AmountColumn));
    ui->Label4->setText(u"金额合计："_s + AmountTotalText(amounts));
}

void TForm_StockIN::suiCheckBox1Click()
{
    const bool on = ui->suiCheckBox1->isChecked();
    // When the setting cannot be written the tick is put back, so the box keeps showing what is
    // stored.
    if (!guarded([&] { SetStockInBooked(MainDb(), CurrentSession(), on); }))
        ui->suiCheckBox1->setChecked(!on);
}

std::optional<QList<StockInLine>> TForm_StockIN::checkedLines()
{
    QList<StockInLine> lines;
    for (int line = 1; line <= lineCount(); ++line) {
        StockInLine l = ParseStockInLine(line, lineCells(line));
        if (l.code.isEmpty())
            continue;
        l.warnLevel = warnLevel(line);
        lines.append(l);
    }
    if (lines.isEmpty())
        throw AppError(NoBillLines);
    // Each code the catalogue lacks is asked about once, whatever number of lines it has.
    for (const QString& code : CodesMissingFromCatalogue(MainDb(), lines)) {
        // OK adds the goods to the catalogue. Cancel and then Yes keeps the lines but leaves their
        // flag alone. Cancel and then No gives up the whole bill, not just this code. Two lines
        // with the same code key are both flagged by one OK.
        const bool add = Msg::askOkCancel(u"商品:"_s + code + u"不存在,要将该商品添加到商品目录中吗？"_s, u"该商品不存在"_s);
        if (!add && !Msg::askYesNo(u"该商品是否入库？"_s))
            return std::nullopt;
        if (add)
            for (StockInLine& l : lines)
                if (GoodsCodeKey(l.code) == GoodsCodeKey(code))
                    l.addToCatalogue = true;
    }
    return lines;
}

void TForm_StockIN::suitempBitBtn1Click()
{
    guarded([this] {
        const Header h = checkedHeader();
        const std::optional<QList<StockInLine>> lines = checkedLines();
        if (!lines)
            return;
        StockInBill bill;
        bill.number = h.number;
        bill.date = h.date;
        bill.handledBy = h.handledBy;
        bill.supplier = ui->ComboBox2->currentText();
        bill.reason = h.reason;
        bill.lines = *lines;
        // An expense is booked only if a function is assigned here. The choice is read from the
        // box at the moment of saving.
        ExpenseBooking book;
        if (ui->suiCheckBox1->isChecked())
            book = &money::BookStockInExpense;
        SaveStockInBill(MainDb(), CurrentSession(), bill, book);
        Msg::info(u"入库成功！"_s);
        afterSave();
    });
}

void TForm_StockIN::suiButton1Click() { SaveLinesAsPurchaseOrder(this); }
