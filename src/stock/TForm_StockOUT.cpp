/*
 * Gathers a stock-out bill from the header fields and the grid and saves it through the ledger.
 * Everything in the save handler runs inside one guarded() call, so a refused header or line stops
 * it before the ledger is reached, and the typed lines stay for correction.
 */
#include "stock/TForm_StockOUT.h"
#include "ui_TForm_StockOUT.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "stock/StockLedger.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

TForm_StockOUT::TForm_StockOUT(QWidget* parent) : StockBillWidget(Kind::StockOut, parent), ui(new Ui::TForm_StockOUT)
{
    ui->setupUi(this);
    attach({ui->StringGrid1, ui->suiEdit1, ui->BitBtn6, ui->Edit9, ui->Edit10, ui->suiEdit2, ui->ComboBox1});
    ui->ComboBox1->addItems({u"赠送"_s, u"自用"_s, u"报废"_s, u"其它"_s});
    // Filling an empty box can select its first item. Blanking the text keeps that item from
    // standing as the reason unless the operator picks it.
    ui->ComboBox1->setEditText(QString());

    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_StockOUT::suitempBitBtn3Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, [this] { clearLines(); });
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::returnPressed, ui->StringGrid1, [this] { ui->StringGrid1->setFocus(); });

    guarded([this] { FormShow(); });
}

TForm_StockOUT::~TForm_StockOUT() { delete ui; }

void TForm_StockOUT::FormShow() { showHeader(); }

void TForm_StockOUT::suitempBitBtn3Click()
{
    guarded([this] {
        const Header h = checkedHeader();
        StockOutBill bill;
        for (int line = 1; line <= lineCount(); ++line) {
            const StockOutLine l = ParseStockOutLine(line, lineCells(line));
            if (!l.code.isEmpty())
                bill.lines.append(l);
        }
        bill.number = h.number;
        bill.date = h.date;
        bill.handledBy = h.handledBy;
        bill.reason = h.reason;
        SaveStockOutBill(MainDb(), CurrentSession(), bill);
        Msg::info(u"出库成功！"_s);
        afterSave();
    });
}
