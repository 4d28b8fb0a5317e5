#pragma once
// "商品入库": a stock-in bill of up to 18 lines, saved through the stock ledger in one transaction
// (bill lines, stock, and the expense when "计入支出账" is ticked).

#include "stock/StockBillWidget.h"

namespace Ui {
class TForm_StockIN;
}

class TForm_StockIN : public StockBillWidget {
    Q_OBJECT

public:
    explicit TForm_StockIN(QWidget* parent = nullptr);
    ~TForm_StockIN() override;

    void FormShow();
    void suitempBitBtn1Click(); // 入库[&O]
    void suiButton1Click();     // 存为采购单
    void suiCheckBox1Click();   // 计入支出账

protected:
    void linesChanged() override;

private:
    // The lines taking part, checked, with the operator's answers about goods the catalogue lacks;
    // nothing when the operator stopped.
    std::optional<QList<stock::StockInLine>> checkedLines();

    Ui::TForm_StockIN* ui;
};
