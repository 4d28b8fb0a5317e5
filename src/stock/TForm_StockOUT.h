#pragma once
// "商品出库": a stock-out bill of up to 15 lines for goods leaving outside a trade, saved through the
// stock ledger in one transaction.

#include "stock/StockBillWidget.h"

class QComboBox;

class TForm_StockOUT : public StockBillWidget {
    Q_OBJECT

public:
    explicit TForm_StockOUT(QWidget* parent = nullptr);

    void FormShow();
    void suitempBitBtn3Click(); // 出库[&O]

private:
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* suiEdit2;
    QComboBox* ComboBox1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QString m_proposed;
};
