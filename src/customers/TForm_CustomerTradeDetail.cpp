#include "customers/TForm_CustomerTradeDetail.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "customers/CustomerTrades.h"
#include "data/Db.h"
#include "reports/TForm_customertradelistReport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QTableView* grid(QWidget* parent, const QString& objectName, SqlListModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < model->columns().size(); ++i)
        view->setColumnWidth(i, model->columns()[i].width);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    return view;
}

QPushButton* button(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TForm_CustomerTradeDetail::TForm_CustomerTradeDetail(QWidget* parent)
    : QDialog(parent), m_trades(new SqlListModel(MainDb(), this)), m_goods(new SqlListModel(MainDb(), this))
{
    setObjectName(u"TForm_CustomerTradeDetail"_s);
    setWindowTitle(u"交易明细"_s);
    m_trades->setColumns(customers::CustomerTradeColumns());
    m_goods->setColumns(customers::TradeGoodsColumns());
    m_tradeGrid = grid(this, u"DBGrid1"_s, m_trades);
    m_goodsGrid = grid(this, u"DBGrid2"_s, m_goods);
    FitColumnsToTitles(m_tradeGrid);
    FitColumnsToTitles(m_goodsGrid);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"DBMemo1"_s);
    m_memo->setReadOnly(!Granted(CurrentSession(), rights::EditTrade));
    m_memo->installEventFilter(this);
    m_totals = new QLabel(u"*"_s, this);
    m_totals->setObjectName(u"Label1"_s);
    m_totals->setStyleSheet(u"color: red;"_s);
    auto* print = button(this, u"BitBtn1"_s, u"打印[&P]"_s);
    auto* close = button(this, u"BitBtn2"_s, u"关闭[&C]"_s);

    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(m_goodsGrid);
    lower->addWidget(m_memo);
    lower->setStretchFactor(0, 3);
    lower->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_tradeGrid);
    split->addWidget(lower);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_totals, 1);
    bottom->addWidget(print);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(900, 560);

    m_tradeGrid->horizontalHeader()->setSectionsClickable(true);
    connect(m_tradeGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            saveRemarks();
            const qint64 trade = currentTrade();
            m_trades->sortByColumn(column);
            const int row = trade ? m_trades->rowOfKey(trade) : 0;
            m_tradeGrid->setCurrentIndex(m_trades->index(std::max(row, 0), 0));
            showTrade();
        });
    });
    connect(m_tradeGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        saveRemarks();
        guarded([this] { showTrade(); });
    });
    connect(print, &QPushButton::clicked, this, &TForm_CustomerTradeDetail::BitBtn1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TForm_CustomerTradeDetail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void TForm_CustomerTradeDetail::FormShow()
{
    m_opened = true;
    guarded([this] {
        m_trades->setQuery(customers::CustomerTradesFromWhere(), {NetName}, u"流水号"_s);
        if (m_trades->rowCount() > 0)
            m_tradeGrid->setCurrentIndex(m_trades->index(0, 0));
        showTrade();
        m_totals->setText(
            customers::CustomerTradeTotalsText(customers::ReadCustomerTradeTotals(MainDb(), NetName)));
    });
}

QString TForm_CustomerTradeDetail::totalsText() const { return m_totals->text(); }

qint64 TForm_CustomerTradeDetail::currentTrade() const
{
    const QModelIndex index = m_tradeGrid->currentIndex();
    return index.isValid() ? m_trades->key(index.row()).toLongLong() : 0;
}

void TForm_CustomerTradeDetail::showTrade()
{
    const QModelIndex index = m_tradeGrid->currentIndex();
    const QString tradeNo = index.isValid() ? m_trades->value(index.row(), u"交易编号"_s).toString() : QString();
    m_goods->setQuery(customers::TradeGoodsFromWhere(), {tradeNo}, u"id"_s);
    m_memoTrade = currentTrade();
    m_memo->setPlainText(m_memoTrade ? customers::CustomerTradeRemarks(MainDb(), m_memoTrade) : QString());
    m_memo->document()->setModified(false);
}

void TForm_CustomerTradeDetail::saveRemarks()
{
    if (!m_memoTrade || !m_memo->document()->isModified())
        return;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    m_memo->document()->setModified(false);
    const qint64 trade = m_memoTrade;
    const QString text = m_memo->toPlainText();
    guarded([&] { customers::WriteCustomerTradeRemarks(MainDb(), CurrentSession(), trade, text); });
}

bool TForm_CustomerTradeDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::FocusOut)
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
        report.OpenCustomer(MainDb(), NetName);
        report.Preview();
    });
}
