/*
 * Shows one purchase order in an editable grid and writes each cell change through the order
 * service as it is made. Choosing a number leads through loadLines, appendRow and fillRow, which
 * fill both the grid and m_lines, the last known stored state of the lines by record id. A
 * finished cell edit comes back through itemChanged, which compares it with m_lines, saves the
 * line and refills the row. m_filling marks the window's own writes, so that they are not taken
 * for the operator's typing. Receiving, printing, exporting and deleting the order first call
 * commitPendingEdit, because they work on the stored lines and not on the grid.
 */
#include "stock/TForm_order.h"
#include "ui_TForm_order.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/MenuWidget.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "money/MoneyBook.h"
#include "reports/ListExportUi.h"
#include "reports/ReportRows.h"
#include "reports/TForm_PackageBill.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockLedger.h"
#include "stock/Suppliers.h"
#include "stock/TForm_selgoods.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

// The record id lies on the code cell and moves with its row when the grid is sorted. Rows must
// therefore be matched to m_lines by this id, never by position.
constexpr int IdRole = Qt::UserRole + 1;
// Holds the bare value beside the shown text. A quantity of 9 sorts before 10 this way, while as
// text "10" would come before "9".
constexpr int SortRole = Qt::UserRole + 2;

// The grid's editors: the goods code with its "..." button for the picker, the supplier as a
// drop-down of the directory's names (any text may be typed), a plain edit elsewhere.
class OrderLineDelegate : public QStyledItemDelegate {
public:
    OrderLineDelegate(TForm_order* window) : QStyledItemDelegate(window), m_window(window) {}

    // The kind of editor made here is what setEditorData and setModelData later recognise, so a
    // change to one of the three needs the others to follow.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == TForm_order::CodeCol) {
            auto* box = new QWidget(parent);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            auto* edit = new QLineEdit(box);
            edit->setObjectName(u"CodeEdit"_s);
            auto* button = new QToolButton(box);
            button->setObjectName(u"CodeButton"_s);
            button->setText(u"..."_s);
            layout->addWidget(edit, 1);
            layout->addWidget(button);
            // The view gives the focus to the outer box; the proxy passes it on to the line edit,
            // so typing starts there at once.
            box->setFocusProxy(edit);
            TForm_order* window = m_window;
            QObject::connect(button, &QToolButton::clicked, window, [window] { window->DBGrid2EditButtonClick(); });
            return box;
        }
        if (index.column() == TForm_order::SupplierCol) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(m_window->supplierNames());
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The editor itself tells its column: a combo box is the supplier, a child named CodeEdit is
    // the code. The plain editor has no such child and is left to the base class.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setEditText(text);
        else if (auto* edit = editor->findChild<QLineEdit*>(u"CodeEdit"_s))
            edit->setText(text);
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // Writing to the model raises itemChanged, and that is where the line is saved. Nothing is
    // stored here directly.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (auto* edit = editor->findChild<QLineEdit*>(u"CodeEdit"_s))
            model->setData(index, edit->text(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TForm_order* m_window;
};

// A blank cell counts as 0 and "12" gives 12; "1.5" or "abc" throws. When called from itemChanged,
// the throw makes guarded return false and the stored quantity is put back in the cell.
qint64 quantityOf(const QString& typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok)
        throw AppError(u"数量应该为数字！"_s);
    return n;
}

// Blank text gives a default Money and not an error. The caller supplies the message, since price
// and amount share this check but are refused in different words.
Money moneyOf(const QString& typed, const QString& refusal)
{
    if (typed.trimmed().isEmpty())
        return {};
    const std::optional<Money> m = Money::parse(typed);
    if (!m)
        throw AppError(refusal);
    return *m;
}

} // namespace

TForm_order::TForm_order(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_order), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setColumnCount(ColumnCount);
    m_model->setHorizontalHeaderLabels({u"商品编号"_s, u"商品名称"_s, u"供应商"_s, u"规格"_s, u"单位"_s, u"数量"_s,
                                        u"进货单价"_s, u"总金额"_s, u"备注"_s});
    m_model->setSortRole(SortRole);
    // The model must be set with its columns before the widths and hidden columns below, which
    // have nothing to act on until the columns exist.
    ui->DBGrid2->setModel(m_model);
    ui->DBGrid2->setItemDelegate(new OrderLineDelegate(this));
    // Merely moving to a cell can open its editor, so one is often still open when a button or
    // title is clicked. That is why the handlers call commitPendingEdit first.
    ui->DBGrid2->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui->DBGrid2->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid2->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    const int widths[ColumnCount] = {100, 260, 100, 80, 30, 30, 60, 60, 80};
    for (int c = 0; c < ColumnCount; ++c)
        ui->DBGrid2->setColumnWidth(c, widths[c]);
    FitColumnsToTitles(ui->DBGrid2);
    // Price and amount are purchase prices: shown only to who may see them.
    for (int c : {int(PriceCol), int(AmountCol)})
        ui->DBGrid2->setColumnHidden(c, !MayViewPurchasePrice(CurrentSession()));
    // The view does not sort by itself; the handler below does, so that an open edit is saved
    // before the rows move.
    ui->DBGrid2->setSortingEnabled(false);
    ui->DBGrid2->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        commitPendingEdit();
        // By the grid's own record of its order: the header has already turned its indicator round
        // for the click.
        const Qt::SortOrder order = m_sortColumn == column && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                 : Qt::AscendingOrder;
        // For example, a first click on 数量 sorts upwards, a second click on it downwards, and a
        // click on another title starts upwards again.
        m_sortColumn = column;
        m_sortOrder = order;
        ui->DBGrid2->horizontalHeader()->setSortIndicator(column, order);
        // The sort moves the current line with its record; it is shown where it went, the grid kept
        // where it is sideways.
        QScrollBar* sideways = ui->DBGrid2->horizontalScrollBar();
        const int x = sideways->value();
        m_model->sort(column, order);
        if (ui->DBGrid2->currentIndex().isValid())
            ui->DBGrid2->scrollTo(ui->DBGrid2->currentIndex());
        sideways->setValue(x);
    });
    // The signal also comes for changes the program makes, so code that fills cells must hold
    // m_filling, or it would save what it has just read.
    connect(m_model, &QStandardItemModel::itemChanged, this, &TForm_order::itemChanged);

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"PopupMenu1"_s);
    QAction* N1 = m_popup->addAction(u"新建"_s);
    N1->setObjectName(u"N1"_s);
    QAction* N2 = m_popup->addAction(u"修改"_s);
    N2->setObjectName(u"N2"_s);
    QAction* N3 = m_popup->addAction(u"删除"_s);
    N3->setObjectName(u"N3"_s);
    connect(N1, &QAction::triggered, this, &TForm_order::N1Click);
    connect(N2, &QAction::triggered, this, &TForm_order::N2Click);
    connect(N3, &QAction::triggered, this, &TForm_order::N3Click);
    connect(ui->DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ExecMenu(*m_popup, ui->DBGrid2->viewport()->mapToGlobal(pos)); });
    // Deleting from the keyboard asks first; the menu's 删除 does not.
    auto* deleteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), ui->DBGrid2);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (currentRow() >= 0 && Msg::confirmDestructive(u"删除当前记录吗？"_s))
            N3Click();
    });

    // The signal comes for a choice from the list and for each change while typing, so the lines
    // are read again as the text grows. FormShow sets m_filling to keep its refilling of the box
    // from doing the same.
    connect(ui->ComboBox1, &QComboBox::editTextChanged, this, [this] {
        if (!m_filling)
            ComboBox1Change();
    });
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_order::SpeedButton2Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TForm_order::SpeedButton4Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm_order::SpeedButton1Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TForm_order::SpeedButton3Click);

    // FormShow reads the database without a guard of its own, so both calls to it in this file run
    // inside guarded.
    guarded([this] { FormShow(); });
}

TForm_order::~TForm_order() { delete ui; }

void TForm_order::FormShow()
{
    {
        const QScopedValueRollback filling(m_filling, true);
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(OpenOrderNumbers(MainDb()));
        // Adding items to an empty combo box selects the first one. The selection is taken back,
        // so that no order seems chosen before the prompt text is set.
        ui->ComboBox1->setCurrentIndex(-1);
        ui->ComboBox1->setEditText(NoOrderChosen);
    }
    // The supplier drop-down works from this copy, so a supplier added elsewhere appears in it
    // only after the next FormShow.
    m_suppliers.clear();
    for (const QString& name : SupplierNames(MainDb()))
        m_suppliers << name.trimmed();
    setLoaded(false);
}

// Turns the commands and the grid on or off together. With false it also drops the rows, the
// cached lines and the order number, so these cannot disagree; with true it leaves the data alone,
// which lets loadLines fill the grid first and enable it last.
void TForm_order::setLoaded(bool loaded)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->SpeedButton2), static_cast<QWidget*>(ui->SpeedButton4),
                       static_cast<QWidget*>(ui->SpeedButton1), static_cast<QWidget*>(ui->SpeedButton3),
                       static_cast<QWidget*>(ui->DBGrid2)})
        w->setEnabled(loaded);
    if (!loaded) {
        const QScopedValueRollback filling(m_filling, true);
        m_model->removeRows(0, m_model->rowCount());
        m_sortColumn = -1; // a new order's lines come in their own order
        m_lines.clear();
        m_loaded.clear();
    }
}

// Gives the number the lines were read under, not the text in the box, so the commands act on the
// order on show. It is empty while nothing is loaded.
QString TForm_order::orderNumber() const { return m_loaded; }

void TForm_order::ComboBox1Change()
{
    guarded([this] { loadLines(ui->ComboBox1->currentText()); });
}

void TForm_order::loadLines(const QString& number)
{
    // The grid is emptied first: a failed reading leaves no lines of another order behind.
    setLoaded(false);
    // If this throws, the rest is skipped: the grid stays empty and disabled and m_loaded stays
    // empty. If it returns no lines, the order still counts as loaded and 新建 can add to it.
    const QList<OrderLine> lines = OrderLines(MainDb(), number);
    m_loaded = number;
    for (const OrderLine& l : lines)
        appendRow(l);
    setLoaded(true);
}

void TForm_order::appendRow(const OrderLine& line)
{
    const QScopedValueRollback filling(m_filling, true);
    QList<QStandardItem*> items;
    // The cells must exist before fillRow runs, because item() returns null for a cell that was
    // never set.
    for (int c = 0; c < ColumnCount; ++c)
        items << new QStandardItem;
    // The row goes to the end even when the grid is sorted; it takes its sorted place at the next
    // title click.
    m_model->appendRow(items);
    fillRow(m_model->rowCount() - 1, line);
}

// Puts a line into m_lines and into its cells in one step, which keeps the two alike. It serves
// for loading, for showing what a save returned and for restoring a row after a refused edit.
void TForm_order::fillRow(int row, const OrderLine& l)
{
    const QScopedValueRollback filling(m_filling, true);
    m_lines.insert(l.id, l);
    const auto set = [&](int column, const QString& text, const QVariant& sort) {
        QStandardItem* item = m_model->item(row, column);
        item->setText(text);
        item->setData(sort, SortRole);
    };
    set(CodeCol, l.code, l.code);
    set(NameCol, l.name, l.name);
    set(SupplierCol, l.supplier, l.supplier);
    set(SpecCol, l.spec, l.spec);
    set(UnitCol, l.unit, l.unit);
    set(QuantityCol, QString::number(l.quantity), l.quantity);
    // Without the right to see purchase prices the cells stay blank and sort as 0. The line in
    // m_lines keeps its figures, so saving another cell passes them on unchanged.
    if (MayViewPurchasePrice(CurrentSession())) {
        set(PriceCol, l.price.toString(), l.price.raw());
        set(AmountCol, l.amount.toString(), l.amount.raw());
    } else {
        set(PriceCol, QString(), 0);
        set(AmountCol, QString(), 0);
    }
    set(RemarkCol, l.remark, l.remark);
    m_model->item(row, CodeCol)->setData(l.id, IdRole);
    for (int c : {QuantityCol, PriceCol, AmountCol})
        m_model->item(row, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Returns 0 when there is no such row or the row carries no id.
qint64 TForm_order::idOfRow(int row) const
{
    const QStandardItem* item = row >= 0 ? m_model->item(row, CodeCol) : nullptr;
    return item ? item->data(IdRole).toLongLong() : 0;
}

// Having no current cell and having one beyond the last row both come out as -1, so callers need a
// single test.
int TForm_order::currentRow() const
{
    const int row = ui->DBGrid2->currentIndex().row();
    return row >= 0 && row < m_model->rowCount() ? row : -1;
}

int TForm_order::rowOfId(qint64 id) const
{
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (idOfRow(r) == id)
            return r;
    return -1;
}

// Takes the stored line by its id, changes the one field that was edited and saves the pair of old
// and new. The returned line refills the whole row, so a field that differs besides the typed one
// shows as well. For example, "abc" typed over a quantity of 5 throws before saving, and the row
// is refilled with 5.
void TForm_order::itemChanged(QStandardItem* item)
{
    if (m_filling)
        return;
    const int row = item->row();
    const qint64 id = idOfRow(row);
    const OrderLine before = m_lines.value(id);
    const bool saved = guarded([&] {
        OrderLine after = before;
        const QString text = item->text();
        switch (item->column()) {
        case CodeCol: after.code = text.trimmed(); break;
        case NameCol: after.name = text; break;
        case SupplierCol: after.supplier = text.trimmed(); break;
        case SpecCol: after.spec = text; break;
        case UnitCol: after.unit = text; break;
        case QuantityCol: after.quantity = quantityOf(text); break;
        case PriceCol: after.price = moneyOf(text, u"单价应该为数字！"_s); break;
        case AmountCol: after.amount = moneyOf(text, u"总金额应该为数字！"_s); break;
        case RemarkCol: after.remark = text; break;
        }
        // Typing that leaves the line as it was, such as "05" over 5, writes nothing to the
        // database.
        if (after == before)
            return;
        fillRow(row, SaveOrderLine(MainDb(), CurrentSession(), before, after));
    });
    if (!saved)
        fillRow(row, before); // the cell shows what is stored
}

void TForm_order::commitPendingEdit()
{
    // Leaving the cell commits what its editor holds.
    // The grid stays where it is sideways: a title click right after an edit hits the same title.
    const QModelIndex current = ui->DBGrid2->currentIndex();
    QScrollBar* sideways = ui->DBGrid2->horizontalScrollBar();
    const int x = sideways->value();
    // Clearing the current cell makes the view hand the editor's text to setModelData, which leads
    // to itemChanged and the save. No result is returned: after a refused edit the stored value
    // stands and the caller goes on with it.
    ui->DBGrid2->setCurrentIndex(QModelIndex());
    ui->DBGrid2->setCurrentIndex(current);
    sideways->setValue(x);
}

// Replaces the goods on the current line with those chosen in the picker. The open edit is
// committed first, so that before holds the line as last stored.
void TForm_order::DBGrid2EditButtonClick()
{
    commitPendingEdit();
    const int row = currentRow();
    if (row < 0)
        return;
    TForm_selgoods picker(this);
    ExecDialog(picker);
    // No code means nothing was picked, and the line stays as it is.
    if (picker.GoodsCode.isEmpty())
        return;
    guarded([&] {
        const OrderLine before = m_lines.value(idOfRow(row));
        OrderLine after = before;
        after.code = picker.GoodsCode;
        after.name = picker.GoodsName;
        // The old supplier belonged to the former goods. It is emptied, and the cursor is moved to
        // that cell at the end for the operator to fill.
        after.supplier.clear();
        after.spec = picker.Spec;
        after.unit = picker.MeasureUnit;
        after.quantity = 1;
        // Without the right to see purchase prices, the line keeps the price it had before the
        // pick.
        if (MayViewPurchasePrice(CurrentSession()))
            after.price = picker.PurchasePrice;
        fillRow(row, SaveOrderLine(MainDb(), CurrentSession(), before, after));
        ui->DBGrid2->setCurrentIndex(m_model->index(row, SupplierCol));
    });
}

void TForm_order::N1Click()
{
    // The grid is enabled only while an order is loaded, so this also ensures there is a number to
    // add the line to.
    if (!ui->DBGrid2->isEnabled())
        return;
    commitPendingEdit();
    guarded([this] {
        // The line comes from the order service with its id before anything is typed, so each
        // later cell edit has a record to save under.
        appendRow(AddOrderLine(MainDb(), CurrentSession(), orderNumber()));
        const QModelIndex index = m_model->index(m_model->rowCount() - 1, CodeCol);
        ui->DBGrid2->setCurrentIndex(index);
        ui->DBGrid2->edit(index);
    });
}

void TForm_order::N2Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    ui->DBGrid2->edit(ui->DBGrid2->currentIndex());
}

void TForm_order::N3Click()
{
    const int row = currentRow();
    if (row < 0)
        return;
    guarded([&] {
        const qint64 id = idOfRow(row);
        // The stored line goes first. If that throws, the row and its entry in m_lines both stay,
        // and the grid still matches the database.
        DeleteOrderLine(MainDb(), CurrentSession(), id);
        const QScopedValueRollback filling(m_filling, true);
        m_lines.remove(id);
        m_model->removeRow(row);
    });
}

void TForm_order::SpeedButton2Click()
{
    if (m_model->rowCount() == 0)
        return;
    // The receipt is done by order number from the stored lines, so a value still in an open
    // editor would otherwise be left out.
    commitPendingEdit();
    guarded([this] {
        const QString number = orderNumber();
        // Refusals come before any question.
        const QStringList missing = CheckOrderReceipt(MainDb(), CurrentSession(), number);
        if (!Msg::askOkCancel(u"货品入库将把当前采购单的商品全部入库，确定吗？"_s))
            return;
        // Only the codes answered with OK are collected; declining one does not stop the receipt.
        // With A and B missing and only A accepted, the receipt is called with a list holding just
        // A.
        QStringList add;
        for (const QString& code : missing)
            if (Msg::askOkCancel(u"商品:"_s + code + u"不存在,要将该商品添加到商品目录中吗？"_s, u"该商品不存在"_s))
                add << code;
        // The expense booking is passed in as a function, which leaves it to the receipt to call
        // it.
        ReceivePurchaseOrder(MainDb(), CurrentSession(), number, add, &money::BookStockInExpense);
        Msg::info(u"入库完毕!"_s);
        // Reads the list of open orders again and leaves the grid empty until another one is
        // chosen.
        FormShow();
    });
}

void TForm_order::SpeedButton4Click()
{
    // With no current line the first one is used, so an order with lines can be printed without
    // clicking into the grid.
    const int row = currentRow() >= 0 ? currentRow() : (m_model->rowCount() > 0 ? 0 : -1);
    if (row < 0)
        return;
    commitPendingEdit();
    guarded([&] {
        // This one line and the order's total supply the memo texts, while the printed rows below
        // cover the whole order.
        const OrderLine current = m_lines.value(idOfRow(row));
        TemplateDocument order;
        order.templateFile = u"order.frf"_s;
        // The rows are read from the database by id, so the print does not follow a sort chosen in
        // the grid.
        order.rows = reports::ReadRows(
            MainDb(), u"SELECT %1 FROM 采购单 WHERE 单据编号 = ? ORDER BY id"_s.arg(OrderRowColumns(CurrentSession())),
            {current.number}, {u"采购单"_s});
        order.memos = OrderMemos(current, OrderTotal(MainDb(), current.number), CurrentSession().now());
        // The total would give away purchase prices, so without the right only its label is
        // printed. The pairs are taken by reference, as the text is changed in place.
        if (!MayViewPurchasePrice(CurrentSession()))
            for (auto& [name, text] : order.memos)
                if (name == u"Memo_sum"_s)
                    text = u"合计金额："_s;
        TForm_PackageBill holder(this);
        holder.Print(5, order);
    });
}

void TForm_order::SpeedButton1Click()
{
    if (m_model->rowCount() == 0)
        return;
    commitPendingEdit();
    if (!Msg::confirmDestructive(u"确定删除整个单据吗？"_s))
        return;
    guarded([this] {
        DeletePurchaseOrder(MainDb(), CurrentSession(), orderNumber());
        // Reached only when the deletion did not throw; after a failure the lines stay on show.
        setLoaded(false);
    });
}

void TForm_order::SpeedButton3Click()
{
    commitPendingEdit();
    guarded([this] {
        const QString number = orderNumber();
        // Like the print, the export reads the stored lines in id order and not the grid, which is
        // why the open edit is committed first.
        auto rows = listexport::QueryRows(
            MainDb(), u"SELECT %1 FROM 采购单 WHERE 单据编号 = ? ORDER BY id"_s.arg(OrderRowColumns(CurrentSession())),
            {number}, u"采购单"_s);
        listexport::ListExportOptions options;
        options.namePart = number;
        listexport::RunExcelExport(this, listexport::ListWindow::PurchaseOrder, *rows, options);
    });
}
