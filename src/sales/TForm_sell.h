#pragma once
// The counter sale "商品出售": a bill of up to 29 goods lines for a buyer who takes the goods at once.
// The bill lives in a SaleBill the window shows; "售出[&S]" asks the sale's questions and posts it
// through PostDirectSale, then prints the sale bill and prepares the next one.

#include "sales/DirectSale.h"
#include "sales/SaleBill.h"

#include <QWidget>

class QComboBox;
class QPushButton;

namespace Ui {
class TForm_sell;
}

class TForm_sell : public QWidget {
    Q_OBJECT

public:
    explicit TForm_sell(QWidget* parent = nullptr);
    ~TForm_sell() override;

    QString SaleNo;     // the number of the sale posted last
    QString StockOutNo; // its stock-out bill
    int CurrentLine = 1;

    const sales::SaleBill& bill() const { return m_bill; }

    // Prepares a new bill: the next number, the lists, today's date.
    void FormShow();
    // A cell's text changed while it is edited (every keystroke): code entry, number checks, amounts.
    void StringGrid1SetEditText(int line, int column, const QString& text);
    // Enter in the grid.
    void StringGrid1KeyPress();
    void BitBtn4Click();  // goods picker
    void Button1Click();  // customer picker
    void BitBtn5Click();  // 作废
    void BitBtn1Click();  // 售出
    void PrintSaleBill(const QString& netName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupGrid();
    void showLine(int line);
    void showAll();
    void sumSaleLines();
    void selectCell(int row, int column);
    void placePicker(int row);
    void fillLine(int line, const sales::SaleGoods& goods);
    void moveDown();
    void suiEdit2KeyPress();
    void Edit3Change(const QString& text);
    void Edit3KeyPress();
    void fillBuyer(const customers::Customer& customer);
    void clearBuyer();
    void applyMemberLevel();
    void priceLevelChosen();
    void methodChanged(const QString& text);
    void receivedEnter(QWidget* next);
    sales::SaleForm readForm() const;
    void focusField(const sales::SaleRefusal& refusal);
    void replaceItems(QComboBox* box, const QStringList& items);

    Ui::TForm_sell* ui;
    QPushButton* m_picker;
    sales::SaleBill m_bill;
    bool m_filling = false; // texts written by the window itself, not typed
};
