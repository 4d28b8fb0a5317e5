/*
 * Lists the stock with a class tree, a search, row colours, marks, export and printouts. Two
 * filters carry the state: m_base is the class last clicked, or all stock at first, and searches
 * start from it; m_current is what the grid shows, and export and reports run it again. Both reach
 * the grid through openList, which keeps m_current in step with the model. Purchase prices and the
 * values worked out from them appear only where the session may view them.
 */
#include "stock/TForm_viewstock.h"
#include "ui_TForm_viewstock.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/MenuWidget.h"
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
#include "stock/StockListUi.h"
#include "stock/TForm_stock_detail.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

TForm_viewstock::TForm_viewstock(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_viewstock), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(StockSearchModes());
    ui->ComboBox1->setCurrentIndex(-1);
    // The caption is put in as plain text with no entry selected, since it is not one of the
    // listed modes.
    ui->ComboBox1->setEditText(QString::fromUtf16(StockFuzzyCaption));
    // The tree keeps its width when the window grows; the extra room goes to the list.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({150, 850});
    QPalette selected = ui->DBGrid1->palette();
    selected.setColor(QPalette::Highlight, QColor(0, 0, 128));
    selected.setColor(QPalette::HighlightedText, Qt::white);
    ui->DBGrid1->setPalette(selected);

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
    // For scroll areas such as this grid the position comes in viewport coordinates, so the
    // viewport has to translate it.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ExecMenu(*PopupMenu1, ui->DBGrid1->viewport()->mapToGlobal(pos)); });

    // The list.
    m_model->setExtraFields({u"flag"_s, u"库存"_s, u"订货量"_s, u"警戒库存"_s, u"进货单价"_s, u"商品编号"_s});
    m_model->rowRole = [this](const SqlListModel&, int row, int role) { return rowRole(row, role); };
    ShowList(ui->DBGrid1, m_model, StockColumns(CurrentSession()));
    // The stock column is looked up by field because the column set depends on the session and its
    // position is not fixed.
    for (int c = 0; c < m_model->columns().size(); ++c)
        if (m_model->columns()[c].field == u"库存"_s)
            m_model->setColumnBackground(c, QColor(255, 255, 0));
    SortOnTitleClick(ui->DBGrid1, m_model, [this](int row) { selectRow(row); });
    // Made after ShowList, because giving the view a model replaces its selection model.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateStatus(); });
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { BitBtn2Click(); });

    // activated comes only from the operator, and also when the same entry is picked again, so
    // "show all" can be repeated.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm_viewstock::suitempComboBox1Change);
    connect(ui->Edit_Find, &QLineEdit::returnPressed, this, &TForm_viewstock::suiButton1Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm_viewstock::suiButton1Click);
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, &TForm_viewstock::suitempTreeView1Click);
    // clicked, unlike toggled, is not raised by setChecked. Loading the setting in FormShow or
    // putting the box back after a failure therefore does not write it again.
    connect(ui->suiCheckBox1, &QCheckBox::clicked, this, &TForm_viewstock::suiCheckBox1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton2Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton3Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton4Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_viewstock::BitBtn2Click);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton5Click);
    connect(ui->SpeedButton6, &QPushButton::clicked, this, &TForm_viewstock::SpeedButton6Click);

    guarded([this] { FormShow(); });
}

TForm_viewstock::~TForm_viewstock() { delete ui; }

void TForm_viewstock::FormShow()
{
    ui->TreeView1->clear();
    // The root is the one node without a parent; suitempTreeView1Click recognises "all classes" by
    // that and not by its caption.
    auto* root = new QTreeWidgetItem(ui->TreeView1, {QString::fromUtf16(AllClassesCaption)});
    for (const QString& c : StockClasses(MainDb()))
        new QTreeWidgetItem(root, {c});
    ui->TreeView1->expandAll();
    ui->TreeView1->setCurrentItem(root);
    ui->suiCheckBox1->setChecked(HideZeroStock(MainDb()));
    // The first list holds every row; the zero-stock setting applies from the first class click.
    m_base = AllStock();
    openList(m_base);
    showValue(QString());
    ui->TreeView1->setFocus();
}

qint64 TForm_viewstock::currentId() const
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    // 0 stands for no current row; the callers below rely on it.
    return index.isValid() ? m_model->key(index.row()).toLongLong() : 0;
}

void TForm_viewstock::openList(const StockFilter& filter, qint64 selectId)
{
    // Every change of the listed rows has to come through here, or export and printouts would show
    // other rows than the grid.
    m_current = filter;
    m_model->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(StockKey), QString::fromUtf16(StockOrder));
    // Without an id, or when the id is not in the new list, the first row is selected.
    selectRow(selectId ? std::max(m_model->rowOfKey(selectId), 0) : 0);
}

void TForm_viewstock::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        ShowRow(ui->DBGrid1, row);
    // Called even when no row could be selected, so an empty list also gets its status refreshed.
    updateStatus();
}

void TForm_viewstock::updateStatus()
{
    ShowListStatus(ui->StatusPanel0, ui->StatusPanel1, ui->DBGrid1, m_model);
    const QModelIndex index = ui->DBGrid1->currentIndex();
    // The value of the current row would reveal its purchase price, so the panel is blanked
    // without the right to see prices.
    if (!index.isValid() || !MayViewPurchasePrice(CurrentSession())) {
        ui->StatusPanel2->clear();
        return;
    }
    ui->StatusPanel2->setText(CurrentValueText(Money::fromDb(m_model->value(index.row(), u"进货单价"_s)),
                                           m_model->value(index.row(), u"库存"_s).toLongLong()));
}

// An empty class name is what FormShow and the root node pass. Searches do not come here, so Edit2
// keeps the value of the class last opened.
void TForm_viewstock::showValue(const QString& goodsClass)
{
    // The value tells the purchase prices: shown only to who may see them.
    ui->Edit2->setText(MayViewPurchasePrice(CurrentSession()) ? StockValueText(StockValue(MainDb(), goodsClass))
                                                          : QString());
}

QVariant TForm_viewstock::rowRole(int row, int role) const
{
    // Asked for every role of every cell; only the two colour roles are answered, the rest get an
    // invalid QVariant and the model's own handling.
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return {};
    const std::optional<RowColours> c = StockRowColours(
        m_model->value(row, u"flag"_s).toInt() != 0, m_model->value(row, u"库存"_s).toLongLong(),
        m_model->value(row, u"订货量"_s).toLongLong(), m_model->value(row, u"警戒库存"_s).toLongLong());
    // No colours means the row keeps its normal look. Otherwise background and text come from the
    // same decision, so they always match.
    if (!c)
        return {};
    return QVariant::fromValue(role == Qt::BackgroundRole ? c->background : c->text);
}

void TForm_viewstock::suiButton1Click()
{
    // Text that is none of the modes (the initial "模糊查询" included) searches fuzzily.
    RunListSearch(
        ui->Edit_Find, m_model, ui->Edit_Find->text().trimmed().isEmpty(),
        [this] { return SearchStock(m_base, ui->ComboBox1->currentText(), ui->Edit_Find->text()); },
        [this](const StockFilter& filter) { openList(filter); });
}

void TForm_viewstock::suitempComboBox1Change()
{
    if (ui->ComboBox1->currentText() == QString::fromUtf16(StockShowAllCaption))
        guarded([this] { openList(m_base); });
    ui->Edit_Find->setFocus();
}

void TForm_viewstock::suitempTreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    guarded([&] {
        const QString goodsClass = node->parent() ? node->text(0) : QString();
        // The check box is read here, at the click on a class, and becomes part of m_base for the
        // searches that follow.
        m_base = StockOfClass(goodsClass, ui->suiCheckBox1->isChecked());
        openList(m_base);
        showValue(goodsClass);
    });
}

void TForm_viewstock::suiCheckBox1Click()
{
    // The box has already changed when clicked arrives, so on holds the new state. If it cannot be
    // stored, the box goes back to the old one. The list stays as it is until the next class
    // click.
    const bool on = ui->suiCheckBox1->isChecked();
    if (!guarded([&] { SetHideZeroStock(MainDb(), CurrentSession(), on); }))
        ui->suiCheckBox1->setChecked(!on);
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
        // Taken from the text on the form, so it stays blank after the colon for an operator who
        // may not see prices. Labels have to be set before Preview.
        r.SetLabel(u"QRLabel9"_s, u"库存总价值:"_s + ui->Edit2->text());
        r.Preview();
    });
}

void TForm_viewstock::SpeedButton4Click()
{
    // Nothing listed, nothing to print.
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
    const QModelIndex index = ui->DBGrid1->currentIndex();
    if (!index.isValid())
        return;
    guarded([&] {
        TForm_stock_detail detail(this);
        detail.GoodsCode = m_model->value(index.row(), u"商品编号"_s).toString();
        detail.StockId = currentId();
        // Both inputs must be set before FormShow, which loads the row; the id decides which row
        // it is, the code serves the picture count.
        detail.FormShow();
        ExecDialog(detail);
    });
}

void TForm_viewstock::SpeedButton5Click()
{
    const qint64 id = currentId();
    if (!id)
        return;
    guarded([&] {
        // The right is demanded before the question, so nobody confirms a deletion that would then
        // be refused.
        RequireRight(CurrentSession(), rights::StockInOut);
        if (!Msg::confirmDestructive(u"确定删除吗？"_s))
            return;
        const int row = ui->DBGrid1->currentIndex().row();
        DeleteStockRow(MainDb(), CurrentSession(), id);
        m_model->reload();
        // Stays at the same position, now the following row, or moves up after the last: row 9 of
        // ten gives min(9, 8) = 8. When the list has become empty, -1 selects nothing and only the
        // status changes.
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
        // The row colours come from the loaded flag, so the mark shows only after a reload;
        // refresh keeps the row selected.
        refresh();
    });
}

void TForm_viewstock::refresh()
{
    // Remembered before the reload, since a row number may point to another row afterwards. If the
    // row has gone or none was current, the first one is selected.
    const qint64 id = currentId();
    if (!id && m_model->totalCount() == 0)
        return;
    guarded([&] {
        m_model->reload();
        selectRow(std::max(m_model->rowOfKey(id), 0));
    });
}
