#pragma once
// The current stock view "当前库存": every stock row in a paged list with its class tree, search bar,
// colours for low and over-reserved stock, the value of the stock, reports, export, marking, deleting
// and the stock item detail.

#include "stock/StockView.h"

#include <QWidget>

class QMenu;
class QTreeWidgetItem;
class SqlListModel;

namespace Ui {
class TForm_viewstock;
}

class TForm_viewstock : public QWidget {
    Q_OBJECT

public:
    explicit TForm_viewstock(QWidget* parent = nullptr);
    ~TForm_viewstock() override;

    void FormShow();
    SqlListModel* listModel() const { return m_model; }
    qint64 currentId() const;
    const stock::StockFilter& currentFilter() const { return m_current; }

    void suiButton1Click();                          // 查询 (and Enter in the search box)
    void suitempComboBox1Change();                   // a mode chosen
    void suitempTreeView1Click(QTreeWidgetItem* node);
    void suiCheckBox1Click();                        // 隐藏零库存商品
    void SpeedButton2Click();                        // Excel
    void SpeedButton3Click();                        // 列表
    void SpeedButton4Click();                        // 明细 (report)
    void BitBtn2Click();                             // 明细 (window)
    void SpeedButton5Click();                        // 删除
    void SpeedButton6Click();                        // 采购单
    void markCurrent(bool marked);                   // 做标记 / 撤销标记
    void refresh();                                  // 刷新

private:
    void openList(const stock::StockFilter& filter, qint64 selectId = 0);
    void selectRow(int row);
    void updateStatus();
    void showValue(const QString& goodsClass);
    QVariant rowRole(int row, int role) const;

    Ui::TForm_viewstock* ui;
    QMenu* PopupMenu1;
    SqlListModel* m_model;
    stock::StockFilter m_base;    // the class chosen: what a search narrows
    stock::StockFilter m_current; // what the list shows
};
