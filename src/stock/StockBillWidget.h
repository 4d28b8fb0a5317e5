#pragma once
// The grid of a stock bill and what both bill windows do with it: the "..." picker button on the
// goods-code cell, the goods filled from the catalogue when a code is committed, picked or scanned,
// the line numbers, and clearing. TForm_StockIN and TForm_StockOUT add their header and their save.

#include "stock/GoodsCatalogue.h"
#include "stock/StockBills.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class StockBillWidget : public QWidget {
    Q_OBJECT

public:
    enum class Kind { StockIn, StockOut };

    // The grid's cells of one line (1-based), indexed by column.
    stock::LineCells lineCells(int line) const;
    void setCell(int line, int column, const QString& text);
    QString cell(int line, int column) const;
    int lineCount() const { return m_lines; }
    // The line the picker and the bar-code box write into (1-based).
    int pickerLine() const { return m_pickerLine; }
    void setPickerLine(int line);
    // The warning level a line's goods brought from the catalogue; none for goods without a row.
    std::optional<qint64> warnLevel(int line) const { return m_warn.value(line - 1); }

    QTableWidget* grid() const { return StringGrid1; }

    // Goods picker ("..."), the bar-code box (Enter) and "清空[&E]".
    void pickGoods();
    void barcodeEntered();
    void clearLines();

protected:
    StockBillWidget(Kind kind, QWidget* parent);
    // Lays out the window: the header rows above the grid, the buttons below it.
    void finishLayout(QLayout* header, QLayout* buttons, const QString& heading, const QString& note);

    // Called after every change of the lines (the stock-in total follows it).
    virtual void linesChanged() {}

    QLineEdit* suiEdit1;      // 输入条码：
    QPushButton* m_pickerButton;
    QTableWidget* StringGrid1;

private:
    void cellSelected(int row, int column);
    void itemChanged(QTableWidgetItem* item);
    void fillLine(int line, const stock::GoodsItem& goods, bool withCode);
    void clearFilled(int line);
    void updateAmount(int line);
    int lastColumn() const;

    Kind m_kind;
    int m_lines;
    int m_pickerLine = 1;
    bool m_filling = false;
    QList<std::optional<qint64>> m_warn;
};
