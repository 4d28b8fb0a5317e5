#include "stock/TForm_viewstock.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "reports/ListExportUi.h"
#include "reports/TForm_stock_report.h"
#include "reports/TForm_stockdetailReport.h"
#include "stock/GoodsCatalogue.h"
#include "stock/PurchaseOrdersUi.h"
#include "stock/TForm_stock_detail.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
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

QLabel* legend(QWidget* parent, const QColor& colour, const QString& text, QHBoxLayout* into)
{
    auto* square = new QLabel(parent);
    square->setFixedSize(12, 12);
    square->setStyleSheet(u"background-color: %1;"_s.arg(colour.name()));
    into->addWidget(square);
    auto* label = new QLabel(text, parent);
    into->addWidget(label);
    return label;
}

} // namespace

TForm_viewstock::TForm_viewstock(QWidget* parent) : QWidget(parent), m_model(new SqlListModel(MainDb(), this))
{
    setObjectName(u"TForm_viewstock"_s);
    setWindowTitle(u"当前库存"_s);

    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->addItems(StockSearchModes());
    ComboBox1->setMaxVisibleItems(15);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString::fromUtf16(StockFuzzyCaption));
    Edit_Find = named(new QLineEdit(this), "Edit_Find");
    SpeedButton1 = named(new QPushButton(u"查询"_s, this), "SpeedButton1");
    suiCheckBox1 = named(new QCheckBox(u"隐藏零库存商品"_s, this), "suiCheckBox1");
    SpeedButton2 = named(new QPushButton(u"Excel"_s, this), "SpeedButton2");
    SpeedButton3 = named(new QPushButton(u"列表"_s, this), "SpeedButton3");
    SpeedButton4 = named(new QPushButton(u"明细"_s, this), "SpeedButton4");
    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(Edit_Find, 1);
    top->addWidget(SpeedButton1);
    top->addStretch();
    top->addWidget(suiCheckBox1);
    top->addWidget(SpeedButton2);
    top->addWidget(SpeedButton3);
    top->addWidget(SpeedButton4);

    auto* splitter = new QSplitter(this);
    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(u"商品分类"_s, side));
    TreeView1 = named(new QTreeWidget(side), "TreeView1");
    TreeView1->setHeaderHidden(true);
    sideLayout->addWidget(TreeView1);
    DBGrid1 = named(new QTableView(splitter), "DBGrid1");
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette selected = DBGrid1->palette();
    selected.setColor(QPalette::Highlight, QColor(0, 0, 128));
    selected.setColor(QPalette::HighlightedText, Qt::white);
    DBGrid1->setPalette(selected);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 850});

    Edit2 = named(new QLineEdit(this), "Edit2");
    Edit2->setReadOnly(true);
    BitBtn2 = named(new QPushButton(u"明细"_s, this), "BitBtn2");
    SpeedButton6 = named(new QPushButton(u"采购单"_s, this), "SpeedButton6");
    SpeedButton5 = named(new QPushButton(u"删除"_s, this), "SpeedButton5");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(named(new QLabel(u"库存总价值："_s, this), "Label1"));
    bottom->addWidget(Edit2);
    legend(this, QColor(255, 0, 0), u"库存＜警戒"_s, bottom);
    legend(this, QColor(0, 0, 255), u"库存＜订购"_s, bottom);
    bottom->addStretch();
    bottom->addWidget(BitBtn2);
    bottom->addWidget(SpeedButton6);
    bottom->addWidget(SpeedButton5);

    StatusPanel0 = named(new QLabel(this), "StatusPanel0");
    StatusPanel1 = named(new QLabel(this), "StatusPanel1");
    StatusPanel2 = named(new QLabel(this), "StatusPanel2");
    auto* status = new QHBoxLayout;
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1);
    status->addWidget(StatusPanel2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    layout->addLayout(status);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    QAction* N9 = PopupMenu1->addAction(u"做标记"_s);
    N9->setObjectName(u"N9"_s);
    QAction* N10 = PopupMenu1->addAction(u"撤销标记"_s);
    N10->setObjectName(u"N10"_s);
    PopupMenu1->addSeparator();
    QAction* N7 = PopupMenu1->addAction(u"刷新"_s);
    N7->setObjectName(u"N7"_s);
    connect(N9, &QAction::triggered, this, [this] { markCurrent(true); });
    connect(N10, &QAction::triggered, this, [this] { markCurrent(false); });
    connect(N7, &QAction::triggered, this, &TForm_viewstock::refresh);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(DBGrid1->viewport()->mapToGlobal(pos)); });

    // The list.
    m_model->setColumns(StockColumns(CurrentSession()));
    m_model->setExtraFields({u"flag"_s, u"库存"_s, u"订货量"_s, u"警戒库存"_s, u"进货单价"_s, u"商品编号"_s});
    m_model->rowRole = [this](const SqlListModel&, int row, int role) { return rowRole(row, role); };
    DBGrid1->setModel(m_model);
    for (int i = 0; i < m_model->columns().size(); ++i)
        DBGrid1->setColumnWidth(i, m_model->columns()[i].width);
    FitColumnsToTitles(DBGrid1);
    DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            const qint64 id = currentId();
            m_model->sortByColumn(column);
            selectRow(std::max(m_model->rowOfKey(id), 0));
        });
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateStatus(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { BitBtn2Click(); });

    connect(ComboBox1, &QComboBox::activated, this, &TForm_viewstock::suitempComboBox1Change);
    connect(Edit_Find, &QLineEdit::returnPressed, this, &TForm_viewstock::suiButton1Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm_viewstock::suiButton1Click);
    connect(TreeView1, &QTreeWidget::itemClicked, this, &TForm_viewstock::suitempTreeView1Click);
    connect(suiCheckBox1, &QCheckBox::clicked, this, &TForm_viewstock::suiCheckBox1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton4Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_viewstock::BitBtn2Click);
    connect(SpeedButton5, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton5Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton6Click);

    guarded([this] { FormShow(); });
}

void TForm_viewstock::FormShow()
{
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {QString::fromUtf16(AllClassesCaption)});
    for (const QString& c : StockClasses(MainDb()))
        new QTreeWidgetItem(root, {c});
    TreeView1->expandAll();
    TreeView1->setCurrentItem(root);
    suiCheckBox1->setChecked(HideZeroStock(MainDb()));
    // The first list holds every row; the zero-stock setting applies from the first class click.
    m_base = AllStock();
    openList(m_base);
    showValue(QString());
    TreeView1->setFocus();
}

qint64 TForm_viewstock::currentId() const
{
    const QModelIndex index = DBGrid1->currentIndex();
    return index.isValid() ? m_model->key(index.row()).toLongLong() : 0;
}

void TForm_viewstock::openList(const StockFilter& filter, qint64 selectId)
{
    m_current = filter;
    m_model->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(StockKey), QString::fromUtf16(StockOrder));
    selectRow(selectId ? std::max(m_model->rowOfKey(selectId), 0) : 0);
}

void TForm_viewstock::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        DBGrid1->setCurrentIndex(m_model->index(row, 0));
        DBGrid1->scrollTo(m_model->index(row, 0));
    }
    updateStatus();
}

void TForm_viewstock::updateStatus()
{
    const QModelIndex index = DBGrid1->currentIndex();
    StatusPanel0->setText(RecordCountText(m_model->totalCount()));
    StatusPanel1->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
    if (!index.isValid() || !MayViewPurchasePrice(CurrentSession())) {
        StatusPanel2->clear();
        return;
    }
    StatusPanel2->setText(CurrentValueText(Money::fromDb(m_model->value(index.row(), u"进货单价"_s)),
                                           m_model->value(index.row(), u"库存"_s).toLongLong()));
}

void TForm_viewstock::showValue(const QString& goodsClass)
{
    // The value tells the purchase prices: shown only to who may see them.
    Edit2->setText(MayViewPurchasePrice(CurrentSession()) ? StockValueText(StockValue(MainDb(), goodsClass))
                                                          : QString());
}

QVariant TForm_viewstock::rowRole(int row, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return {};
    const std::optional<RowColours> c = StockRowColours(
        m_model->value(row, u"flag"_s).toInt() != 0, m_model->value(row, u"库存"_s).toLongLong(),
        m_model->value(row, u"订货量"_s).toLongLong(), m_model->value(row, u"警戒库存"_s).toLongLong());
    if (!c)
        return {};
    return QVariant::fromValue(role == Qt::BackgroundRole ? c->background : c->text);
}

void TForm_viewstock::suiButton1Click()
{
    guarded([this] {
        // Text that is none of the modes (the initial "模糊查询" included) searches fuzzily.
        const QString mode = ComboBox1->currentText();
        StockFilter filter;
        try {
            filter = SearchStock(m_base, mode, Edit_Find->text());
        } catch (const AppError&) {
            if (Edit_Find->text().trimmed().isEmpty())
                Edit_Find->clear();
            Edit_Find->setFocus();
            throw;
        }
        openList(filter);
        Edit_Find->setFocus();
        if (m_model->totalCount() == 0)
            Msg::info(u"无此记录，请重新输入！"_s);
    });
}

void TForm_viewstock::suitempComboBox1Change()
{
    if (ComboBox1->currentText() == QString::fromUtf16(StockShowAllCaption))
        guarded([this] { openList(m_base); });
    Edit_Find->setFocus();
}

void TForm_viewstock::suitempTreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    guarded([&] {
        const QString goodsClass = node->parent() ? node->text(0) : QString();
        m_base = StockOfClass(goodsClass, suiCheckBox1->isChecked());
        openList(m_base);
        showValue(goodsClass);
    });
}

void TForm_viewstock::suiCheckBox1Click()
{
    const bool on = suiCheckBox1->isChecked();
    if (!guarded([&] { SetHideZeroStock(MainDb(), CurrentSession(), on); }))
        suiCheckBox1->setChecked(!on);
}

void TForm_viewstock::SpeedButton2Click()
{
    guarded([this] {
        // Every column of the listed rows, as the list reads them.
        const auto rows = listexport::QueryRows(MainDb(),
                                                u"SELECT "_s + StockReportColumns(CurrentSession()) + u" "_s
                                                    + m_current.fromWhere + u" ORDER BY 商品编号"_s,
                                                m_current.params, u"库存"_s);
        listexport::RunExcelExport(this, listexport::ListWindow::CurrentStock, *rows);
    });
}

void TForm_viewstock::SpeedButton3Click()
{
    guarded([this] {
        TForm_stock_report r(this);
        r.Open(MainDb(), u"SELECT "_s + StockReportColumns(CurrentSession()) + u" "_s + m_current.fromWhere + u" ORDER BY 商品编号"_s, m_current.params);
        r.SetLabel(u"QRLabel8"_s, TForm_stock_report::DateLine(CurrentSession().today()));
        r.SetLabel(u"QRLabel9"_s, u"库存总价值:"_s + Edit2->text());
        r.Preview();
    });
}

void TForm_viewstock::SpeedButton4Click()
{
    if (m_model->totalCount() == 0)
        return;
    guarded([this] {
        TForm_stockdetailReport r(this);
        r.Open(MainDb(), u"SELECT "_s + StockReportColumns(CurrentSession()) + u" "_s + m_current.fromWhere + u" ORDER BY 商品编号"_s, m_current.params);
        r.Preview();
    });
}

void TForm_viewstock::BitBtn2Click()
{
    const QModelIndex index = DBGrid1->currentIndex();
    if (!index.isValid())
        return;
    guarded([&] {
        TForm_stock_detail detail(this);
        detail.GoodsCode = m_model->value(index.row(), u"商品编号"_s).toString();
        detail.FormShow();
        detail.exec();
    });
}

void TForm_viewstock::SpeedButton5Click()
{
    const qint64 id = currentId();
    if (!id)
        return;
    guarded([&] {
        RequireRight(CurrentSession(), rights::StockInOut);
        if (!Msg::askOkCancel(u"确定删除吗？"_s))
            return;
        const int row = DBGrid1->currentIndex().row();
        DeleteStockRow(MainDb(), CurrentSession(), id);
        m_model->reload();
        selectRow(std::min(row, m_model->rowCount() - 1));
    });
}

void TForm_viewstock::SpeedButton6Click() { OpenOrderGeneration(this); }

void TForm_viewstock::markCurrent(bool marked)
{
    const qint64 id = currentId();
    if (!id)
        return;
    guarded([&] {
        SetStockMark(MainDb(), CurrentSession(), id, marked);
        refresh();
    });
}

void TForm_viewstock::refresh()
{
    const qint64 id = currentId();
    if (!id && m_model->totalCount() == 0)
        return;
    guarded([&] {
        m_model->reload();
        selectRow(std::max(m_model->rowOfKey(id), 0));
    });
}
