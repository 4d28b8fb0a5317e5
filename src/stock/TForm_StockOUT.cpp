#include "stock/TForm_StockOUT.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/StockLedger.h"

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

TForm_StockOUT::TForm_StockOUT(QWidget* parent) : StockBillWidget(Kind::StockOut, parent)
{
    setObjectName(u"TForm_StockOUT"_s);
    setWindowTitle(u"商品出库"_s);
    Edit9 = named(new QLineEdit(this), "Edit9");
    Edit10 = named(new QLineEdit(this), "Edit10");
    suiEdit2 = named(new QLineEdit(this), "suiEdit2");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->addItems({u"赠送"_s, u"自用"_s, u"报废"_s, u"其它"_s});
    ComboBox1->setEditText(QString());
    BitBtn3 = named(new QPushButton(u"出库[&O]"_s, this), "BitBtn3");
    BitBtn5 = named(new QPushButton(u"清空[&E]"_s, this), "BitBtn5");

    auto* header = new QGridLayout;
    header->addWidget(new QLabel(u"NO."_s, this), 0, 0);
    header->addWidget(Edit9, 0, 1);
    header->addWidget(new QLabel(u"经办人："_s, this), 0, 2);
    header->addWidget(Edit10, 0, 3);
    header->addWidget(new QLabel(u"日期："_s, this), 0, 4);
    header->addWidget(suiEdit2, 0, 5);
    header->addWidget(new QLabel(u"出库原因："_s, this), 1, 0);
    header->addWidget(ComboBox1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(u"输入条码："_s, this));
    buttons->addWidget(suiEdit1);
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn5);
    finishLayout(header, buttons, u"货品出库单"_s, u"*正常交易，会自动出库，此处用于异常出库"_s);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm_StockOUT::suitempBitBtn3Click);
    connect(BitBtn5, &QPushButton::clicked, this, [this] { clearLines(); });
    connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, StringGrid1, [this] { StringGrid1->setFocus(); });

    guarded([this] { FormShow(); });
}

void TForm_StockOUT::FormShow()
{
    Edit10->setText(CurrentSession().operatorName);
    m_proposed = NextDocumentNumber(MainDb(), DocumentKind::StockOut);
    Edit9->setText(m_proposed);
    setPickerLine(1);
    suiEdit2->setText(DateText(CurrentSession().today()));
}

void TForm_StockOUT::suitempBitBtn3Click()
{
    guarded([this] {
        if (Edit10->text().trimmed().isEmpty()) {
            Edit10->setFocus();
            throw AppError(u"经办人不能为空"_s);
        }
        if (ComboBox1->currentText().trimmed().isEmpty()) {
            ComboBox1->setFocus();
            throw AppError(u"出库原因不能为空"_s);
        }
        StockOutBill bill;
        try {
            bill.date = ParseBillDate(suiEdit2->text());
        } catch (const AppError&) {
            suiEdit2->setFocus();
            throw;
        }
        for (int line = 1; line <= lineCount(); ++line) {
            const StockOutLine l = ParseStockOutLine(line, lineCells(line));
            if (!l.code.isEmpty())
                bill.lines.append(l);
        }
        bill.number = Edit9->text().trimmed() == m_proposed ? QString() : Edit9->text();
        bill.handledBy = Edit10->text();
        bill.reason = ComboBox1->currentText();
        SaveStockOutBill(MainDb(), CurrentSession(), bill);
        Msg::info(u"出库成功！"_s);
        clearLines();
        m_proposed = NextDocumentNumber(MainDb(), DocumentKind::StockOut);
        Edit9->setText(m_proposed);
    });
}
