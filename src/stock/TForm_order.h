#pragma once
// "采购单": the open purchase orders. An order is chosen (or typed) by number; its lines are edited in
// the grid, each change written at once through the order service; the whole order is received into
// stock, printed, exported or deleted.

#include "stock/PurchaseOrders.h"

#include <QHash>
#include <QWidget>

class QMenu;
class QStandardItem;
class QStandardItemModel;

namespace Ui {
class TForm_order;
}

class TForm_order : public QWidget {
    Q_OBJECT

public:
    // The grid's columns.
    enum Column { CodeCol, NameCol, SupplierCol, SpecCol, UnitCol, QuantityCol, PriceCol, AmountCol, RemarkCol, ColumnCount };
    static inline const QString NoOrderChosen = QStringLiteral("请选择单据...");

    explicit TForm_order(QWidget* parent = nullptr);
    ~TForm_order() override;

    void FormShow();
    void ComboBox1Change();
    void DBGrid2EditButtonClick(); // the goods picker of the current line
    void N1Click();                // 新建
    void N2Click();                // 修改
    void N3Click();                // 删除
    void SpeedButton2Click();      // 货品入库
    void SpeedButton4Click();      // 打印单据
    void SpeedButton1Click();      // 删除单据
    void SpeedButton3Click();      // Excel

    QStandardItemModel* lines() const { return m_model; }
    QStringList supplierNames() const { return m_suppliers; }

private:
    void setLoaded(bool loaded);
    void loadLines(const QString& number);
    void fillRow(int row, const stock::OrderLine& line);
    void appendRow(const stock::OrderLine& line);
    void itemChanged(QStandardItem* item);
    // Saves what is typed in an open cell editor, as leaving the cell would.
    void commitPendingEdit();
    qint64 idOfRow(int row) const;
    int currentRow() const;
    int rowOfId(qint64 id) const;
    QString orderNumber() const;

    Ui::TForm_order* ui;
    QStandardItemModel* m_model;
    QMenu* m_popup;
    QHash<qint64, stock::OrderLine> m_lines;
    QStringList m_suppliers;
    QString m_loaded; // the number whose lines the grid holds
    bool m_filling = false;
    int m_sortColumn = -1; // the column of the last title click, and the order it gave
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
