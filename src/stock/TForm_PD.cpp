/*
 * Runs the stocktaking window. SqlListModel reads the rows a CountFilter selects, and CountProxy
 * lays colours, the price right and the editable count column over it before the grid sees it. A
 * committed count goes through setData to SetCount and then into the model's cached row. Handlers
 * that reload, print or apply first call commitPendingEdit, because those steps work from stored
 * counts and an open editor's text would be left out. openList keeps the filter so that the
 * printed sheet covers the listed rows.
 */
#include "stock/TForm_PD.h"
#include "ui_TForm_PD.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockLedger.h"
#include "stock/TForm_PDInfo.h"
#include "stock/TForm_PDreport.h"

#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace stock;

namespace {

const QColor Aqua(0, 255, 255);
const QColor Yellow(255, 255, 0);
// The book stock stands directly left of the count: 6 - 1 = 5 in CountColumns.
constexpr int BookColumn = CountColumn - 1;

// The list with its count column open for typing: a committed count is stored at once and shown
// without reading the list again.
class CountProxy : public QIdentityProxyModel {
public:
    CountProxy(SqlListModel* list, QObject* parent) : QIdentityProxyModel(parent), m_list(list)
    {
        setSourceModel(list);
    }

    // The view opens an editor only where this flag is set, so it is added for the count column
    // alone.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QIdentityProxyModel::flags(index);
        if (index.column() == CountColumn)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.column() == BookColumn)
            return Aqua;
        if (role == Qt::ForegroundRole && index.column() == BookColumn)
            return QColor(Qt::red);
        if (role == Qt::BackgroundRole && index.column() == CountColumn)
            return Yellow;
        // The editor starts from the text the cell shows, whatever the list itself would answer
        // for the edit role.
        if (role == Qt::EditRole && index.column() == CountColumn)
            return QIdentityProxyModel::data(index, Qt::DisplayRole);
        // Answers nothing for every role, so the price cannot be read through this model even if
        // the column were shown.
        if (index.column() == CountPriceColumn && !MayViewPurchasePrice(CurrentSession()))
            return {};
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::BackgroundRole)
            return section == BookColumn ? QVariant(Aqua) : section == CountColumn ? QVariant(Yellow) : QVariant();
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    // Writes to the database first and touches the cached row only after that succeeded, so the
    // grid does not show a count that was not stored. The row number serves both models because an
    // identity proxy keeps positions.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || index.column() != CountColumn)
            return false;
        const int row = index.row();
        const QString typed = value.toString();
        // Leaving a cell unchanged also commits its editor; comparing first spares a database
        // write each time the operator just passes through.
        if (typed == m_list->value(row, u"盘点库存"_s).toString())
            return false;
        bool stored = false;
        guarded([&] {
            stored = SetCount(MainDb(), CurrentSession(), m_list->key(row).toLongLong(), typed);
            if (!stored)
                throw AppError(u"该库存记录已被删除，请刷新后再输入。"_s);
        });
        // The flag is still false when SetCount threw as well as when it found no row, so both
        // cases leave the cell as it was.
        if (!stored)
            return false;
        // When the cached row cannot be changed in place, the list is read again so that the
        // stored count still appears.
        if (!m_list->setCachedValues(row, {u"盘点库存"_s}, {typed}))
            guarded([&] { m_list->reload(); });
        Q_EMIT dataChanged(index, index);
        return true;
    }

private:
    SqlListModel* m_list;
};

// Makes the row current in the count column, which the operator types into, with the grid scrolled
// sideways to x, where it was before the title click (as ShowRow does for the first column): the
// list read again through the proxy may have moved it meanwhile.
void ShowCountRow(QTableView* grid, int row, int x)
{
    const QModelIndex at = grid->model()->index(row, CountColumn);
    grid->setCurrentIndex(at);
    if (at.isValid())
        grid->scrollTo(at);
    // Comes last because making a cell current and scrolling to it can both move the grid
    // sideways.
    grid->horizontalScrollBar()->setValue(x);
}

} // namespace

TForm_PD::TForm_PD(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_PD), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    ui->ComboBox1->addItems(CountSearchModes());
    // Starts with no kind chosen. ComboBox1Change treats this -1 like item 0, the caption that
    // shows every row.
    ui->ComboBox1->setCurrentIndex(-1);
    m_model->setColumns(CountColumns());
    m_counts = new CountProxy(m_model, this);
    // Must come before the selection model is connected below: setModel gives the grid a new
    // selection model, and a connection to the earlier one would stay silent.
    ui->DBGrid1->setModel(m_counts);
    // These triggers include a change of the current cell, so moving onto a count opens its editor
    // without a double click.
    ui->DBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int c = 0; c < m_model->columns().size(); ++c)
        ui->DBGrid1->setColumnWidth(c, m_model->columns()[c].width);
    FitColumnsToTitles(ui->DBGrid1);
    ui->DBGrid1->setColumnHidden(CountPriceColumn, !MayViewPurchasePrice(CurrentSession()));
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Read before the pending edit is committed and the list sorted, so that ShowCountRow can
        // return to the position the operator had at the click.
        const int x = ui->DBGrid1->horizontalScrollBar()->value();
        commitPendingEdit();
        guarded([&] {
            // The row is remembered by key, since sorting changes its position. An id of 0 means
            // no current row and is passed on as an empty QVariant.
            const qint64 id = currentId();
            m_model->sortByColumn(column);
            updateStatus();
            PlaceAfterSort(ui->DBGrid1, m_model, id ? QVariant(id) : QVariant(), [this, x](int row) {
                if (row < m_model->rowCount())
                    ShowCountRow(ui->DBGrid1, row, x);
            });
        });
    });
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateStatus(); });

    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm_PD::ComboBox1Change);
    connect(ui->Edit_Find, &QLineEdit::returnPressed, ui->BitBtn1, [this] { ui->BitBtn1->setFocus(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_PD::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_PD::BitBtn2Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &TForm_PD::suiButton2Click);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_PD::suiButton1Click);

    guarded([this] { FormShow(); });
}

TForm_PD::~TForm_PD() { delete ui; }

void TForm_PD::FormShow() { openList(AllCountRows()); }

void TForm_PD::openList(const CountFilter& filter)
{
    m_filter = filter;
    m_model->setQuery(filter.fromWhere, filter.params, QString::fromUtf16(CountKey), QString::fromUtf16(CountOrder));
    m_model->reload();
    ShowRecordCount(ui->StatusPanel0, m_model);
    // Starts in the count column of the first row. An empty list has no cell to select, so the
    // status is also refreshed explicitly below rather than left to the selection signal.
    if (m_model->totalCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_counts->index(0, CountColumn));
    updateStatus();
}

void TForm_PD::updateStatus()
{
    const int row = ui->DBGrid1->currentIndex().row();
    // Rows count from zero on the grid and from one for the operator: row 4 is passed as 5, and no
    // current row (-1) as 0.
    ui->StatusPanel1->setText(CurrentRowText(row >= 0 ? row + 1 : 0));
}

qint64 TForm_PD::currentId() const
{
    const int row = ui->DBGrid1->currentIndex().row();
    // The key of the current row, or 0 when there is none or its position lies beyond the list.
    return row >= 0 && row < m_model->totalCount() ? m_model->key(row).toLongLong() : 0;
}

void TForm_PD::commitPendingEdit()
{
    // Leaving the cell commits what its editor holds; the grid stays where it is sideways.
    const QModelIndex current = ui->DBGrid1->currentIndex();
    QScrollBar* sideways = ui->DBGrid1->horizontalScrollBar();
    const int x = sideways->value();
    // The detour over an invalid index is needed: setting the same cell again would be no change,
    // and the editor would not commit.
    ui->DBGrid1->setCurrentIndex(QModelIndex());
    ui->DBGrid1->setCurrentIndex(current);
    sideways->setValue(x);
}

void TForm_PD::ComboBox1Change()
{
    commitPendingEdit();
    // Item 0 or no choice lists every row at once. The other kinds wait for a text and BitBtn1,
    // and the old text is cleared because it belonged to the previous kind.
    if (ui->ComboBox1->currentIndex() <= 0)
        guarded([this] { openList(AllCountRows()); });
    ui->Edit_Find->clear();
    ui->Edit_Find->setFocus();
}

void TForm_PD::BitBtn1Click()
{
    commitPendingEdit();
    guarded([this] {
        CountFilter filter;
        // A refused search clears the box and puts the cursor there, then throws again so that
        // guarded still handles the message. The list and m_filter stay as they were, since
        // openList has not run.
        try {
            filter = SearchCountRows(ui->ComboBox1->currentText(), ui->Edit_Find->text());
        } catch (const AppError&) {
            ui->Edit_Find->clear();
            ui->Edit_Find->setFocus();
            throw;
        }
        // Opened before the empty check, so a search without hits leaves an empty list, and
        // m_filter holds that search for the next print.
        openList(filter);
        ui->Edit_Find->setFocus();
        if (m_model->totalCount() == 0)
            throw AppError(NoCountRows);
    });
}

void TForm_PD::BitBtn2Click()
{
    commitPendingEdit();
    if (!Msg::confirmDestructive(u"初始化将清空目前所有盘点数据，是否继续？"_s, u"是否初始化"_s))
        return;
    guarded([this] {
        ResetStocktaking(MainDb(), CurrentSession());
        // Lists every row again, whatever search was active, so that the grid shows the counts
        // after the reset.
        openList(AllCountRows());
    });
}

void TForm_PD::suiButton2Click()
{
    commitPendingEdit();
    guarded([this] {
        TForm_PDreport sheet(this);
        // The sheet runs its own statement with the list's filter and values. It is ordered by
        // 商品编号 even when the grid was sorted by another title.
        sheet.Open(MainDb(), CountSheetSql(m_filter), m_filter.params);
        sheet.SetLabel(u"QRLabel_Date"_s, u"打印日期："_s + DateText(CurrentSession().today()));
        sheet.Preview();
    });
}

void TForm_PD::suiButton1Click()
{
    commitPendingEdit();
    TForm_PDInfo info(this);
    ExecDialog(info);
    // The dialog's fields are used only after a confirmation; otherwise nothing is applied.
    if (!info.Confirmed)
        return;
    guarded([&] {
        StocktakingResult r;
        try {
            r = ApplyStocktaking(MainDb(), CurrentSession(),
                                 {info.HandledBy, info.Remark, ParseDateText(info.CountDate)});
        } catch (const BadCount& e) {
            // The grid stands on the offending row when the search shows it.
            if (const std::optional<StockRow> row = FindStockRow(MainDb(), e.goodsCode())) {
                // A negative position means that the current search does not list the offending
                // row; the selection then stays put and only the message tells of it.
                const int at = m_model->rowOfKey(row->id);
                if (at >= 0)
                    ui->DBGrid1->setCurrentIndex(m_counts->index(at, CountColumn));
            }
            throw;
        }
        // Read again after applying, without the search, so the result is shown over the whole
        // stock.
        openList(AllCountRows());
        const QString rule(22, u'-');
        // The value is counted at purchase prices: told only to who may see them.
        const QString value =
            MayViewPurchasePrice(CurrentSession()) ? u"\n盈亏金额:"_s + r.valueDiff.toString() : QString();
        Msg::info(u"库存盘点完毕！\n"_s + rule + u"\n盈亏数量:"_s + QString::number(r.quantityDiff) + value + u"\n"_s
                  + rule);
    });
}
