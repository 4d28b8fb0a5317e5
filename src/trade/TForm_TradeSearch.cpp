/*
 * Runs a list of trades on top of a shared grid object: the grid does the querying, the goods
 * lines and the remarks, while the code here supplies columns, row colours and actions. The
 * opening query, the search and the state tree each leave their query in m_shown, from which the
 * printed list is built. Actions on a trade first pass tradeForAction, write through act and then
 * read that one row again with showChangedRow. The forced state changes check the operator's right
 * before anything else.
 */
#include "trade/TForm_TradeSearch.h"
#include "ui_TForm_TradeSearch.h"

#include "common/DialogWidget.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "reports/ListExportUi.h"
#include "reports/TForm_selfield.h"
#include "reports/TForm_selmailtag.h"
#include "reports/TForm_tradeList.h"
#include "trade/Completion.h"
#include "trade/TForm_SndGoods.h"
#include "trade/TForm_tradedetail.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"
#include "trade/TradeWindowsUi.h"

#include <QCloseEvent>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;
using namespace trade;
using schema::ColType;

namespace {

const QColor White(255, 255, 255);
const QColor Teal(0, 128, 128);
const QColor Navy(0, 0, 128);

// The field names do double duty: showChangedRow reads these same fields again for one trade, and
// SpeedButton1Click looks the sort field up among them. A name added here must therefore exist in
// the trade query as well.
QList<ListColumn> tradeColumns()
{
    return {
        {u"交易编号"_s, {}, ColType::Text, 110, false},
        {u"交易状态"_s, {}, ColType::Text, 70, false},
        {u"客户编码"_s, u"客户网名"_s, ColType::Text, 100, true},
        {u"客户姓名"_s, {}, ColType::Text, 70, true},
        {u"网上成交时间"_s, {}, ColType::Date, 90, false},
        {u"收到货款时间"_s, {}, ColType::Date, 90, false},
        {u"发货时间"_s, {}, ColType::Date, 90, false},
        {u"应收邮资"_s, {}, ColType::Currency, 70, false},
        {u"货款合计"_s, {}, ColType::Currency, 70, false},
        {u"最后成交价"_s, u"合计应收"_s, ColType::Currency, 70, false},
        {u"实际收费"_s, u"实际收款"_s, ColType::Currency, 70, false},
        {u"实际邮资"_s, {}, ColType::Currency, 70, false},
        {u"交易费用"_s, u"货品成本"_s, ColType::Currency, 70, false},
        {u"其他费用"_s, {}, ColType::Currency, 70, false},
        {u"交易方式"_s, {}, ColType::Text, 80, false},
        {u"所在店铺"_s, {}, ColType::Text, 80, true},
        {u"接受汇款方式"_s, {}, ColType::Text, 90, false},
        {u"发货方式"_s, {}, ColType::Text, 90, false},
        {u"邮寄包裹编号"_s, {}, ColType::Text, 100, false},
        {u"毛利"_s, {}, ColType::Currency, 60, false},
    };
}

QList<ListColumn> goodsColumns()
{
    return {
        {u"商品编号"_s, {}, ColType::Text, 70, false}, {u"名称"_s, {}, ColType::Text, 350, false},
        {u"规格"_s, {}, ColType::Text, 60, false},     {u"单位"_s, {}, ColType::Text, 40, false},
        {u"单价"_s, {}, ColType::Currency, 60, false}, {u"数量"_s, {}, ColType::Integer, 40, false},
        {u"折扣"_s, {}, ColType::Currency, 40, false}, {u"合计"_s, {}, ColType::Currency, 60, false},
    };
}

// Held with each row without being a column: flag decides the row colour and the popup's mark
// items, 备注 feeds the remarks box. showChangedRow adds both to its field list, otherwise a row
// just marked would keep its old colour.
const QStringList ExtraFields{u"flag"_s, u"备注"_s};

} // namespace

// The grid has to exist before columns, remarks and search are set on it, and the first query runs
// at the end, when the callbacks it may need are in place.
TForm_TradeSearch::TForm_TradeSearch(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TForm_TradeSearch)
    , m_menu(new QMenu(this))
{
    ui->setupUi(this);
    setObjectName(u"TForm_TradeSearch"_s);
    setWindowTitle(u"交易查询"_s);
    ui->Splitter1->setStretchFactor(0, 3);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter2->setStretchFactor(1, 1);

    m_grid = new TradeGrid(
        this, {ui->DBGrid1, ui->DBGrid2, ui->DBMemo1, ui->StatusPanel0, ui->StatusPanel1, ui->ComboBox1, ui->Edit_Find},
        goodsColumns());
    m_grid->setColumns(tradeColumns(), ExtraFields,
                       [this](const SqlListModel& model, int row, int role) { return rowRole(model, row, role); });
    // The first callback supplies the remarks of the current row, the second stores edited text.
    // The second gets the trade number with the text, because the current row may already be
    // another trade when the text is written; the cached row is touched only if both numbers
    // agree.
    m_grid->setRemarks({[this](const QString&) { return currentValue(u"备注"_s).toString(); },
                        [this](const QString& no, const QString& text) {
                            WriteSearchedRemarks(MainDb(), CurrentSession(), no, text);
                            // The row keeps the text it now holds, so showing it again does not bring
                            // the old one back.
                            if (hasCurrentTrade() && currentTradeNo() == no)
                                listModel()->setCachedValues(currentRow(), {u"备注"_s}, {text});
                        }});
    // Starting a search goes through BitBtn1Click; the second callback puts the full list back,
    // and does so through openQuery so that m_shown follows.
    m_grid->setUpSearch([this] { BitBtn1Click(); }, [this] { openQuery(TradeSearchAllQuery()); });
    connect(ui->BitBtn1, &QAbstractButton::clicked, this, &TForm_TradeSearch::BitBtn1Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { N4Click(); });
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_menu->popup(ui->DBGrid1->viewport()->mapToGlobal(pos));
    });

    // One root for all trades, with the states as its children. The node text itself is what
    // TreeView1Click hands to TradeTreeQuery, so a caption cannot be reworded here alone.
    auto* root = new QTreeWidgetItem(ui->TreeView1, QStringList{TreeAll});
    for (const QString& node : TradeTreeStates())
        new QTreeWidgetItem(root, QStringList{node});
    ui->TreeView1->expandAll();
    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });

    connect(ui->SpeedButton1, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton1Click);
    connect(ui->SpeedButton2, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton2Click);
    connect(ui->SpeedButton5, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton5Click);
    connect(ui->SpeedButton6, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton6Click);
    connect(ui->SpeedButton3, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton3Click);
    connect(ui->SpeedButton4, &QAbstractButton::clicked, this, &TForm_TradeSearch::SpeedButton4Click);

    m_menu->setObjectName(u"PopupMenu1"_s);
    // Returns the action so that callers can keep it for enabling or ticking later. With the form
    // as context object the connection ends when the form is destroyed.
    const auto item = [this](QMenu* menu, const QString& name, const QString& caption, std::function<void()> action) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    item(m_menu, u"N1"_s, u"刷新"_s, [this] { N1Click(); });
    item(m_menu, u"N4"_s, u"显示明细"_s, [this] { N4Click(); });
    m_menu->addSeparator();
    m_markItem = item(m_menu, u"N2"_s, u"做标记"_s, [this] { markTrade(true); });
    m_unmarkItem = item(m_menu, u"N3"_s, u"撤销标记"_s, [this] { markTrade(false); });
    m_menu->addSeparator();
    QMenu* states = m_menu->addMenu(u"当前状态"_s);
    states->setObjectName(u"N5"_s);
    // Pairs each action with a state so that PopupMenu1Popup can tick the one matching the current
    // trade. Qt toggles a checkable action as soon as it is chosen, but the ticks are set afresh
    // whenever the popup opens, so a refused change leaves no wrong tick behind.
    const auto stateItem = [&](const QString& name, const QString& caption, const QString& state,
                               std::function<void()> action) {
        QAction* a = item(states, name, caption, std::move(action));
        a->setCheckable(true);
        m_stateItems.append({state, a});
    };
    // These three moves differ in nothing but their target and share changeTradeState. Completing
    // and cancelling have handlers of their own below, because they ask other questions and call
    // other operations.
    stateItem(u"N8"_s, StateContact, StateContact, [this] { changeTradeState(StateContact); });
    stateItem(u"N9"_s, StatePaymentShipping, StatePaymentShipping, [this] { changeTradeState(StatePaymentShipping); });
    stateItem(u"N10"_s, StateWaiting, StateWaiting, [this] { changeTradeState(StateWaiting); });
    states->addSeparator();
    stateItem(u"N11"_s, u"已经完成"_s, StateCompleted, [this] { N11Click(); });
    stateItem(u"N13"_s, StateCancelled, StateCancelled, [this] { N13Click(); });
    m_menu->addSeparator();
    item(m_menu, u"N15"_s, u"刷新毛利"_s, [this] { N15Click(); });
    connect(m_menu, &QMenu::aboutToShow, this, &TForm_TradeSearch::PopupMenu1Popup);

    guarded([this] { openQuery(TradeSearchAllQuery()); });
    ui->Edit_Find->setFocus();
}

TForm_TradeSearch::~TForm_TradeSearch()
{
    // Covers a window destroyed without a close event. It has to happen in this body: the child
    // widgets, the remarks box among them, are destroyed afterwards by the QWidget base, while
    // deleting ui frees just the structure that points to them.
    m_grid->saveRemarks();
    delete ui;
}

// ---- the list -----------------------------------------------------------------------------------------

void TForm_TradeSearch::openQuery(const TradeListQuery& query)
{
    // Remembers the condition, parameters and order of the list, which SpeedButton1Click needs to
    // print the same trades.
    m_shown = query;
    m_grid->open(query);
}

void TForm_TradeSearch::BitBtn1Click()
{
    // The grid passes in the chosen mode and the typed text and takes back the query to run. That
    // is why m_shown is set inside the callback and not through openQuery.
    m_grid->search(
        [this](const QString& mode, const QString& text) {
            TradeListQuery query = TradeSearchQuery(mode, text);
            // Done once per window and put off until the first search, so opening the window or
            // clicking the tree does not wait for it. The flag is set before the call, so a
            // failing attempt is not repeated with every later search.
            if (!m_statisticsChecked) {
                m_statisticsChecked = true;
                EnsureSearchStatistics(MainDb());
            }
            m_shown = query;
            return query;
        },
        true);
}

void TForm_TradeSearch::TreeView1Click()
{
    // The tree starts without a selection: a click beside its nodes chooses nothing.
    const QTreeWidgetItem* node = ui->TreeView1->currentItem();
    if (!node)
        return;
    guarded([&] { openQuery(TradeTreeQuery(node->text(0))); });
}

// Selected rows are white on navy whether marked or not. Otherwise only the text and background
// roles get an answer: a flag of 0, or an empty one, which also converts to 0, returns an empty
// value and leaves the default colours, while a flag of 1 gives white on teal.
QVariant TForm_TradeSearch::rowRole(const SqlListModel& model, int row, int role) const
{
    if (role == SelectedForegroundRole)
        return QBrush(White);
    if (role == SelectedBackgroundRole)
        return QBrush(Navy);
    if (role != Qt::ForegroundRole && role != Qt::BackgroundRole)
        return {};
    if (model.value(row, u"flag"_s).toInt() == 0)
        return {};
    return QBrush(role == Qt::ForegroundRole ? White : Teal);
}

void TForm_TradeSearch::showChangedRow()
{
    // The corrections change one trade: it is read again and shown where it stands, as the list shows
    // it until the operator refreshes (a trade that left a state of the tree stays in view).
    const int row = currentRow();
    if (row < 0)
        return;
    // The same list names the fields to read and the fields to cache, which keeps each value with
    // its own field. With the 20 columns and the 2 extra fields, one call reads 22 values for the
    // trade.
    QStringList fields;
    for (const ListColumn& c : listModel()->columns())
        fields << c.field;
    fields << ExtraFields;
    listModel()->setCachedValues(row, fields, ReadTradeFields(MainDb(), currentTradeNo(), fields));
    m_grid->showCurrentRow();
}

// ---- popup ----------------------------------------------------------------------------------------------

void TForm_TradeSearch::PopupMenu1Popup()
{
    // On an empty list marked is false, so 做标记 is enabled and 撤销标记 is not, and no state is ticked.
    // Choosing 做标记 then still ends at tradeForAction in markTrade.
    const bool has = hasCurrentTrade();
    const bool marked = has && currentValue(u"flag"_s).toInt() != 0;
    m_markItem->setEnabled(!marked);
    m_unmarkItem->setEnabled(marked);
    const QString state = has ? currentValue(u"交易状态"_s).toString() : QString();
    for (const auto& [itemState, action] : std::as_const(m_stateItems))
        action->setChecked(has && itemState == state);
}

void TForm_TradeSearch::N1Click()
{
    if (hasCurrentTrade())
        m_grid->reloadKeepingTrade();
}

void TForm_TradeSearch::N4Click()
{
    if (!tradeForAction())
        return;
    guarded([this] { OpenTradeDetail(this, currentTradeNo()); });
    // The detail view may have changed the trade: its row shows what it holds now.
    act([this] { showChangedRow(); });
}

void TForm_TradeSearch::markTrade(bool marked)
{
    // The short circuit keeps the order: nothing is written without a usable trade, and the row is
    // read again only when the write went through. Reading it again brings the new flag into the
    // cache, and with it the row colour and the popup items.
    if (tradeForAction() && act([&] { MarkSearchedTrade(MainDb(), CurrentSession(), currentTradeNo(), marked); }))
        act([this] { showChangedRow(); });
}

void TForm_TradeSearch::changeTradeState(const QString& target)
{
    act([&] {
        RequireRight(CurrentSession(), rights::ChangeTradeState); // first, also on an empty list
        if (!tradeForAction())
            return;
        const QString state = currentValue(u"交易状态"_s).toString();
        const QStringList known{StateContact, StatePaymentShipping, StateWaiting, StateCompleted, StateCancelled};
        // A trade already in the target state, or one whose state is none of the five, is left
        // alone without a message. A completed trade passes this test and can be moved back, for
        // instance to StateWaiting, once the question is answered with yes.
        if (state == target || !known.contains(state))
            return;
        // Cancelled is a known state, so it gets past the test above and is refused here with an
        // explanation.
        if (state == StateCancelled) {
            Msg::info(CancelledCannotMoveText(target));
            return;
        }
        if (!Msg::askYesNo(ForcedMoveQuestion(target))) {
            Msg::info(OperationCancelledText);
            return;
        }
        // The state handed over is the one read from the row before the question was asked, not a
        // fresh reading. Row and message follow the write, so an exception from it skips both.
        ForceTradeState(MainDb(), CurrentSession(), currentTradeNo(), state, target);
        showChangedRow();
        Msg::info(ForcedMoveDoneText(target));
    });
}

void TForm_TradeSearch::N11Click()
{
    // Same order as changeTradeState: right, trade, state, question, write. There is no list of
    // known states here; whatever is neither completed nor cancelled goes on to the question.
    act([&] {
        RequireRight(CurrentSession(), rights::ChangeTradeState);
        if (!tradeForAction())
            return;
        const QString state = currentValue(u"交易状态"_s).toString();
        if (state == StateCompleted)
            return;
        if (state == StateCancelled) {
            Msg::info(CancelledCannotCompleteText);
            return;
        }
        if (!Msg::askYesNo(ForcedCompleteQuestion)) {
            Msg::info(OperationCancelledText);
            return;
        }
        ForceCompleteTrade(MainDb(), CurrentSession(), currentTradeNo(), state);
        showChangedRow();
        // A trade that waited for completion had its goods and profit on the way there: no box.
        if (state != StateWaiting)
            Msg::info(ForcedCompleteDoneText);
    });
}

void TForm_TradeSearch::N13Click()
{
    act([&] {
        RequireRight(CurrentSession(), rights::ChangeTradeState);
        if (!tradeForAction())
            return;
        const QString state = currentValue(u"交易状态"_s).toString();
        if (state == StateCancelled)
            return;
        // The mirror image of N11Click: a completed trade cannot be cancelled, just as a cancelled
        // one cannot be completed. It would first have to be moved back through changeTradeState.
        if (state == StateCompleted) {
            Msg::info(CompletedCannotCancelText);
            return;
        }
        // Answering no ends without the message the other forced changes show. Success brings no
        // box either; the operator sees it by the row's new state.
        if (!Msg::confirmDestructiveYesNo(ForcedCancelQuestion))
            return;
        ForceCancelTrade(MainDb(), CurrentSession(), currentTradeNo(), state);
        showChangedRow();
    });
}

void TForm_TradeSearch::N15Click()
{
    if (!tradeForAction())
        return;
    // The message uses the value returned by the calculation, while the 毛利 column gets its value
    // from reading the row again.
    act([&] {
        const GrossProfit profit = RefreshGrossProfit(MainDb(), CurrentSession(), currentTradeNo());
        showChangedRow();
        Msg::info(GrossProfitText(profit.value));
    });
}

void TForm_TradeSearch::closeEvent(QCloseEvent* event)
{
    // Closing a widget may merely hide it, with the destructor running much later or not until the
    // program ends, so the typed remarks are written now.
    m_grid->saveRemarks();
    QWidget::closeEvent(event);
}

// ---- printouts and exports ----------------------------------------------------------------------------

void TForm_TradeSearch::SpeedButton1Click()
{
    guarded([this] {
        // The list as shown: its rows in the order of the grid.
        QString order = m_shown.order;
        // A sort chosen in the grid replaces the query's own order. The text is a field name,
        // optionally followed by a direction: for "客户姓名 DESC" the field is 客户姓名, and if its column
        // has pinyin set, the order becomes the dialect's expression for that name followed by "
        // DESC", since mid(4) keeps the rest with its blank.
        if (const QString sort = listModel()->sortText(); !sort.isEmpty()) {
            const QString field = sort.section(u' ', 0, 0);
            order = sort;
            for (const ListColumn& c : listModel()->columns())
                if (c.field == field && c.pinyin)
                    order = MainDialect().nameOrder(field) + sort.mid(field.size());
        }
        TForm_tradeList report(this);
        // Runs the remembered query again with its own parameters. 流水号 comes last to settle the
        // order of rows whose sort values are equal.
        report.Open(MainDb(), u"SELECT * "_s + m_shown.fromWhere + u" ORDER BY "_s + order + u", 流水号"_s,
                    m_shown.params);
        report.Preview();
    });
}

void TForm_TradeSearch::SpeedButton2Click()
{
    if (tradeForAction())
        PrintTradeDetailReport(this, currentTradeNo());
}

void TForm_TradeSearch::SpeedButton5Click()
{
    // A current trade that fails the check stops here, but an empty list does not: the dialog then
    // opens with TradeSerial 0.
    if (hasCurrentTrade() && !tradeForAction())
        return;
    TForm_selmailtag d(this);
    d.Step = reports::OpeningList::TradeSearch;
    d.PrintKind = reports::PrintKind::SendGoodsSheets;
    d.TradeSerial = hasCurrentTrade() ? currentValue(TradeListKey).toInt() : 0;
    ExecDialog(d);
}

void TForm_TradeSearch::SpeedButton6Click()
{
    if (tradeForAction())
        PrintStockOutBill(this, currentTradeNo());
}

void TForm_TradeSearch::SpeedButton3Click() { exportList(false); }

void TForm_TradeSearch::SpeedButton4Click() { exportList(true); }

void TForm_TradeSearch::exportList(bool html)
{
    // Both formats share the rows and the column choice and part only at the last call. The rows
    // are built from the list model, whereas the printed list runs its query again.
    guarded([&] {
        listexport::ListExportOptions options;
        // Called back by the export with the columns on offer. The two masks of the dialog carry
        // the choice; the result of ExecDialog is not looked at.
        options.chooseColumns = [this](const QList<listexport::ExportColumn>& offered)
            -> std::optional<QList<listexport::ExportColumn>> {
            TForm_selfield d(this);
            ExecDialog(d);
            return TradeExportColumns(d.FieldMask1, d.FieldMask2, offered);
        };
        // The export receives a plain reference, so this pointer has to keep the rows alive until
        // the call returns.
        const std::unique_ptr<listexport::ExportRows> rows = listexport::ModelRows(*listModel(), u"交易"_s);
        if (html)
            listexport::RunHtmlTableExport(this, listexport::ListWindow::TradeSearch, *rows, options);
        else
            listexport::RunExcelExport(this, listexport::ListWindow::TradeSearch, *rows, options);
    });
}
