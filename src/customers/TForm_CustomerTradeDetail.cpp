/*
 * Lists the trades of the customer in NetName in one grid, and under it the goods lines and
 * remarks of the current trade. NetName must be set before the dialog is first shown, because the
 * first show event runs the queries. Each row change saves the remarks of the trade being left,
 * then loads those of the new one; m_memoTrade ties the memo's text to its trade across that step.
 * Sorting, loss of focus and closing go through the same save.
 */
#include "customers/TForm_CustomerTradeDetail.h"
#include "ui_TForm_CustomerTradeDetail.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "customers/CustomerTrades.h"
#include "data/Db.h"
#include "reports/TForm_customertradelistReport.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The model's columns must be set before this call: the loop reads their widths, and a view has no
// sections to size until its model has columns.
void showModel(QTableView* view, SqlListModel* model)
{
    view->setModel(model);
    for (int i = 0; i < model->columns().size(); ++i)
        view->setColumnWidth(i, model->columns()[i].width);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    FitColumnsToTitles(view);
}

} // namespace

TForm_CustomerTradeDetail::TForm_CustomerTradeDetail(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_CustomerTradeDetail>()),
      m_trades(new SqlListModel(MainDb(), this)), m_goods(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    // Extra space is shared 3 to 1 between the two panes: of 400 more pixels the first gets about
    // 300.
    ui->Splitter2->setStretchFactor(0, 3);
    ui->Splitter2->setStretchFactor(1, 1);
    m_trades->setColumns(customers::CustomerTradeColumns());
    m_goods->setColumns(customers::TradeGoodsColumns());
    showModel(ui->DBGrid1, m_trades);
    showModel(ui->DBGrid2, m_goods);
    // Without the right the memo takes no typing, so it is not marked modified and saveRemarks has
    // nothing to write.
    ui->DBMemo1->setReadOnly(!Granted(CurrentSession(), rights::EditTrade));
    ui->DBMemo1->installEventFilter(this);

    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            saveRemarks();
            const qint64 trade = currentTrade();
            m_trades->sortByColumn(column);
            showTrade(); // no row is current until the trade's place in the new order is known
            PlaceAfterSort(ui->DBGrid1, m_trades, trade ? QVariant(trade) : QVariant());
        });
    });
    // Connected after showModel, since setModel gives the view a new selection model. The save
    // comes first because showTrade replaces both the text and m_memoTrade.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        saveRemarks();
        guarded([this] { showTrade(); });
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_CustomerTradeDetail::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

TForm_CustomerTradeDetail::~TForm_CustomerTradeDetail() = default;

void TForm_CustomerTradeDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void TForm_CustomerTradeDetail::FormShow()
{
    // Set before loading, so a later show event does not run the queries again, even if this load
    // failed.
    m_opened = true;
    guarded([this] {
        m_trades->setQuery(customers::CustomerTradesFromWhere(), {NetName}, u"流水号"_s);
        if (m_trades->rowCount() > 0)
            ui->DBGrid1->setCurrentIndex(m_trades->index(0, 0));
        // Called even with no trades, when no row change fires: the goods query then gets an empty
        // number and the memo is blanked.
        showTrade();
        ui->Label1->setText(
            customers::CustomerTradeTotalsText(customers::ReadCustomerTradeTotals(MainDb(), NetName)));
    });
}

QString TForm_CustomerTradeDetail::totalsText() const { return ui->Label1->text(); }

qint64 TForm_CustomerTradeDetail::currentTrade() const
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    // 0 means no current row, which showTrade and saveRemarks take as no remarks to load or save.
    return index.isValid() ? m_trades->key(index.row()).toLongLong() : 0;
}

void TForm_CustomerTradeDetail::showTrade()
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    // Goods lines are looked up by the 交易编号 text, the remarks by the row's key.
    const QString tradeNo = index.isValid() ? m_trades->value(index.row(), u"交易编号"_s).toString() : QString();
    m_goods->setQuery(customers::TradeGoodsFromWhere(), {tradeNo}, u"id"_s);
    m_memoTrade = currentTrade();
    ui->DBMemo1->setPlainText(m_memoTrade ? customers::CustomerTradeRemarks(MainDb(), m_memoTrade) : QString());
    ui->DBMemo1->document()->setModified(false);
}

void TForm_CustomerTradeDetail::saveRemarks()
{
    if (!m_memoTrade || !ui->DBMemo1->document()->isModified())
        return;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    ui->DBMemo1->document()->setModified(false);
    // The trade comes from m_memoTrade, not from the grid: when a row change calls this, the grid
    // already stands on the next trade.
    const qint64 trade = m_memoTrade;
    const QString text = ui->DBMemo1->toPlainText();
    guarded([&] { customers::WriteCustomerTradeRemarks(MainDb(), CurrentSession(), trade, text); });
}

bool TForm_CustomerTradeDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DBMemo1 && event->type() == QEvent::FocusOut)
        saveRemarks();
    return QDialog::eventFilter(watched, event);
}

void TForm_CustomerTradeDetail::done(int result)
{
    saveRemarks();
    QDialog::done(result);
}

void TForm_CustomerTradeDetail::BitBtn1Click()
{
    if (m_trades->rowCount() == 0)
        return;
    guarded([this] {
        TForm_customertradelistReport report(this);
        // The report is given the customer, so the trade under the cursor plays no part in it.
        report.OpenCustomer(MainDb(), NetName);
        report.Preview();
    });
}
