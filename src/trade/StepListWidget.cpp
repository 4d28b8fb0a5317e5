#include "trade/StepListWidget.h"
#include "ui_StepListWidget.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/WebAddresses.h"
#include "customers/MessagingUi.h"
#include "data/Db.h"
#include "reports/TForm_selmailtag.h"
#include "trade/TradeActions.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeWindowsUi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// Draws a selected row in the list's own colours (yellow, or teal for a marked trade) instead of the
// style's highlight, so the rule colour of its text stays readable.
class StepRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) {
            option->state &= ~QStyle::State_Selected;
            const QVariant background = index.data(StepListWidget::SelectedBackgroundRole);
            const QVariant text = index.data(StepListWidget::SelectedForegroundRole);
            if (background.isValid())
                option->backgroundBrush = qvariant_cast<QBrush>(background);
            if (text.isValid())
                option->palette.setBrush(QPalette::Text, qvariant_cast<QBrush>(text));
        }
        option->state &= ~QStyle::State_HasFocus;
    }
};

QList<ListColumn> goodsColumns()
{
    using schema::ColType;
    return {
        { u"商品编号"_s, {}, ColType::Text, 90, false },
        { u"名称"_s, {}, ColType::Text, 160, true },
        { u"规格"_s, {}, ColType::Text, 80, false },
        { u"单位"_s, {}, ColType::Text, 50, false },
        { u"单价"_s, {}, ColType::Currency, 70, false },
        { u"数量"_s, {}, ColType::Integer, 50, false },
        { u"折扣"_s, {}, ColType::Currency, 50, false },
        { u"合计"_s, {}, ColType::Currency, 80, false },
    };
}

// Fields the actions read from the current row besides the shown columns.
const QStringList ActionFields { u"交易编号"_s, u"客户编码"_s, u"客户姓名"_s, u"所在店铺"_s, u"收货人"_s, u"flag"_s };

void sizeColumns(QTableView* grid, const SqlListModel* model)
{
    for (int i = 0; i < model->columns().size(); ++i)
        grid->setColumnWidth(i, model->columns()[i].width);
    FitColumnsToTitles(grid);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
}

} // namespace

StepListWidget::StepListWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StepListWidget)
    , m_model(new SqlListModel(MainDb(), this))
    , m_goods(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    ui->Splitter1->setStretchFactor(0, 3);
    ui->Splitter1->setStretchFactor(1, 2);

    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->setItemDelegate(new StepRowDelegate(ui->DBGrid1));
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &StepListWidget::sortByTitle);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_selecting)
            showCurrentRow();
    });
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { showTradeDetail(); });
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_menu)
            m_menu->popup(ui->DBGrid1->viewport()->mapToGlobal(pos));
    });

    m_goods->setColumns(goodsColumns());
    ui->DBGrid2->setModel(m_goods);
    sizeColumns(ui->DBGrid2, m_goods);

    ui->ComboBox1->addItems(StepSearchModes());
    ui->ComboBox1->setCompleter(nullptr); // a typed text counts only when it is a mode exactly
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(FuzzyMode + u' ');
    connect(ui->ComboBox1, &QComboBox::activated, this, &StepListWidget::ComboBox1Change);
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text == ShowAllMode)
            guarded([this] { openAll(); });
    });
    connect(ui->Edit_Find, &QLineEdit::returnPressed, this, &StepListWidget::BitBtn7Click);
    connect(ui->BitBtn7, &QAbstractButton::clicked, this, &StepListWidget::BitBtn7Click);

    ui->DBMemo1->installEventFilter(this);
}

StepListWidget::~StepListWidget()
{
    saveRemarks();
    delete ui;
}

void StepListWidget::configure(const Config& config)
{
    m_config = config;
    setObjectName(config.windowClass);
    setWindowTitle(config.caption);

    QStringList extra = StepColourColumns(config.state) + ActionFields;
    for (const CheckBox& c : config.checkBoxes)
        extra.append(c.column);
    extra.removeDuplicates();
    m_model->setColumns(config.columns);
    m_model->setExtraFields(extra);
    m_model->rowRole = [this](const SqlListModel& model, int row, int role) { return rowRole(model, row, role); };
    sizeColumns(ui->DBGrid1, m_model);

    for (const Button& b : config.toolButtons)
        ui->ToolButtons->addWidget(makeButton(b));
    for (const Button& b : config.stepButtons)
        ui->StepButtons->addWidget(makeButton(b));
    for (const Button& b : config.bottomButtons)
        ui->BottomButtons->addWidget(makeButton(b));

    for (const CheckBox& c : config.checkBoxes) {
        auto* box = new QCheckBox(c.caption, ui->Panel_Checks);
        box->setObjectName(c.name);
        QString style = u"QCheckBox { color: %1; "_s.arg(c.text.name());
        if (c.background.isValid())
            style += u"background-color: %1; padding: 1px 4px; "_s.arg(c.background.name());
        box->setStyleSheet(style + u'}');
        box->setToolTip(c.hint);
        ui->CheckBoxes->addWidget(box);
        connect(box, &QCheckBox::clicked, this, [this, c, box](bool checked) { flagClicked(c, box, checked); });
        m_checks.append({ c, box });
    }
    ui->CheckBoxes->addStretch();
    // The splitter measured the panels while they were still empty.
    ui->Panel_Checks->updateGeometry();
    ui->Panel_Steps->updateGeometry();

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    for (const MenuItem& item : config.menu) {
        if (item.name.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* a = m_menu->addAction(item.caption);
        a->setObjectName(item.name);
        connect(a, &QAction::triggered, this, item.action);
        if (item.role == MenuRole::Mark)
            m_markItem = a;
        else if (item.role == MenuRole::Unmark)
            m_unmarkItem = a;
    }
    connect(m_menu, &QMenu::aboutToShow, this, &StepListWidget::PopupMenu1Popup);

    ui->StatusPanel2->setVisible(config.tradeNumberPanel);
    ui->StatusSeparator2->setVisible(config.tradeNumberPanel);

    guarded([this] { openAll(); });
    ui->Edit_Find->setFocus();
}

QPushButton* StepListWidget::makeButton(const Button& b)
{
    auto* button = new QPushButton(b.caption.isEmpty() ? u"QQ"_s : b.caption, this);
    button->setObjectName(b.name);
    button->setToolTip(b.caption.isEmpty() ? u"与客户QQ交谈"_s : b.hint);
    button->setMinimumWidth(b.caption.isEmpty() ? 40 : 96);
    connect(button, &QAbstractButton::clicked, this, b.action);
    return button;
}

// ---- the list -------------------------------------------------------------------------------------

int StepListWidget::currentRow() const
{
    const QModelIndex index = ui->DBGrid1->currentIndex();
    return index.isValid() && index.row() < m_model->rowCount() ? index.row() : -1;
}

QVariant StepListWidget::currentValue(const QString& field) const
{
    return m_model->value(currentRow(), field);
}

QString StepListWidget::currentTradeNo() const
{
    return currentValue(u"交易编号"_s).toString();
}

void StepListWidget::openQuery(const TradeListQuery& query)
{
    saveRemarks();
    m_model->setQuery(query.fromWhere, query.params, TradeListKey, query.order);
    ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    selectRow(0);
}

void StepListWidget::openAll()
{
    openQuery(StepListQuery(state()));
}

void StepListWidget::BitBtn7Click()
{
    guarded([this] {
        TradeListQuery query;
        try {
            query = StepSearchQuery(state(), ui->ComboBox1->currentText(), ui->Edit_Find->text());
        } catch (const AppError&) {
            ui->Edit_Find->clear();
            ui->Edit_Find->setFocus();
            throw;
        }
        openQuery(query);
        if (m_model->totalCount() == 0 && m_config.notFoundMessage)
            Msg::info(u"无此记录，请重新输入！"_s);
        ui->Edit_Find->setFocus();
    });
}

void StepListWidget::ComboBox1Change()
{
    if (ui->ComboBox1->currentText() == ShowAllMode)
        guarded([this] { openAll(); });
    ui->Edit_Find->setFocus();
}

void StepListWidget::sortByTitle(int column)
{
    guarded([&] {
        saveRemarks();
        const int row = currentRow();
        const QVariant key = row >= 0 ? m_model->key(row) : QVariant();
        m_model->sortByColumn(column);
        ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
        ui->DBGrid1->horizontalHeader()->setSortIndicator(
            column, m_model->sortText().endsWith(u"DESC"_s) ? Qt::DescendingOrder : Qt::AscendingOrder);
        selectRow(std::max(m_model->rowOfKey(key), 0));
    });
}

void StepListWidget::refreshList()
{
    reloadKeepingTrade();
}

void StepListWidget::reloadKeepingTrade()
{
    guarded([this] {
        saveRemarks();
        const int row = currentRow();
        const QVariant key = row >= 0 ? m_model->key(row) : QVariant();
        ui->DBGrid1->setUpdatesEnabled(false);
        const auto repaint = qScopeGuard([this] { ui->DBGrid1->setUpdatesEnabled(true); });
        m_model->reload();
        int target = m_model->rowOfKey(key);
        if (target < 0) // the trade left the list: stay at its place
            target = std::min(std::max(row, 0), m_model->rowCount() - 1);
        selectRow(target);
    });
}

void StepListWidget::selectRow(int row)
{
    m_selecting = true;
    if (row >= 0 && row < m_model->rowCount()) {
        ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
        ui->DBGrid1->scrollTo(m_model->index(row, 0));
    } else {
        ui->DBGrid1->setCurrentIndex({});
    }
    m_selecting = false;
    showCurrentRow();
}

void StepListWidget::showCurrentRow()
{
    saveRemarks(); // the memo still belongs to the trade it showed
    const bool has = hasCurrentTrade();
    const QString no = currentTradeNo();
    for (const auto& [c, box] : std::as_const(m_checks)) {
        const QSignalBlocker block(box);
        box->setChecked(has && currentValue(c.column).toInt() != 0);
        box->setEnabled(has);
    }
    guarded([&] {
        if (has)
            m_goods->setQuery(u"FROM 货品列表 WHERE 交易编号 = ?"_s, { no }, u"id"_s, u"id"_s);
        else
            m_goods->setQuery({}, {}, u"id"_s);
        m_memoTradeNo = has ? no : QString();
        const QSignalBlocker block(ui->DBMemo1);
        ui->DBMemo1->setPlainText(has ? TradeRemarks(MainDb(), no) : QString());
        ui->DBMemo1->document()->setModified(false);
        ui->DBMemo1->setReadOnly(!has);
    });
    updateStatus();
}

void StepListWidget::updateStatus()
{
    const int row = currentRow();
    ui->StatusPanel0->setText(RecordCountText(m_model->totalCount()));
    ui->StatusPanel1->setText(CurrentRowText(row + 1));
    ui->StatusPanel2->setText(row >= 0 ? u"交易编号："_s + currentTradeNo() : QString());
}

QVariant StepListWidget::rowRole(const SqlListModel& model, int row, int role) const
{
    const bool selected = role == SelectedForegroundRole || role == SelectedBackgroundRole;
    if (!selected && role != Qt::ForegroundRole && role != Qt::BackgroundRole)
        return {};
    const RowColours colours = StepRowColours(
        state(), [&](const QString& column) { return model.value(row, column).toInt() != 0; }, selected);
    if (role == Qt::ForegroundRole || role == SelectedForegroundRole)
        return QBrush(colours.text);
    return colours.background.isValid() ? QVariant(QBrush(colours.background)) : QVariant();
}

void StepListWidget::PopupMenu1Popup()
{
    const bool has = hasCurrentTrade();
    const bool marked = has && currentValue(u"flag"_s).toInt() != 0;
    if (m_markItem)
        m_markItem->setEnabled(has && !marked);
    if (m_unmarkItem)
        m_unmarkItem->setEnabled(has && marked);
}

bool StepListWidget::act(const std::function<void()>& work)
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
        reloadKeepingTrade();
    return done;
}

// ---- check boxes and remarks ------------------------------------------------------------------------

void StepListWidget::flagClicked(const CheckBox& c, QCheckBox* box, bool checked)
{
    const auto restore = [&] {
        const QSignalBlocker block(box);
        box->setChecked(hasCurrentTrade() && currentValue(c.column).toInt() != 0);
    };
    if (!hasCurrentTrade() || c.readOnly) {
        restore();
        return;
    }
    if (act([&] { SetTradeFlag(MainDb(), CurrentSession(), currentTradeNo(), state(), c.column, checked); }))
        reloadKeepingTrade();
    else
        restore();
}

void StepListWidget::saveRemarks()
{
    if (m_memoTradeNo.isEmpty() || !ui->DBMemo1->document()->isModified())
        return;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    ui->DBMemo1->document()->setModified(false);
    const QString no = m_memoTradeNo;
    const QString text = ui->DBMemo1->toPlainText();
    guarded([&] { WriteRemarks(MainDb(), CurrentSession(), no, state(), text); });
}

bool StepListWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DBMemo1 && event->type() == QEvent::FocusOut)
        saveRemarks();
    return QWidget::eventFilter(watched, event);
}

void StepListWidget::closeEvent(QCloseEvent* event)
{
    saveRemarks();
    QWidget::closeEvent(event);
}

// ---- the shared actions -----------------------------------------------------------------------------

void StepListWidget::showTradeDetail()
{
    if (!hasCurrentTrade())
        return;
    guarded([this] { OpenTradeDetail(this, currentTradeNo()); });
    // The detail view may have changed the trade's flags and figures.
    reloadKeepingTrade();
}

void StepListWidget::markTrade(bool marked)
{
    if (hasCurrentTrade() && act([&] { MarkTrade(MainDb(), CurrentSession(), currentTradeNo(), state(), marked); }))
        reloadKeepingTrade();
}

void StepListWidget::dismissWarning()
{
    if (hasCurrentTrade() && act([&] { DismissWarning(MainDb(), CurrentSession(), currentTradeNo(), state()); }))
        reloadKeepingTrade();
}

void StepListWidget::sendTradeReminder()
{
    if (!hasCurrentTrade())
        return;
    TradeMail mail;
    if (act([&] {
            mail = StartTradeMail(MainDb(), CurrentSession(), currentTradeNo(), state(), TradeMailKind::Reminder);
        }))
        OpenMailComposer(this, { mail.kind, mail.subject, mail.recipient, mail.tradeNo });
}

void StepListWidget::sendTradeSms()
{
    if (!hasCurrentTrade())
        return;
    TradeTextMessage message;
    if (act([&] { message = StartTradeTextMessage(MainDb(), CurrentSession(), currentTradeNo(), state()); }))
        OpenTextMessageWindow(this, { message.mobileNumber, message.templateCategories, currentTradeNo() });
}

void StepListWidget::openQqChat()
{
    if (!hasCurrentTrade())
        return;
    act([this] {
        const QString number = TradeChatNumber(MainDb(), currentTradeNo());
        if (ChatLinkTemplate().isEmpty())
            throw AppError(u"没有设置QQ聊天的地址（config.ini 的 [Web] Chat）。"_s);
        const QString link = ChatLink(number);
        if (link.isEmpty())
            throw AppError(u"该客户的QQ号码“%1”不是数字，不能打开聊天。"_s.arg(number));
        OpenInShell(QUrl(link));
    });
}

void StepListWidget::cancelOpenTrade()
{
    act([this] {
        RequireRight(CurrentSession(), rights::SuperUser); // first, also on an empty list
        if (!hasCurrentTrade())
            return;
        if (!Msg::askYesNo(u"确定要取消"_s + currentValue(u"客户姓名"_s).toString() + u"的交易吗？"_s))
            return;
        CancelOpenTrade(MainDb(), CurrentSession(), currentTradeNo(), state());
        reloadKeepingTrade();
    });
}

void StepListWidget::printAddressLabels()
{
    // Opens on an empty list too: the scopes other than the current trade still print.
    TForm_selmailtag d(this);
    d.Step = step();
    d.PrintKind = reports::PrintKind::AddressLabels;
    d.CustomerNetName = hasCurrentTrade() ? currentValue(u"客户编码"_s).toString() : QString();
    ExecDialog(d);
}

void StepListWidget::printTradeList()
{
    TForm_selmailtag d(this);
    d.Step = step();
    d.PrintKind = reports::PrintKind::TradeList;
    d.TradeSerial = hasCurrentTrade() ? currentValue(TradeListKey).toInt() : 0;
    ExecDialog(d);
}

} // namespace trade
