#pragma once
// The stock bill browser both bill windows are: the bill list (one line per bill, newest first), the
// header and lines of the current bill, the search bar, "打印单据" and "删除单据". TForm_billSh browses
// the stock-out bills, TForm_bill_IN the stock-in bills.

#include "stock/StockBillBrowse.h"

#include <QWidget>

class SqlListModel;

namespace Ui {
class BillBrowserWidget;
}

class BillBrowserWidget : public QWidget {
    Q_OBJECT

public:
    ~BillBrowserWidget() override;

    void FormShow();
    SqlListModel* billModel() const { return m_bills; }
    SqlListModel* lineModel() const { return m_lines; }
    // The bill number of the current list line; empty when the list is empty.
    QString currentNumber() const;

    void suiButton1Click();   // 查询 (and Enter in the search box)
    void ComboBox1Change();   // a mode chosen
    void SpeedButton4Click(); // 打印单据
    void SpeedButton1Click(); // 删除单据

protected:
    BillBrowserWidget(stock::BillSide side, QWidget* parent);

private:
    void openList(const stock::BillFilter& filter, int row = 0);
    void currentChanged();
    void updateStatus();

    Ui::BillBrowserWidget* ui;
    stock::BillSide m_side;
    SqlListModel* m_bills;
    SqlListModel* m_lines;
    stock::BillFilter m_filter;
};

class TForm_billSh : public BillBrowserWidget {
    Q_OBJECT

public:
    explicit TForm_billSh(QWidget* parent = nullptr);
};

class TForm_bill_IN : public BillBrowserWidget {
    Q_OBJECT

public:
    explicit TForm_bill_IN(QWidget* parent = nullptr);
};
