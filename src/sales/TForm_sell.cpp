/*
 * Runs the direct-sale window, from typing the goods and the buyer to posting and printing the
 * bill. m_bill holds the text of the lines and the grid mirrors it: edits enter through
 * StringGrid1SetEditText, and showLine writes the results back. The buyer's member level sets the
 * terms and the price level used for lines filled afterwards. BitBtn1Click gathers everything into
 * one form, checks it, asks its questions, posts it and prepares the next bill. m_filling marks
 * writes made by the program, so that change handlers ignore them. Lines count from 1, grid rows
 * from 0.
 */
#include "sales/TForm_sell.h"
#include "ui_TForm_sell.h"

#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/SettingsRow.h"
#include "customers/MemberLevels.h"
#include "customers/TForm_selCustomer.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "money/MoneyBook.h"
#include "reports/ReportRows.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TemplateSources.h"
#include "stock/TForm_selgoods.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QScopedValueRollback>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are the grid's column numbers, in the order of the header labels. Tests such as
// column >= ColQuantity and loops from ColCode to ColAmount depend on this order.
enum Column { ColLine, ColCode, ColName, ColUnit, ColSpec, ColQuantity, ColPrice, ColDiscount, ColAmount };

// The grid's editor reports every keystroke, as the bill reacts to each one (a longer code refills the
// line as soon as it matches other goods).
class KeystrokeDelegate : public QStyledItemDelegate {
public:
    KeystrokeDelegate(TForm_sell* window, QObject* parent) : QStyledItemDelegate(parent), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            const int line = index.row() + 1;
            const int column = index.column();
            // textEdited reports only what the user types, not setText, so a text the program puts
            // into the editor does not come back as an edit. With the window as context, the
            // connection ends when the window does.
            QObject::connect(edit, &QLineEdit::textEdited, m_window,
                             [w = m_window, line, column](const QString& text) {
                                 guarded([&] { w->StringGrid1SetEditText(line, column, text); });
                             });
        }
        return editor;
    }

private:
    TForm_sell* m_window;
};

// Returns a reference, so the same lookup serves reading and writing. Any column not listed,
// ColLine included, falls through to the amount; callers must keep ColLine out.
QString& cell(sales::SaleLineText& l, int column)
{
    switch (column) {
    case ColCode: return l.code;
    case ColName: return l.name;
    case ColUnit: return l.unit;
    case ColSpec: return l.spec;
    case ColQuantity: return l.quantity;
    case ColPrice: return l.price;
    case ColDiscount: return l.discount;
    default: return l.amount;
    }
}

// Offered when the table 汇款方式 has no rows.
const QStringList DefaultMethods{u"现金"_s, u"支票"_s, u"暂欠款"_s, u"帐号一"_s, u"帐号二"_s};

} // namespace

// The grid is built first and FormShow runs last, as FormShow places the picker button that
// setupGrid creates. The combo boxes whose lineEdit() is connected here must stay editable,
// because a box that is not editable has no line edit.
TForm_sell::TForm_sell(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_sell)
{
    ui->setupUi(this);
    setupGrid();

    connect(ui->suiEdit2, &QLineEdit::returnPressed, this, [this] { guarded([this] { suiEdit2KeyPress(); }); });
    connect(ui->Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { guarded([&] { Edit3Change(t); }); });
    connect(ui->Edit3, &QLineEdit::returnPressed, this, [this] { guarded([this] { Edit3KeyPress(); }); });
    // The shortcut works only while Edit3 itself has the focus.
    auto* pickCustomer = new QShortcut(QKeySequence(u"Ctrl+S"_s), ui->Edit3, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pickCustomer, &QShortcut::activated, this, &TForm_sell::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_sell::Button1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_sell::BitBtn1Click);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TForm_sell::BitBtn5Click);

    // Enter walks through the buyer's boxes.
    const QList<std::pair<QLineEdit*, QWidget*>> chain{
        {ui->Edit8, ui->ComboBox1},       {ui->ComboBox1->lineEdit(), ui->Edit4}, {ui->Edit4, ui->Edit5},
        {ui->Edit5, ui->Edit6},           {ui->Edit6, ui->Edit7},                 {ui->Edit7, ui->suiComboBox1}};
    // Each lambda copies its target pointer, as the loop variables are gone by the time Enter is
    // pressed.
    for (const auto& [from, to] : chain)
        connect(from, &QLineEdit::returnPressed, to, [to = to] { to->setFocus(); });
    // When the program fills the buyer's boxes this handler stays quiet; the filling method's
    // caller applies the level once, after all boxes are set.
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            guarded([this] { applyMemberLevel(); });
    });
    // Enter applies the level even if the text has not changed, then skips to the received amount.
    connect(ui->suiComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        guarded([this] { applyMemberLevel(); });
        ui->Edit14->setFocus();
    });
    connect(ui->suiComboBox2, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            guarded([this] { priceLevelChosen(); });
    });
    connect(ui->ComboBox2, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { guarded([&] { methodChanged(t); }); });
    connect(ui->Edit14, &QLineEdit::returnPressed, this, [this] { receivedEnter(ui->ComboBox2); });
    connect(ui->ComboBox2->lineEdit(), &QLineEdit::returnPressed, this, [this] { receivedEnter(ui->BitBtn1); });

    guarded([this] { FormShow(); });
}

TForm_sell::~TForm_sell() { delete ui; }

// Gives every cell an item, which showLine and the change handler use without a null check. The
// items are set before cellChanged is connected, so building the grid is not taken for editing.
void TForm_sell::setupGrid()
{
    QTableWidget* g = ui->StringGrid1;
    g->setColumnCount(9);
    g->setRowCount(sales::SaleLineCount);
    g->setHorizontalHeaderLabels({QString(), u"编号"_s, u"名称"_s, u"单位"_s, u"规格"_s, u"数目"_s, u"单价"_s, u"折扣"_s,
                                  u"金额"_s});
    const int widths[] = {18, 100, 230, 30, 58, 28, 38, 28, 38};
    for (int c = 0; c < 9; ++c)
        g->setColumnWidth(c, widths[c] + 12); // the old widths plus room for the frame of today's fonts
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(19 + 4);
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setItemDelegate(new KeystrokeDelegate(this, g));
    for (int r = 0; r < sales::SaleLineCount; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r + 1));
        // Enabled but not editable, so the line numbers cannot be typed over.
        number->setFlags(Qt::ItemIsEnabled);
        g->setItem(r, ColLine, number);
        for (int c = ColCode; c <= ColAmount; ++c)
            g->setItem(r, c, new QTableWidgetItem());
    }
    // A cell the editor committed (pasted, or typed and left): the same handling as a keystroke.
    connect(g, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling || column == ColLine)
            return;
        // Typed text has already reached the bill through the delegate, so a commit with the same
        // text is skipped; otherwise a bad number would be reported twice. Pasted text differs
        // from the bill and goes on.
        const QString text = ui->StringGrid1->item(row, column)->text();
        if (text != cell(m_bill.line(row + 1), column))
            guarded([&] { StringGrid1SetEditText(row + 1, column, text); });
    });
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int column) { selectCell(row, column); });
    g->installEventFilter(this);

    // The button is a child of the viewport, so the coordinates visualRect gives can be used for
    // it directly. It takes no focus, which leaves the grid's current cell in charge.
    m_picker = new QPushButton(u"..."_s, g->viewport());
    m_picker->setObjectName(u"BitBtn4"_s);
    m_picker->setFixedSize(22, 19);
    m_picker->setFocusPolicy(Qt::NoFocus);
    connect(m_picker, &QPushButton::clicked, this, &TForm_sell::BitBtn4Click);
}

void TForm_sell::replaceItems(QComboBox* box, const QStringList& items)
{
    // With no items the box keeps its present list and text.
    if (items.isEmpty())
        return;
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // Adding items to an empty box can make the first one current, so the selection and the text
    // are reset to leave the box blank.
    box->setCurrentIndex(-1);
    box->setCurrentText(QString());
}

// Prepares the window for a bill: lists, date, number, terms and starting line. It runs at
// construction and again after each posted sale, so it must not rely on a fresh window. It leaves
// the grid's lines and the buyer's text boxes alone; BitBtn1Click clears those itself.
void TForm_sell::FormShow()
{
    Db& db = MainDb();
    ui->Edit2->setText(CurrentSession().operatorName);
    m_bill.applyTerms({m_bill.allowedPriceLevel(), 1});
    // This number is for display: readForm does not pass it on, and the number of the saved sale
    // comes back from PostDirectSale.
    ui->Edit1->setText(NextDocumentNumber(db, DocumentKind::DirectSale));
    {
        const QSignalBlocker block(ui->suiComboBox1);
        replaceItems(ui->suiComboBox1, customers::MemberLevelNames(db));
    }
    QStringList classes;
    QSqlQuery q = db.exec(u"SELECT 类别 FROM 客户类别目录 ORDER BY id"_s);
    while (q.next())
        classes << q.value(0).toString();
    replaceItems(ui->ComboBox1, classes);
    QStringList methods;
    QSqlQuery mq = db.exec(u"SELECT 汇款方式 FROM 汇款方式 ORDER BY id"_s);
    while (mq.next())
        methods << mq.value(0).toString();
    replaceItems(ui->ComboBox2, methods.isEmpty() ? DefaultMethods : methods);
    // replaceItems blocks the box's signals, so the bank tick is brought in line by hand. The box
    // is blank at this point, which clears the tick.
    methodChanged(ui->ComboBox2->currentText());
    CurrentLine = 1;
    placePicker(0);
    ui->suiEdit1->setText(DateText(CurrentSession().today()));
    ui->Edit3->setFocus();
}

// Copies one line of the bill to the grid, writing just the cells that differ. m_filling keeps
// cellChanged from treating these writes as edits and calling back into StringGrid1SetEditText.
// The rollback restores the earlier value, so calls made while m_filling is already set stay
// correct.
void TForm_sell::showLine(int line)
{
    const QScopedValueRollback filling(m_filling, true);
    sales::SaleLineText& l = m_bill.line(line);
    for (int c = ColCode; c <= ColAmount; ++c) {
        QTableWidgetItem* item = ui->StringGrid1->item(line - 1, c);
        if (item->text() != cell(l, c))
            item->setText(cell(l, c));
    }
}

void TForm_sell::showAll()
{
    for (int n = 1; n <= sales::SaleLineCount; ++n)
        showLine(n);
}

// Writes the same total as due and received, so the two texts agree until the operator changes
// one.
void TForm_sell::sumSaleLines()
{
    // Every run overwrites what the operator typed into 实收.
    const QString total = m_bill.total();
    ui->Edit15->setText(total);
    ui->Edit14->setText(total);
}

// Puts the picker button at the right end of the row's code cell. QRect::right() is the last pixel
// inside the cell, hence the + 1: in a cell from x 30 to 140 a button 22 wide starts at 140 - 22 +
// 1 = 119 and ends at 140.
void TForm_sell::placePicker(int row)
{
    const QRect r = ui->StringGrid1->visualRect(ui->StringGrid1->model()->index(row, ColCode));
    m_picker->move(r.right() - m_picker->width() + 1, r.top());
    m_picker->raise();
    m_picker->show();
}

// Follows the grid's current cell. CurrentLine, the line that the picker and the barcode box fill,
// moves only when a code cell is entered; in other columns it keeps its value and the button
// hides. Entering quantity, price, discount or amount recalculates the line.
void TForm_sell::selectCell(int row, int column)
{
    if (row < 0)
        return;
    if (column == ColCode) {
        placePicker(row);
        CurrentLine = row + 1;
    } else {
        m_picker->hide();
    }
    if (column >= ColQuantity) {
        m_bill.updateAmount(row + 1);
        showLine(row + 1);
    }
}

// Fills a line at the price level chosen in suiComboBox2 at this moment. Callers put the goods
// code into the bill's line first.
void TForm_sell::fillLine(int line, const sales::SaleGoods& goods)
{
    m_bill.fill(line, goods, ui->suiComboBox2->currentText());
    showLine(line);
}

// Takes in one edit, from a keystroke or a committed cell. The text goes into the bill first, then
// the column decides: a code may refill the line from the goods, and numbers recalculate the
// amount and the totals. Name, unit and spec are just stored. Lines or columns out of range are
// ignored.
void TForm_sell::StringGrid1SetEditText(int line, int column, const QString& text)
{
    if (line < 1 || line > sales::SaleLineCount || column < ColCode || column > ColAmount)
        return;
    cell(m_bill.line(line), column) = text;
    if (column == ColCode) {
        // A text that matches no goods changes nothing else: a longer code may still match.
        const auto goods = sales::GoodsByCode(MainDb(), text);
        if (goods)
            fillLine(line, *goods);
        showLine(line);
        // After a code match the totals are rewritten only at the end of the list: on the last
        // line, or when the next line has no code. The last line is tested first, so no line
        // beyond the grid is asked for.
        if (goods && (line == sales::SaleLineCount || m_bill.line(line + 1).code.isEmpty()))
            sumSaleLines();
        return;
    }
    if (column >= ColQuantity) {
        // An empty cell passes without a message. A text that is no number is reported but stays
        // in the bill, and the calculation still runs.
        if (!text.isEmpty() && !sales::NumberOf(text))
            Msg::info(u"该项目应该为数字！"_s);
        m_bill.updateAmount(line);
        showLine(line);
        sumSaleLines();
    }
}

// Enter moves right through the cells, for example from unit to spec. From the code, the amount or
// the number column, or with no current cell, it goes to the code of the next row, stopping at the
// last row.
void TForm_sell::StringGrid1KeyPress()
{
    QTableWidget* g = ui->StringGrid1;
    const int row = qMax(g->currentRow(), 0);
    const int column = g->currentColumn();
    if (column == ColCode || column == ColAmount || column <= ColLine)
        g->setCurrentCell(qMin(row + 1, sales::SaleLineCount - 1), ColCode);
    else
        g->setCurrentCell(row, column + 1);
}

bool TForm_sell::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->StringGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            StringGrid1KeyPress();
            // Returning true keeps Enter from the table's own key handling.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_sell::moveDown()
{
    QTableWidget* g = ui->StringGrid1;
    const int column = g->currentColumn() < 0 ? ColCode : g->currentColumn();
    g->setCurrentCell(qMin(qMax(g->currentRow(), 0) + 1, sales::SaleLineCount - 1), column);
}

void TForm_sell::BitBtn4Click()
{
    TForm_selgoods picker(this);
    ExecDialog(picker);
    if (picker.GoodsCode.isEmpty())
        return; // nothing chosen: the line stays as it was
    guarded([&] {
        m_bill.line(CurrentLine).code = picker.GoodsCode;
        fillLine(CurrentLine, {picker.GoodsCode, picker.GoodsName, picker.MeasureUnit, picker.Spec, picker.RetailPrice,
                               picker.MemberPrice, picker.WholesalePrice});
        sumSaleLines();
        ui->StringGrid1->setCurrentCell(qMin(CurrentLine, sales::SaleLineCount - 1), ColCode);
    });
}

// Looks up the barcode, fills CurrentLine and clears the box for the next code. The totals follow
// the same rule as for a typed goods code.
void TForm_sell::suiEdit2KeyPress()
{
    const QString code = ui->suiEdit2->text().trimmed();
    if (!code.isEmpty()) {
        if (const auto goods = sales::GoodsByBarcode(MainDb(), code)) {
            m_bill.line(CurrentLine).code = goods->code;
            fillLine(CurrentLine, *goods);
            if (CurrentLine == sales::SaleLineCount || m_bill.line(CurrentLine + 1).code.isEmpty())
                sumSaleLines();
            // Advanced here because moveDown changes CurrentLine only when the grid is in the code
            // column.
            CurrentLine = qMin(CurrentLine + 1, sales::SaleLineCount);
        } else {
            Msg::info(u"该条码的商品不存在，请在商品目录增加！"_s);
        }
    }
    ui->suiEdit2->clear();
    moveDown();
}

// Copies a stored customer into the boxes without setting off the member level handler. The terms
// are not touched, so the caller has to run applyMemberLevel afterwards.
void TForm_sell::fillBuyer(const customers::Customer& c)
{
    const QScopedValueRollback filling(m_filling, true);
    ui->Edit8->setText(c.details.name);
    ui->ComboBox1->setCurrentText(c.details.customerClass);
    ui->Edit4->setText(c.details.phone);
    ui->Edit5->setText(c.details.email);
    ui->Edit6->setText(c.details.address);
    ui->Edit7->setText(c.details.postCode);
    ui->suiComboBox1->setCurrentText(c.details.memberLevel);
}

void TForm_sell::clearBuyer()
{
    const QScopedValueRollback filling(m_filling, true);
    for (QLineEdit* e : {ui->Edit8, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7})
        e->clear();
    ui->ComboBox1->setCurrentText(QString());
    ui->suiComboBox1->setCurrentText(QString());
}

// Looks up the buyer on each change of the 网名, typed or set by the program, unless m_filling is
// set. A name that matches nobody empties the buyer's boxes, so details typed before the name is
// finished are lost.
void TForm_sell::Edit3Change(const QString& text)
{
    if (m_filling)
        return;
    // The limit counts GBK bytes, in which a Chinese character takes two: five of them count as
    // 10. A name over the limit is not looked up and the boxes stay as they are.
    if (GbkByteLength(text) > customers::DirectSaleNetNameLimit) {
        Msg::info(u"编号/网名请简写！"_s);
        ui->Edit3->setFocus();
        return;
    }
    if (const auto customer = customers::FindCustomer(MainDb(), text.trimmed()))
        fillBuyer(*customer);
    else
        clearBuyer();
    applyMemberLevel();
}

// Enter confirms the name. A known customer is filled in and the focus goes to the received
// amount; for an unknown one it goes to the name box, so the details can be typed.
void TForm_sell::Edit3KeyPress()
{
    const QString text = ui->Edit3->text();
    if (text.trimmed().isEmpty()) {
        Msg::info(u"编号/网名不能为空！"_s);
        return;
    }
    if (GbkByteLength(text) > customers::DirectSaleNetNameLimit) {
        Msg::info(u"编号/网名太长，请简写！"_s);
        return;
    }
    if (const auto customer = customers::FindCustomer(MainDb(), text.trimmed())) {
        fillBuyer(*customer);
        ui->Edit14->setFocus();
        applyMemberLevel();
    } else {
        ui->Edit8->setFocus();
    }
}

void TForm_sell::Button1Click()
{
    TForm_selCustomer picker(this);
    ExecDialog(picker);
    if (picker.NetName.isEmpty())
        return;
    guarded([&] {
        // Must come before the boxes are filled: setting the name runs Edit3Change, which fills or
        // clears the same boxes and would overwrite the picker's values.
        ui->Edit3->setText(picker.NetName);
        {
            const QScopedValueRollback filling(m_filling, true);
            ui->Edit8->setText(picker.RealName);
            ui->ComboBox1->setCurrentText(picker.CustomerClass);
            ui->Edit4->setText(picker.Phone);
            ui->Edit5->setText(picker.Email);
            ui->Edit6->setText(picker.Address);
            ui->Edit7->setText(picker.PostCode);
            ui->suiComboBox1->setCurrentText(picker.MemberLevel);
        }
        ui->Edit14->setFocus();
        applyMemberLevel();
    });
}

// Passes the terms of the chosen member level to the bill, then shows the price level they allow.
// The box is set under m_filling, so priceLevelChosen does not take it for the operator's choice.
void TForm_sell::applyMemberLevel()
{
    m_bill.applyTerms(sales::TermsOfMemberLevel(MainDb(), ui->suiComboBox1->currentText()));
    const QScopedValueRollback filling(m_filling, true);
    ui->suiComboBox2->setCurrentText(m_bill.allowedPriceLevel());
}

// Checks a price level chosen by hand against the member level. If it is refused, the box returns
// to the permitted level, without running this check again. An accepted level needs no further
// step, as fillLine reads the box for each line filled later.
void TForm_sell::priceLevelChosen()
{
    Db& db = MainDb();
    const QString member = ui->suiComboBox1->currentText();
    if (const auto refusal = sales::PriceLevelRefusal(db, member, ui->suiComboBox2->currentText())) {
        Msg::info(*refusal);
        const QScopedValueRollback filling(m_filling, true);
        ui->suiComboBox2->setCurrentText(sales::AllowedHandLevel(db, member));
    }
}

// A blank method clears the tick without asking the database.
void TForm_sell::methodChanged(const QString& text)
{
    // The tick follows the method on every change; the operator may change it afterwards.
    ui->suiCheckBox1->setChecked(!text.trimmed().isEmpty() && money::IsBankAccount(MainDb(), text));
}

// Only warns, and moves on in either case; BitBtn1Click asks again before posting. The amounts are
// compared as text, so 10 and 10.00 count as different.
void TForm_sell::receivedEnter(QWidget* next)
{
    if (ui->Edit14->text() != ui->Edit15->text())
        Msg::info(u"实收款与应收款不符！"_s);
    next->setFocus();
}

// Empties the lines and both totals but leaves the buyer's boxes. BitBtn1Click also uses it after
// a sale.
void TForm_sell::BitBtn5Click()
{
    m_bill.clear();
    showAll();
    ui->Edit15->clear();
    ui->Edit14->clear();
}

// Gathers the boxes and the bill's lines into one form, with the texts as typed; trimming is left
// to those who use them.
sales::SaleForm TForm_sell::readForm() const
{
    sales::SaleForm f;
    f.buyer.netName = ui->Edit3->text();
    f.buyer.name = ui->Edit8->text();
    f.buyer.customerClass = ui->ComboBox1->currentText();
    f.buyer.phone = ui->Edit4->text();
    f.buyer.email = ui->Edit5->text();
    f.buyer.address = ui->Edit6->text();
    f.buyer.postCode = ui->Edit7->text();
    f.date = ui->suiEdit1->text();
    f.due = ui->Edit15->text();
    f.received = ui->Edit14->text();
    f.method = ui->ComboBox2->currentText();
    f.toCashBook = ui->suiCheckBox2->isChecked();
    f.toBank = ui->suiCheckBox1->isChecked();
    f.remarks = ui->suiMemo1->toPlainText();
    f.lines = m_bill.lines();
    return f;
}

void TForm_sell::focusField(const sales::SaleRefusal& refusal)
{
    switch (refusal.field) {
    case sales::SaleField::NetName: ui->Edit3->setFocus(); break;
    case sales::SaleField::Class: ui->ComboBox1->setFocus(); break;
    case sales::SaleField::Phone: ui->Edit4->setFocus(); break;
    case sales::SaleField::Due: ui->Edit15->setFocus(); break;
    case sales::SaleField::Received: ui->Edit14->setFocus(); break;
    case sales::SaleField::Date: ui->suiEdit1->setFocus(); break;
    case sales::SaleField::Method: ui->ComboBox2->setFocus(); break;
    case sales::SaleField::Grid:
        ui->StringGrid1->setFocus();
        ui->StringGrid1->setCurrentCell(refusal.line - 1, ColCode);
        break;
    }
}

// Posts the sale. Every check and question comes before PostDirectSale, so stopping at any of them
// saves nothing and keeps the window as typed. The form is read once, and the checks and the
// posting all see the same values.
void TForm_sell::BitBtn1Click()
{
    guarded([this] {
        Db& db = MainDb();
        const sales::SaleForm form = readForm();
        // A blank 网名 means that one is to be generated, if the operator agrees.
        const bool generate = form.buyer.netName.trimmed().isEmpty();
        if (generate && !Msg::askOkCancel(sales::GenerateNetNameQuestion)) {
            ui->Edit3->setFocus();
            return;
        }
        if (const auto refusal = sales::CheckSaleForm(db, form)) {
            // The focus is set before the throw, which leaves the rest of this lambda undone.
            focusField(*refusal);
            throw AppError(refusal->message);
        }
        if (form.received.trimmed() != form.due.trimmed() && !Msg::askOkCancel(sales::AmountsDifferQuestion)) {
            ui->Edit14->setFocus();
            return;
        }
        // A known buyer has to be confirmed, and the blacklist question comes only after that
        // first yes. Refusing either goes back to the name. A new or generated name just brings a
        // notice.
        if (!generate && customers::CustomerExists(db, form.buyer.netName.trimmed())) {
            if (!Msg::askOkCancel(sales::ExistingCustomerQuestion)
                || (customers::IsBlacklisted(db, form.buyer.netName.trimmed())
                    && !Msg::askYesNo(customers::BlacklistQuestion))) {
                ui->Edit3->setFocus();
                return;
            }
        } else {
            Msg::info(sales::NewCustomerMessage);
        }
        // Stays false when nothing is short. With a shortage, the setting 允许负库存 decides whether
        // the sale is refused or the operator may accept it, and that answer goes along to
        // PostDirectSale.
        bool shortageAccepted = false;
        if (!sales::SaleShortages(db, form).isEmpty()) {
            if (!SettingOn(db, u"允许负库存"_s))
                throw AppError(sales::ShortageRefusal);
            if (!Msg::askOkCancel(sales::ShortageQuestion, sales::ShortageCaption))
                return;
            shortageAccepted = true;
        }

        const sales::PostedSale posted = sales::PostDirectSale(db, CurrentSession(), form, shortageAccepted);
        // PrintSaleBill finds the goods by this number, so it has to be set before printing.
        SaleNo = posted.number;
        StockOutNo = posted.stockOutNumber;
        {
            // A generated 网名 is shown without looking it up, so the buyer's boxes keep what was typed.
            const QScopedValueRollback filling(m_filling, true);
            ui->Edit3->setText(posted.netName);
        }
        // The sale is already posted here; a missing points rate only brings a message.
        if (posted.points == customers::PointsResult::NoRate)
            Msg::info(customers::PointsRateMessage);
        Msg::info(sales::SoldMessage);
        // Printing must come before the reset below, because the bill takes the date, name, method
        // and amounts from the boxes that are about to be refilled or cleared.
        if (ui->CheckBox1->isChecked())
            PrintSaleBill(posted.netName);

        // The next bill: 备注, the check boxes and the grid's current cell stay.
        FormShow();
        // Not under m_filling, so clearing the name also runs Edit3Change, which applies the
        // member level afresh for the next buyer.
        ui->Edit3->clear();
        for (QLineEdit* e : {ui->Edit8, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit7, ui->Edit14, ui->Edit15})
            e->clear();
        BitBtn5Click();
    });
}

// Prints the sale just posted. The goods lines are fetched by SaleNo rather than copied from the
// grid, while the heading texts come from the window's boxes, which must still hold this sale.
void TForm_sell::PrintSaleBill(const QString& netName)
{
    guarded([&] {
        // A source of one row and one column, the sale's number, which GoodsLinesOf uses as its
        // key.
        report::DataSource trade(QStringList{u"交易编号"_s});
        trade.addRow(QVariantList{SaleNo});
        TemplateDocument bill;
        bill.templateFile = u"sellbill.frf"_s;
        bill.rows = reports::GoodsLinesOf(MainDb(), trade);
        bill.memos = templates::MemoTexts(bill.templateFile,
                                          {u"NO."_s + SaleNo, u"日期："_s + ui->suiEdit1->text(),
                                           u"客户ID："_s + netName.trimmed(), u"姓名："_s + ui->Edit8->text().trimmed(),
                                           u"收款方式："_s + ui->ComboBox2->currentText().trimmed(),
                                           u"应收："_s + ui->Edit15->text().trimmed(),
                                           u"实收："_s + ui->Edit14->text().trimmed()});
        TForm_PackageBill holder(this);
        holder.Print(4, bill);
    });
}
