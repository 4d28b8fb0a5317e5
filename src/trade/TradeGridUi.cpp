#include "trade/TradeGridUi.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

class TradeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            option->state &= ~QStyle::State_Selected;
            const QVariant background = index.data(TradeGrid::SelectedBackgroundRole);
            const QVariant text = index.data(TradeGrid::SelectedForegroundRole);
            if (background.isValid())
                option->backgroundBrush = qvariant_cast<QBrush>(background);
            if (text.isValid())
                option->palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(text));
        }
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

void SizeListColumns(QTableView* grid, const SqlListModel* model)
{
    for (int i = 0; i < model->columns().size(); ++i)
        grid->setColumnWidth(i, model->columns()[i].width);
    FitColumnsToTitles(grid);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
}

TradeGrid::TradeGrid(QWidget* owner, const Parts& parts, const QList<ListColumn>& goodsColumns)
    : QObject(owner)
    , m_parts(parts)
    , m_model(new SqlListModel(MainDb(), owner))
    , m_goods(new SqlListModel(MainDb(), owner))
{
    QTableView* grid = parts.trades;
    grid->setModel(m_model);
    EndKeyReachesTheLastRow(grid, m_model);
    grid->setItemDelegate(new TradeRowDelegate(grid));
    grid->horizontalHeader()->setSectionsClickable(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TradeGrid::sortByTitle);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (m_selecting)
            return;
        // The operator chose a row before the title click's trade was found in the new order.
        m_placing = {};
        m_model->cancelLocate();
        setSeen(); // the operator moved to this row
        showCurrentRow();
    });
    // The current trade found in the list's new order after a title click.
    connect(m_model, &SqlListModel::keyLocated, this, [this](const QVariant& key, int row) {
        if (!m_placing.isValid() || key != m_placing)
            return;
        m_placing = {};
        selectRow(std::max(row, 0));
    });
    // Rows counted on may go before the current row (its list's end was read ahead): its number moves.
    connect(m_model, &SqlListModel::totalCounted, this,
            [this] { m_parts.rowPanel->setText(CurrentRowText(currentRow() + 1)); });

    m_goods->setColumns(goodsColumns);
    parts.goods->setModel(m_goods);
    SizeListColumns(parts.goods, m_goods);

    parts.remarks->installEventFilter(this);
}

void TradeGrid::setColumns(const QList<ListColumn>& columns, const QStringList& extraFields,
                           std::function<QVariant(const SqlListModel&, int, int)> rowRole)
{
    m_model->setColumns(columns);
    m_model->setExtraFields(extraFields);
    m_model->rowRole = std::move(rowRole);
    SizeListColumns(m_parts.trades, m_model);
}

void TradeGrid::setUpSearch(std::function<void()> search, std::function<void()> showAll)
{
    QComboBox* modes = m_parts.modes;
    modes->addItems(StepSearchModes());
    modes->setCompleter(nullptr); // a typed text counts only when it is a mode exactly
    modes->setCurrentIndex(-1);
    modes->setEditText(FuzzyMode + u' ');
    connect(modes, &QComboBox::activated, this, [this, showAll] {
        if (m_parts.modes->currentText() == ShowAllMode)
            guarded(showAll);
        m_parts.findText->setFocus();
    });
    connect(modes->lineEdit(), &QLineEdit::textEdited, this, [showAll](const QString& text) {
        if (text == ShowAllMode)
            guarded(showAll);
    });
    connect(m_parts.findText, &QLineEdit::returnPressed, this, search);
}

int TradeGrid::currentRow() const
{
    const QModelIndex index = m_parts.trades->currentIndex();
    return index.isValid() && index.row() < m_model->rowCount() ? index.row() : -1;
}

QVariant TradeGrid::currentValue(const QString& field) const { return m_model->value(currentRow(), field); }

QString TradeGrid::currentTradeNo() const { return currentValue(u"交易编号"_s).toString(); }

void TradeGrid::open(const TradeListQuery& query)
{
    saveRemarks();
    m_placing = {};
    m_model->setQuery(query.fromWhere, query.params, TradeListKey, query.order, query.countFromWhere,
                      query.countParams);
    m_parts.trades->horizontalHeader()->setSortIndicatorShown(false);
    selectRow(0);
}

void TradeGrid::search(const std::function<TradeListQuery(const QString&, const QString&)>& build,
                       bool notFoundMessage)
{
    guarded([&] {
        TradeListQuery query;
        try {
            query = build(m_parts.modes->currentText(), m_parts.findText->text());
        } catch (const AppError&) {
            m_parts.findText->clear();
            m_parts.findText->setFocus();
            throw;
        }
        open(query);
        if (m_model->totalCount() == 0 && notFoundMessage)
            Msg::info(u"无此记录，请重新输入！"_s);
        m_parts.findText->setFocus();
    });
}

void TradeGrid::sortByTitle(int column)
{
    guarded([&] {
        saveRemarks();
        const int row = currentRow();
        // A second click before the first one's trade was found keeps looking for that trade.
        const QVariant key = row >= 0 ? m_model->key(row) : m_placing;
        m_placing = {};
        QScrollBar* sideways = m_parts.trades->horizontalScrollBar();
        const int x = sideways->value();
        {
            // The view loses its current row while the model resets: that is no choice of the operator.
            const QScopedValueRollback selecting(m_selecting, true);
            m_model->sortByColumn(column);
        }
        QHeaderView* header = m_parts.trades->horizontalHeader();
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column,
                                 m_model->sortText().endsWith(u"DESC"_s) ? Qt::DescendingOrder : Qt::AscendingOrder);
        const int at = m_model->locateKey(key);
        if (at == SqlListModel::Locating) {
            // The trade's place in the new order is counted on while the operator sees the first rows:
            // it stays the trade shown (its goods lines and remarks) and becomes the current row again
            // once its place is known (keyLocated). Until then no row is current.
            m_placing = key;
            ShowRecordCount(m_parts.countPanel, m_model);
            m_parts.rowPanel->setText(CurrentRowText(0));
        } else {
            selectRow(std::max(at, 0));
        }
        sideways->setValue(x);
    });
}

void TradeGrid::reloadKeepingTrade()
{
    guarded([this] {
        saveRemarks();
        const int row = currentRow();
        const QVariant key = row >= 0 ? m_model->key(row) : m_placing;
        m_placing = {};
        m_parts.trades->setUpdatesEnabled(false);
        const auto repaint = qScopeGuard([this] { m_parts.trades->setUpdatesEnabled(true); });
        {
            // The view loses its current row while the model resets: that is no choice of the operator.
            const QScopedValueRollback selecting(m_selecting, true);
            m_model->reload();
        }
        int target = m_model->rowOfKey(key);
        if (target < 0) // the trade left the list: stay at its place
            target = std::min(std::max(row, 0), m_model->rowCount() - 1);
        placeAt(target);
        // An action of this list moved the trade on, so the operator expects the next row in its
        // place; otherwise the row changed under the operator's eyes and an action must not take it.
        if (!key.isValid() || key == m_actedKey)
            setSeen();
        m_actedKey = {};
    });
}

void TradeGrid::reloadInPlace()
{
    m_actedKey = {};
    reloadKeepingTrade();
}

void TradeGrid::setSeen()
{
    const int row = currentRow();
    m_seenKey = row >= 0 ? m_model->key(row) : QVariant();
    m_actedKey = {};
}

bool TradeGrid::tradeForAction()
{
    const int row = currentRow();
    if (row < 0)
        return false;
    const QVariant key = m_model->key(row);
    if (key != m_seenKey) {
        const QString no = currentTradeNo();
        setSeen();
        Msg::info(u"列表已经刷新，您选中的交易已不在本列表中，当前交易已换成%1。请确认后重新操作！"_s.arg(no));
        return false;
    }
    m_actedKey = key;
    return true;
}

void TradeGrid::selectRow(int row)
{
    placeAt(row);
    setSeen();
}

void TradeGrid::placeAt(int row)
{
    m_selecting = true;
    ShowRow(m_parts.trades, row >= 0 && row < m_model->rowCount() ? row : -1);
    m_selecting = false;
    showCurrentRow();
}

void TradeGrid::showCurrentRow()
{
    saveRemarks(); // the remarks still belong to the trade they showed
    const bool has = hasCurrentTrade();
    const QString no = currentTradeNo();
    QPlainTextEdit* remarks = m_parts.remarks;
    guarded([&] {
        if (has)
            m_goods->setQuery(u"FROM 货品列表 WHERE 交易编号 = ?"_s, {no}, u"id"_s, u"id"_s);
        else
            m_goods->setQuery({}, {}, u"id"_s);
        m_remarksTradeNo = has ? no : QString();
        const QSignalBlocker block(remarks);
        remarks->setPlainText(has && m_remarks.read ? m_remarks.read(no) : QString());
        remarks->document()->setModified(false);
        remarks->setReadOnly(!has);
    });
    ShowRecordCount(m_parts.countPanel, m_model);
    m_parts.rowPanel->setText(CurrentRowText(currentRow() + 1));
    if (rowShown)
        rowShown();
}

bool TradeGrid::act(const std::function<void()>& work)
{
    bool moved = false;
    const bool done = guarded([&] {
        try {
            work();
        } catch (const StateMoved&) {
            moved = true;
            throw;
        }
    });
    if (moved)
        reloadInPlace();
    return done;
}

bool TradeGrid::saveRemarks()
{
    QPlainTextEdit* remarks = m_parts.remarks;
    if (m_remarksTradeNo.isEmpty() || !remarks->document()->isModified() || !m_remarks.write)
        return true;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    remarks->document()->setModified(false);
    const QString no = m_remarksTradeNo;
    const QString text = remarks->toPlainText();
    return act([&] { m_remarks.write(no, text); });
}

bool TradeGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parts.remarks && event->type() == QEvent::FocusOut)
        saveRemarks();
    return QObject::eventFilter(watched, event);
}

} // namespace trade
