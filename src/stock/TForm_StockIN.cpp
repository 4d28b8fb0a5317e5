#include "stock/TForm_StockIN.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "sales/MoneyBook.h"
#include "stock/PurchaseOrdersUi.h"
#include "stock/StockLedger.h"
#include "stock/Suppliers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TForm_StockIN::TForm_StockIN(QWidget* parent) : StockBillWidget(Kind::StockIn, parent)
{
    setObjectName(u"TForm_StockIN"_s);
    setWindowTitle(u"商品入库"_s);
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit2 = named(new QLineEdit(this), "Edit2");
    suiEdit2 = named(new QLineEdit(this), "suiEdit2");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->addItems({u"进货"_s, u"获赠"_s, u"其它"_s});
    ComboBox2 = named(new QComboBox(this), "ComboBox2");
    ComboBox2->setEditable(true);
    suiCheckBox1 = named(new QCheckBox(u"计入支出账"_s, this), "suiCheckBox1");
    Label4 = named(new QLabel(u"金额合计：0"_s, this), "Label4");
    BitBtn1 = named(new QPushButton(u"入库[&O]"_s, this), "BitBtn1");
    suiButton1 = named(new QPushButton(u"存为采购单"_s, this), "suiButton1");
    BitBtn3 = named(new QPushButton(u"清空[&E]"_s, this), "BitBtn3");

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(u"NO."_s, this), 0, 0);
    header->addWidget(Edit1, 0, 1);
    header->addWidget(new QLabel(u"经办人："_s, this), 0, 2);
    header->addWidget(Edit2, 0, 3);
    header->addWidget(new QLabel(u"日期："_s, this), 0, 4);
    header->addWidget(suiEdit2, 0, 5);
    header->addWidget(new QLabel(u"入库原因："_s, this), 1, 0);
    header->addWidget(ComboBox1, 1, 1);
    header->addWidget(new QLabel(u"供应商："_s, this), 1, 2);
    header->addWidget(ComboBox2, 1, 3);
    header->addWidget(suiCheckBox1, 1, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(u"输入条码："_s, this));
    buttons->addWidget(suiEdit1);
    buttons->addWidget(Label4);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(suiButton1);
    buttons->addWidget(BitBtn3);
    finishLayout(header, buttons, u"货品入库单"_s,
                 u"*可以将要采购的货品暂存为采购单，并打印采购清单，待完成采购后，在采购单中对其根据实际采购情况作调整后，将其入库。"_s);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_StockIN::suitempBitBtn1Click);
    connect(suiButton1, &QPushButton::clicked, this, &TForm_StockIN::suiButton1Click);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { clearLines(); });
    connect(suiCheckBox1, &QCheckBox::clicked, this, &TForm_StockIN::suiCheckBox1Click);
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, ComboBox2, [this] { ComboBox2->setFocus(); });
    connect(ComboBox2->lineEdit(), &QLineEdit::returnPressed, StringGrid1, [this] { StringGrid1->setFocus(); });

    guarded([this] { FormShow(); });
}

void TForm_StockIN::FormShow()
{
    Edit2->setText(CurrentSession().operatorName);
    const QStringList suppliers = SupplierNames(MainDb());
    if (!suppliers.isEmpty()) {
        ComboBox2->clear();
        ComboBox2->addItems(suppliers);
        ComboBox2->setEditText(QString());
    }
    m_proposed = NextDocumentNumber(MainDb(), DocumentKind::StockIn);
    Edit1->setText(m_proposed);
    setPickerLine(1);
    suiEdit2->setText(DateText(CurrentSession().today()));
    ComboBox1->setEditText(u"进货"_s);
    suiCheckBox1->setChecked(StockInBooked(MainDb()));
}

void TForm_StockIN::linesChanged()
{
    QStringList amounts;
    for (int line = 1; line <= lineCount(); ++line)
        amounts.append(cell(line, AmountColumn));
    Label4->setText(u"金额合计："_s + AmountTotalText(amounts));
}

void TForm_StockIN::suiCheckBox1Click()
{
    const bool on = suiCheckBox1->isChecked();
    if (!guarded([&] { SetStockInBooked(MainDb(), CurrentSession(), on); }))
        suiCheckBox1->setChecked(!on);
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
        if (Edit2->text().trimmed().isEmpty()) {
            Edit2->setFocus();
            throw AppError(u"经办人不能为空"_s);
        }
        if (ComboBox1->currentText().trimmed().isEmpty()) {
            ComboBox1->setFocus();
            throw AppError(u"入库原因不能为空"_s);
        }
        StockInBill bill;
        try {
            bill.date = ParseBillDate(suiEdit2->text());
        } catch (const AppError&) {
            suiEdit2->setFocus();
            throw;
        }
        const std::optional<QList<StockInLine>> lines = checkedLines();
        if (!lines)
            return;
        // The number shown is only a proposal: unchanged, it is drawn afresh inside the save.
        bill.number = Edit1->text().trimmed() == m_proposed ? QString() : Edit1->text();
        bill.handledBy = Edit2->text();
        bill.supplier = ComboBox2->currentText();
        bill.reason = ComboBox1->currentText();
        bill.lines = *lines;
        ExpenseBooking book;
        if (suiCheckBox1->isChecked())
            book = &money::BookStockInExpense;
        SaveStockInBill(MainDb(), CurrentSession(), bill, book);
        Msg::info(u"入库成功！"_s);
        clearLines();
        m_proposed = NextDocumentNumber(MainDb(), DocumentKind::StockIn);
        Edit1->setText(m_proposed);
    });
}

void TForm_StockIN::suiButton1Click() { SaveLinesAsPurchaseOrder(this); }
