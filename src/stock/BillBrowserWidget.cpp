/*
 * Runs one window for two kinds of stock bill, with the side fixed at construction choosing the
 * captions, columns, tables and delete routine. Loading the list goes through openList, which
 * remembers the filter, fills the bill model and makes a row current. The current row then drives
 * currentChanged, which fills the header boxes and queries that bill's lines. Printing and
 * deleting act on the same current row, and deletion reopens the list with the remembered filter.
 */
#include "stock/BillBrowserWidget.h"
#include "ui_BillBrowserWidget.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "reports/ReportRows.h"
#include "reports/TForm_PackageBill.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockLedger.h"
#include "stock/StockListUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

BillBrowserWidget::BillBrowserWidget(BillSide side, QWidget* parent)
    : QWidget(parent), ui(new Ui::BillBrowserWidget), m_side(side), m_bills(new SqlListModel(MainDb(), this)),
      m_lines(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    const bool out = side == BillSide::Out;
    setWindowTitle(out ? u"出库单"_s : u"入库单"_s);
    ui->Label_heading->setText(out ? u"－出库单－"_s : u"入库单"_s);
    ui->Label4->setText(out ? u"出库原因："_s : u"入库原因："_s);
    ui->ComboBox1->addItems(BillSearchModes(side));
    // Neither call emits activated, so nothing is queried here; FormShow does the first load.
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(u"显示全部 "_s);

    ShowList(ui->DBGrid1, m_bills, BillListColumns(side));
    ShowList(ui->DBGrid2, m_lines, BillLineColumns(side, CurrentSession()));
    QStringList header{u"单据编号"_s, u"经办人"_s, u"填单时间"_s, CauseColumn(side)};
    if (!out)
        header.append(u"供应商"_s);
    // These fields are read by name in currentChanged and SpeedButton4Click. The supplier exists
    // for stock-in bills only, so the stock-out side must not ask for it.
    m_bills->setExtraFields(header);
    // currentChanged is called directly because currentRowChanged stays silent when the row number
    // is unchanged, even if sorting has put another bill there.
    SortOnTitleClick(ui->DBGrid1, m_bills, [this](int row) {
        ui->DBGrid1->setCurrentIndex(m_bills->index(row, 0));
        currentChanged();
    });
    // A view gets a new selection model whenever its model is set, so this connection has to
    // follow the ShowList call.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    connect(ui->ComboBox1, &QComboBox::activated, this, &BillBrowserWidget::ComboBox1Change);
    connect(ui->Edit_Find, &QLineEdit::returnPressed, this, &BillBrowserWidget::suiButton1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &BillBrowserWidget::suiButton1Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &BillBrowserWidget::SpeedButton4Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &BillBrowserWidget::SpeedButton1Click);
}

// The two models are children of the widget and go with it; only the ui object needs deleting
// here.
BillBrowserWidget::~BillBrowserWidget() { delete ui; }

void BillBrowserWidget::FormShow()
{
    guarded([this] { openList(AllBills(m_side)); });
    ui->Edit_Find->setFocus();
}

void BillBrowserWidget::openList(const BillFilter& filter, int row)
{
    m_filter = filter;
    m_bills->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(BillKey), QString::fromUtf16(BillOrder));
    // The row is clamped because a deletion can shorten the list: with 5 bills and row 4 deleted,
    // 4 remain and row 3 becomes current. An empty list is skipped, since the upper bound would be
    // -1, below the lower one.
    if (m_bills->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_bills->index(std::clamp(row, 0, m_bills->rowCount() - 1), 0));
    currentChanged();
}

QString BillBrowserWidget::currentNumber() const
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    return index.isValid() ? m_bills->value(index.row(), u"单据编号"_s).toString().trimmed() : QString();
}

void BillBrowserWidget::currentChanged()
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    // Row -1 stands for no current bill; the header boxes are then emptied and the lines are
    // queried with an empty number.
    const int row = index.isValid() ? index.row() : -1;
    const auto text = [&](const QString& field) { return row >= 0 ? m_bills->value(row, field).toString() : QString(); };
    ui->DBEdit1->setText(text(u"单据编号"_s));
    ui->DBEdit2->setText(text(u"填单时间"_s));
    ui->DBEdit3->setText(text(u"经办人"_s));
    ui->DBEdit4->setText(text(CauseColumn(m_side)));
    guarded([this] {
        const BillFilter lines = BillLines(m_side, currentNumber());
        m_lines->setQuery(lines.fromWhere, lines.params, u"id"_s);
    });
    updateStatus();
}

void BillBrowserWidget::updateStatus() { ShowListStatus(ui->StatusPanel0, ui->StatusPanel1, ui->DBGrid1, m_bills); }

void BillBrowserWidget::ComboBox1Change()
{
    // Only the show-all mode reloads at once. Any other mode just moves the focus, and the search
    // waits for Enter or the button.
    if (ui->ComboBox1->currentText() == u"显示全部"_s)
        guarded([this] { openList(AllBills(m_side)); });
    ui->Edit_Find->setFocus();
}

void BillBrowserWidget::suiButton1Click()
{
    RunListSearch(
        ui->Edit_Find, m_bills, true, [this] { return SearchBills(m_side, ui->ComboBox1->currentText(), ui->Edit_Find->text()); },
        [this](const BillFilter& filter) { openList(filter); });
}

void BillBrowserWidget::SpeedButton4Click()
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    if (!index.isValid())
        return;
    guarded([&] {
        const int row = index.row();
        BillHeader h;
        h.number = currentNumber();
        h.handledBy = m_bills->value(row, u"经办人"_s).toString();
        h.cause = m_bills->value(row, CauseColumn(m_side)).toString();
        h.date = m_bills->value(row, u"填单时间"_s).toString();
        if (m_side == BillSide::In)
            h.supplier = m_bills->value(row, u"供应商"_s).toString();
        // Sale-side bills always print prices; stock-in bills need the purchase price right. In
        // the restricted column list the price columns become NULL under their usual names, so the
        // rows keep those fields.
        const bool prices = m_side == BillSide::Out || MayViewPurchasePrice(CurrentSession());
        const QString table = BillTable(m_side);
        // Without the right to see purchase prices a stock-in bill prints without them.
        const QString columns = prices ? u"*"_s
                                       : u"单据编号, 填单时间, 经办人, 供应商, 入库原因, 商品编号, 商品名称, 所属类别, 规格, 单位, "
                                         "数量, NULL AS 进货单价, NULL AS 总金额, 备注"_s;
        TemplateDocument bill;
        bill.templateFile = m_side == BillSide::Out ? u"billout.frf"_s : u"billin1.frf"_s;
        bill.rows = reports::ReadRows(MainDb(), u"SELECT %1 FROM %2 WHERE 单据编号 = ? ORDER BY id"_s.arg(columns, table),
                                      {h.number}, {table});
        bill.memos = BillMemos(m_side, h, BillTotal(MainDb(), m_side, h.number), CurrentSession().now());
        // The total is also a purchase figure, so its memo is cut back to the bare label.
        if (!prices)
            for (auto& [name, text] : bill.memos)
                if (name == u"Memo_sum"_s)
                    text = u"合计金额："_s;
        TForm_PackageBill holder(this);
        holder.Print(m_side == BillSide::Out ? 2 : 1, bill);
    });
}

void BillBrowserWidget::SpeedButton1Click()
{
    guarded([this] {
        // The right is checked before the question, so a user without it is never asked to
        // confirm.
        RequireRight(CurrentSession(), rights::StockInOut);
        const QString number = currentNumber();
        if (number.isEmpty())
            return;
        if (!Msg::confirmDestructive(u"库存将引起变动，确定删除吗？"_s))
            return;
        // The row is taken before the deletion, as reloading the list changes the current index.
        // If the deletion throws, both the reload and the success message are skipped.
        const int row = ui->DBGrid1->currentIndex().row();
        if (m_side == BillSide::Out)
            DeleteStockOutBill(MainDb(), CurrentSession(), number);
        else
            DeleteStockInBill(MainDb(), CurrentSession(), number);
        // Both lists are read again, so a deleted bill is not left listed without its lines.
        openList(m_filter, row);
        Msg::info(m_side == BillSide::Out ? u"出库单被删除！"_s : u"入库单被删除！"_s);
    });
}

// Loads its list while being constructed, so the creator need not call FormShow.
TForm_billSh::TForm_billSh(QWidget* parent) : BillBrowserWidget(BillSide::Out, parent)
{
    setObjectName(u"TForm_billSh"_s);
    FormShow();
}

TForm_bill_IN::TForm_bill_IN(QWidget* parent) : BillBrowserWidget(BillSide::In, parent)
{
    setObjectName(u"TForm_bill_IN"_s);
    FormShow();
}
