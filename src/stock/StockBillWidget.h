#pragma once
// The grid of a stock bill and what both bill windows do with it: the "..." picker button on the
// goods-code cell, the goods filled from the catalogue when a code is committed, picked or scanned,
// Enter moving on to the next line's code, the line numbers, clearing, and the header both bills have
// (number, 经办人, date, reason). TForm_StockIN and TForm_StockOUT add their own fields and their save.

#include "common/Helpers.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockBills.h"

#include <QDate>
#include <QWidget>
#include <optional>

class QComboBox;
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

    QTableWidget* grid() const { return m_ui.grid; }

    // Goods picker ("..."), the bar-code box (Enter) and "清空[&E]".
    void pickGoods();
    void barcodeEntered();
    void clearLines();
    // After a save (the bill's own, or its lines kept as a purchase order): the lines cleared and the
    // next number proposed.
    void afterSave();

protected:
    StockBillWidget(Kind kind, QWidget* parent);

    // The controls of the window's form both bills have, handed over after its setupUi.
    struct Controls {
        QTableWidget* grid;
        QLineEdit* barcode;     // 输入条码：
        QPushButton* picker;    // "..." on the code cell
        QLineEdit* number;
        QLineEdit* handledBy;   // 经办人
        QLineEdit* date;
        QComboBox* reason;      // 入库原因 / 出库原因
    };
    void attach(const Controls& controls);

    // The header of a fresh bill: the operator, a proposed number and today.
    void showHeader();
    // The header as a save takes it; a missing 经办人 or reason or a bad date is refused with the
    // focus on its field. An unchanged proposed number comes back empty: it is drawn inside the save.
    struct Header {
        QString number;
        QString handledBy;
        QString reason;
        QDate date;
    };
    Header checkedHeader() const;

    // Called after every change of the lines (the stock-in total follows it).
    virtual void linesChanged() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterPressed();
    DocumentKind documentKind() const;
    void cellSelected(int row, int column);
    void itemChanged(QTableWidgetItem* item);
    void fillLine(int line, const stock::GoodsItem& goods, bool withCode);
    void clearFilled(int line);
    void updateAmount(int line);
    int lastColumn() const;

    Kind m_kind;
    Controls m_ui{};
    QString m_proposed; // the number the window worked out: drawn afresh at the save
    int m_lines;
    int m_pickerLine = 1;
    bool m_filling = false;
    QList<std::optional<qint64>> m_warn;
};
