#pragma once
// "商品入库": a stock-in bill of up to 18 lines, saved through the stock ledger in one transaction
// (bill lines, stock, and the expense when "计入支出账" is ticked).

#include "stock/StockBillWidget.h"

class QCheckBox;
class QComboBox;

class TForm_StockIN : public StockBillWidget {
    Q_OBJECT

public:
    explicit TForm_StockIN(QWidget* parent = nullptr);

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

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* suiEdit2;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QCheckBox* suiCheckBox1;
    QLabel* Label4;
    QPushButton* BitBtn1;
    QPushButton* suiButton1;
    QPushButton* BitBtn3;
    QString m_proposed; // the number the window worked out: drawn afresh at the save
};
