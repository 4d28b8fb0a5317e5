/*
 * Runs the line grid and header shared by the stock-in and stock-out bill windows. Typed codes,
 * scanned barcodes and the goods picker all end in fillLine, which writes a catalogue item into
 * one line. Lines are numbered from 1 while grid rows and m_warn count from 0. m_filling marks
 * writes made by the code itself, so that itemChanged reacts only to the operator's edits. The
 * controls must be handed over through attach before other methods are used, since they work on
 * m_ui.
 */
#include "stock/StockBillWidget.h"

#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "trade/TForm_selgoods.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// Enter in a cell being edited commits it and hands over to the window, which moves on to the next
// line's code (the default would only close the editor and stay on the cell).
class BillGridDelegate : public QStyledItemDelegate {
public:
    BillGridDelegate(QObject* parent, std::function<void()> onEnter)
        : QStyledItemDelegate(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The commit comes first: it writes the text into the item, so the code lookup in
                // itemChanged runs while this cell is still current. Only then is the editor
                // closed and the current cell moved.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_onEnter();
                // Consuming the key keeps the base class from handling the same Enter a second
                // time.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

// The number of lines is fixed by the kind and does not grow: 18 for stock-in, 15 for stock-out.
StockBillWidget::StockBillWidget(Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_lines(kind == Kind::StockIn ? 18 : 15)
{
}

void StockBillWidget::attach(const Controls& controls)
{
    m_ui = controls;
    QTableWidget* grid = m_ui.grid;
    const QStringList titles = m_kind == Kind::StockIn
        ? QStringList{QString(), u"商品编号"_s, u"商品名称"_s, u"所属类别"_s, u"单位"_s, u"规格"_s, u"数目"_s,
                      u"单价"_s, u"总金额"_s, u"备注"_s}
        : QStringList{QString(), u"商品编号"_s, u"商品名称"_s, u"所属类别"_s, u"单位"_s, u"规格"_s, u"数目"_s,
                      u"单价"_s, u"备注"_s};
    const QList<int> widths = m_kind == Kind::StockIn ? QList<int>{24, 80, 220, 72, 40, 64, 40, 48, 56, 100}
                                                      : QList<int>{24, 90, 220, 72, 48, 64, 40, 48, 100};
    grid->setRowCount(m_lines);
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    m_warn.resize(m_lines);
    m_filling = true;
    for (int r = 0; r < m_lines; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // Enabled alone means that the line number can be neither selected nor edited.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        grid->setItem(r, 0, number);
        for (int c = 1; c < titles.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem);
    }
    m_filling = false;
    grid->setItemDelegate(new BillGridDelegate(grid, [this] { enterPressed(); }));
    // This filter catches Enter while the grid itself has the focus; the delegate catches it while
    // a cell editor is open. Both lead to enterPressed.
    grid->installEventFilter(this);

    // The picker button rides on the code cell of the current line.
    m_ui.picker->setParent(grid->viewport());
    m_ui.picker->setFixedSize(22, grid->verticalHeader()->defaultSectionSize() - 2);
    m_ui.picker->hide();
    connect(m_ui.picker, &QPushButton::clicked, this, [this] { guarded([this] { pickGoods(); }); });
    connect(m_ui.barcode, &QLineEdit::returnPressed, this, [this] { guarded([this] { barcodeEntered(); }); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) { cellSelected(row, column); });
    // Connected last, when every cell has its item, so building the grid triggers no lookup.
    connect(grid, &QTableWidget::itemChanged, this, &StockBillWidget::itemChanged);
}

bool StockBillWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StockBillWidget::enterPressed()
{
    const int row = m_ui.grid->currentRow();
    // On the last line the cell stays where it is. Without a current cell the row is -1, so Enter
    // goes to the first line.
    if (row + 1 < m_lines)
        m_ui.grid->setCurrentCell(row + 1, CodeColumn);
}

DocumentKind StockBillWidget::documentKind() const
{
    return m_kind == Kind::StockIn ? DocumentKind::StockIn : DocumentKind::StockOut;
}

void StockBillWidget::showHeader()
{
    m_ui.handledBy->setText(CurrentSession().operatorName);
    // The proposal is remembered so that checkedHeader can tell an untouched number from one the
    // operator typed.
    m_proposed = NextDocumentNumber(MainDb(), documentKind());
    m_ui.number->setText(m_proposed);
    setPickerLine(1);
    m_ui.date->setText(DateText(CurrentSession().today()));
}

StockBillWidget::Header StockBillWidget::checkedHeader() const
{
    if (m_ui.handledBy->text().trimmed().isEmpty()) {
        m_ui.handledBy->setFocus();
        throw AppError(u"经办人不能为空"_s);
    }
    if (m_ui.reason->currentText().trimmed().isEmpty()) {
        m_ui.reason->setFocus();
        throw AppError(m_kind == Kind::StockIn ? u"入库原因不能为空"_s : u"出库原因不能为空"_s);
    }
    Header h;
    // Caught only to put the focus on the date box; the same error then goes on to the caller.
    try {
        h.date = ParseBillDate(m_ui.date->text());
    } catch (const AppError&) {
        m_ui.date->setFocus();
        throw;
    }
    // An empty number stands for the untouched proposal, which may have been taken by another bill
    // since it was shown. A number that differs from it is passed on as typed.
    h.number = m_ui.number->text().trimmed() == m_proposed ? QString() : m_ui.number->text();
    h.handledBy = m_ui.handledBy->text();
    h.reason = m_ui.reason->currentText();
    return h;
}

// Operator, reason and date stay for the next bill; only the lines and the number are renewed.
void StockBillWidget::afterSave()
{
    clearLines();
    m_proposed = NextDocumentNumber(MainDb(), documentKind());
    m_ui.number->setText(m_proposed);
}

int StockBillWidget::lastColumn() const { return m_ui.grid->columnCount() - 1; }

LineCells StockBillWidget::lineCells(int line) const
{
    LineCells cells;
    // Column 0 is included so that an index into the result equals the grid column.
    for (int c = 0; c <= lastColumn(); ++c)
        cells.append(cell(line, c));
    return cells;
}

QString StockBillWidget::cell(int line, int column) const
{
    const QTableWidgetItem* item = m_ui.grid->item(line - 1, column);
    return item ? item->text() : QString();
}

void StockBillWidget::setCell(int line, int column, const QString& text)
{
    if (QTableWidgetItem* item = m_ui.grid->item(line - 1, column))
        item->setText(text);
}

// The clamp keeps the line a valid index for the grid and m_warn: on 18 lines, a request for 19
// gives 18.
void StockBillWidget::setPickerLine(int line) { m_pickerLine = std::clamp(line, 1, m_lines); }

void StockBillWidget::cellSelected(int row, int column)
{
    if (row < 0)
        return;
    if (column == CodeColumn) {
        const QRect r = m_ui.grid->visualRect(m_ui.grid->model()->index(row, column));
        // visualRect gives viewport coordinates, which fit because the picker is a child of the
        // viewport. The button is aligned to the cell's right edge: with right at 102 and a width
        // of 22, x is 81 and it covers 81 to 102.
        m_ui.picker->move(r.right() - m_ui.picker->width() + 1, r.top() + 1);
        m_ui.picker->raise();
        m_ui.picker->show();
        // Set only from the code column, so moving on to another column leaves the target of
        // barcodes and the picker on the line last chosen.
        setPickerLine(row + 1);
    } else {
        m_ui.picker->hide();
    }
    if (m_kind == Kind::StockIn && column >= QuantityColumn && column <= AmountColumn)
        updateAmount(row + 1);
}

void StockBillWidget::itemChanged(QTableWidgetItem* item)
{
    // Leaves before linesChanged as well: code that fills many cells reports the change once, when
    // it is done.
    if (m_filling || !item)
        return;
    const int line = item->row() + 1;
    const int column = item->column();
    guarded([&] {
        if (column == CodeColumn) {
            // The code is looked up once it is committed: a code that is not found must not leave
            // another item's name or price on the line.
            const QString code = item->text().trimmed();
            // Leaves only the lambda, so emptying a code keeps the other cells and still reaches
            // linesChanged.
            if (code.isEmpty())
                return;
            // The code is not written back (false), so the cell keeps what the operator typed.
            if (const std::optional<GoodsItem> goods = GoodsForCode(MainDb(), CurrentSession(), code))
                fillLine(line, *goods, false);
            else
                clearFilled(line);
        } else if (m_kind == Kind::StockIn && column >= QuantityColumn && column <= AmountColumn) {
            // The amount column is in the range too, so a typed amount gives way to the computed
            // one whenever quantity and price yield one.
            updateAmount(line);
        }
    });
    linesChanged();
}

void StockBillWidget::updateAmount(int line)
{
    // Without a result the amount cell keeps its text.
    if (const std::optional<QString> amount = LineAmountText(cell(line, QuantityColumn), cell(line, PriceColumn))) {
        m_filling = true;
        setCell(line, AmountColumn, *amount);
        m_filling = false;
    }
}

void StockBillWidget::fillLine(int line, const GoodsItem& goods, bool withCode)
{
    m_filling = true;
    if (withCode)
        setCell(line, CodeColumn, goods.code);
    setCell(line, NameColumn, goods.name);
    setCell(line, ClassColumn, goods.goodsClass);
    setCell(line, UnitColumn, goods.unit);
    setCell(line, SpecColumn, goods.size);
    // The quantity starts at 1, which is why the stock-in amount below can be the price itself.
    // The remark is left as it was.
    setCell(line, QuantityColumn, u"1"_s);
    if (m_kind == Kind::StockIn) {
        // Without the right to see purchase prices the price stays for the operator to type.
        const QString price = goods.purchasePrice ? goods.purchasePrice->toString() : QString();
        setCell(line, PriceColumn, price);
        setCell(line, AmountColumn, price);
        m_warn[line - 1] = goods.warnStock;
    } else {
        setCell(line, PriceColumn, u"0"_s);
    }
    // The flag is cleared outright, not restored, so this must not be called from within another
    // filling.
    m_filling = false;
}

void StockBillWidget::clearFilled(int line)
{
    m_filling = true;
    // The code and the remark survive; everything between them is emptied, along with the warning
    // level.
    const int last = m_kind == Kind::StockIn ? AmountColumn : PriceColumn;
    for (int c = NameColumn; c <= last; ++c)
        setCell(line, c, QString());
    m_warn[line - 1] = std::nullopt;
    m_filling = false;
}

void StockBillWidget::pickGoods()
{
    TForm_selgoods picker(this);
    ExecDialog(picker);
    if (picker.GoodsCode.isEmpty())
        return;
    GoodsItem goods;
    goods.code = picker.GoodsCode;
    goods.name = picker.GoodsName;
    goods.goodsClass = picker.GoodsClass;
    goods.unit = picker.MeasureUnit;
    goods.size = picker.Spec;
    // Left unset without the right, which makes fillLine leave price and amount blank.
    if (MayViewPurchasePrice(CurrentSession()))
        goods.purchasePrice = picker.PurchasePrice;
    goods.warnStock = picker.WarnStock;
    fillLine(m_pickerLine, goods, true);
    linesChanged();
}

void StockBillWidget::barcodeEntered()
{
    const QString text = m_ui.barcode->text().trimmed();
    if (text.isEmpty())
        return;
    // Cleared before the lookup, so the box is ready for the next scan even when the barcode is
    // unknown.
    m_ui.barcode->clear();
    const std::optional<GoodsItem> goods = GoodsForBarcode(MainDb(), CurrentSession(), text);
    if (!goods) {
        Msg::info(u"该条码的商品不存在，请在商品目录增加！"_s);
        return;
    }
    fillLine(m_pickerLine, *goods, true);
    setPickerLine(m_pickerLine + 1);
    linesChanged();
}

void StockBillWidget::clearLines()
{
    m_filling = true;
    for (int line = 1; line <= m_lines; ++line) {
        // Starts at column 1 to keep the line numbers.
        for (int c = 1; c <= lastColumn(); ++c)
            setCell(line, c, QString());
        m_warn[line - 1] = std::nullopt;
    }
    m_filling = false;
    linesChanged();
}
