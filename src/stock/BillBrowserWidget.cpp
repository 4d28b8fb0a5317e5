#include "stock/BillBrowserWidget.h"

#include "common/FormUi.h"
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

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QTableView* listView(QWidget* parent, const char* name)
{
    auto* v = named(new QTableView(parent), name);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 8);
    return v;
}

void setColumns(QTableView* view, SqlListModel* model, const QList<ListColumn>& columns)
{
    model->setColumns(columns);
    view->setModel(model);
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, columns[i].width);
    FitColumnsToTitles(view);
}

} // namespace

BillBrowserWidget::BillBrowserWidget(BillSide side, QWidget* parent)
    : QWidget(parent), m_side(side), m_bills(new SqlListModel(MainDb(), this)), m_lines(new SqlListModel(MainDb(), this))
{
    const bool out = side == BillSide::Out;
    setWindowTitle(out ? u"出库单"_s : u"入库单"_s);
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->addItems(BillSearchModes(side));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(u"显示全部 "_s);
    Edit_Find = named(new QLineEdit(this), "Edit_Find");
    BitBtn1 = named(new QPushButton(u"查询"_s, this), "BitBtn1");
    SpeedButton4 = named(new QPushButton(u"打印单据"_s, this), "SpeedButton4");
    SpeedButton1 = named(new QPushButton(u"删除单据"_s, this), "SpeedButton1");
    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(Edit_Find, 1);
    top->addWidget(BitBtn1);
    top->addStretch();
    top->addWidget(SpeedButton4);
    top->addWidget(SpeedButton1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    DBGrid1 = listView(splitter, "DBGrid1");
    auto* panel = new QWidget(splitter);
    auto* heading = named(new QLabel(out ? u"－出库单－"_s : u"入库单"_s, panel), "Label_heading");
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    DBEdit1 = named(new QLineEdit(panel), "DBEdit1");
    DBEdit2 = named(new QLineEdit(panel), "DBEdit2");
    DBEdit3 = named(new QLineEdit(panel), "DBEdit3");
    DBEdit4 = named(new QLineEdit(panel), "DBEdit4");
    auto* fields = new QHBoxLayout;
    const QList<std::pair<QString, QLineEdit*>> headerFields{{u"单据编号："_s, DBEdit1},
                                                       {u"日期："_s, DBEdit2},
                                                       {u"经办人："_s, DBEdit3},
                                                       {out ? u"出库原因："_s : u"入库原因："_s, DBEdit4}};
    for (const auto& [caption, e] : headerFields) {
        e->setReadOnly(true); // display fields of the current bill: nothing saves them
        fields->addWidget(new QLabel(caption, panel));
        fields->addWidget(e);
    }
    DBGrid2 = listView(panel, "DBGrid2");
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(heading);
    panelLayout->addLayout(fields);
    panelLayout->addWidget(DBGrid2, 1);

    StatusPanel0 = named(new QLabel(this), "StatusPanel0");
    StatusPanel1 = named(new QLabel(this), "StatusPanel1");
    auto* status = new QHBoxLayout;
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(status);

    setColumns(DBGrid1, m_bills, BillListColumns(side));
    setColumns(DBGrid2, m_lines, BillLineColumns(side, CurrentSession()));
    QStringList header{u"单据编号"_s, u"经办人"_s, u"填单时间"_s, CauseColumn(side)};
    if (!out)
        header.append(u"供应商"_s);
    m_bills->setExtraFields(header);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            const QVariant key = DBGrid1->currentIndex().isValid() ? m_bills->key(DBGrid1->currentIndex().row()) : QVariant();
            m_bills->sortByColumn(column);
            const int row = key.isValid() ? m_bills->rowOfKey(key) : 0;
            DBGrid1->setCurrentIndex(m_bills->index(std::max(row, 0), 0));
            currentChanged();
        });
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentChanged(); });
    connect(ComboBox1, &QComboBox::activated, this, &BillBrowserWidget::ComboBox1Change);
    connect(Edit_Find, &QLineEdit::returnPressed, this, &BillBrowserWidget::suiButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &BillBrowserWidget::suiButton1Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &BillBrowserWidget::SpeedButton4Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &BillBrowserWidget::SpeedButton1Click);
}

void BillBrowserWidget::FormShow()
{
    guarded([this] { openList(AllBills(m_side)); });
    Edit_Find->setFocus();
}

void BillBrowserWidget::openList(const BillFilter& filter, int row)
{
    m_filter = filter;
    m_bills->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(BillKey), QString::fromUtf16(BillOrder));
    if (m_bills->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_bills->index(std::clamp(row, 0, m_bills->rowCount() - 1), 0));
    currentChanged();
}

QString BillBrowserWidget::currentNumber() const
{
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? m_bills->value(index.row(), u"单据编号"_s).toString().trimmed() : QString();
}

void BillBrowserWidget::currentChanged()
{
    const QModelIndex index = DBGrid1->currentIndex();
    const int row = index.isValid() ? index.row() : -1;
    const auto text = [&](const QString& field) { return row >= 0 ? m_bills->value(row, field).toString() : QString(); };
    DBEdit1->setText(text(u"单据编号"_s));
    DBEdit2->setText(text(u"填单时间"_s));
    DBEdit3->setText(text(u"经办人"_s));
    DBEdit4->setText(text(CauseColumn(m_side)));
    guarded([this] {
        const BillFilter lines = BillLines(m_side, currentNumber());
        m_lines->setQuery(lines.fromWhere, lines.params, u"id"_s);
    });
    updateStatus();
}

void BillBrowserWidget::updateStatus()
{
    const QModelIndex index = DBGrid1->currentIndex();
    StatusPanel0->setText(RecordCountText(m_bills->totalCount()));
    StatusPanel1->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
}

void BillBrowserWidget::ComboBox1Change()
{
    if (ComboBox1->currentText() == u"显示全部"_s)
        guarded([this] { openList(AllBills(m_side)); });
    Edit_Find->setFocus();
}

void BillBrowserWidget::suiButton1Click()
{
    guarded([this] {
        BillFilter filter;
        try {
            filter = SearchBills(m_side, ComboBox1->currentText(), Edit_Find->text());
        } catch (const AppError&) {
            Edit_Find->clear();
            Edit_Find->setFocus();
            throw;
        }
        openList(filter);
        Edit_Find->setFocus();
        if (m_bills->totalCount() == 0)
            Msg::info(u"无此记录，请重新输入！"_s);
    });
}

void BillBrowserWidget::SpeedButton4Click()
{
    const QModelIndex index = DBGrid1->currentIndex();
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
        RequireRight(CurrentSession(), rights::StockInOut);
        const QString number = currentNumber();
        if (number.isEmpty())
            return;
        if (!Msg::askOkCancel(u"库存将引起变动，确定删除吗？"_s))
            return;
        const int row = DBGrid1->currentIndex().row();
        if (m_side == BillSide::Out)
            DeleteStockOutBill(MainDb(), CurrentSession(), number);
        else
            DeleteStockInBill(MainDb(), CurrentSession(), number);
        // Both lists are read again, so a deleted bill is not left listed without its lines.
        openList(m_filter, row);
        Msg::info(m_side == BillSide::Out ? u"出库单被删除！"_s : u"入库单被删除！"_s);
    });
}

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
