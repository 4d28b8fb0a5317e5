#pragma once
// "商品出库": a stock-out bill of up to 15 lines for goods leaving outside a trade, saved through the
// stock ledger in one transaction.

#include "stock/StockBillWidget.h"

namespace Ui {
class TForm_StockOUT;
}

class TForm_StockOUT : public StockBillWidget {
    Q_OBJECT

public:
    explicit TForm_StockOUT(QWidget* parent = nullptr);
    ~TForm_StockOUT() override;

    void FormShow();
    void suitempBitBtn3Click(); // 出库[&O]

private:
    Ui::TForm_StockOUT* ui;
};
