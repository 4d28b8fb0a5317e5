/*
 * Builds a step list from a Config and runs the operator's actions on its current trade. The
 * TradeGrid holds the rows, the current trade and the remarks; this class adds check boxes,
 * buttons, menu and row colours around it, and takes the state for its queries and writes from the
 * configuration. The constructor wires the fixed widgets, then configure must run once to add the
 * rest and open the list. Actions that write first ask tradeForAction whether the current trade
 * can be used, do their work inside act, and go on to a reload or a further window only when act
 * reports success.
 */
#include "trade/StepListWidget.h"
#include "ui_StepListWidget.h"

#include "common/DialogWidget.h"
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
#include <QMenu>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// The goods table is handed to the grid at construction and is the same for each list, whereas the
// trade columns arrive later with configure.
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

} // namespace

StepListWidget::StepListWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StepListWidget)
{
    ui->setupUi(this);
    // Extra space is shared about 3 to 2: of 100 added pixels the first pane gets some 60, the
    // second 40.
    ui->Splitter1->setStretchFactor(0, 3);
    ui->Splitter1->setStretchFactor(1, 2);

    m_grid = new TradeGrid(this,
                           { ui->DBGrid1, ui->DBGrid2, ui->DBMemo1, ui->StatusPanel0, ui->StatusPanel1, ui->ComboBox1,
                             ui->Edit_Find },
                           goodsColumns());
    // The writer asks for state() when it runs, not here: m_config is still empty during
    // construction and is filled by configure.
    m_grid->setRemarks({ [](const QString& no) { return TradeRemarks(MainDb(), no); },
                         [this](const QString& no, const QString& text) {
                             WriteRemarks(MainDb(), CurrentSession(), no, state(), text);
                         } });
    m_grid->setUpSearch([this] { BitBtn7Click(); }, [this] { openAll(); });
    m_grid->rowShown = [this] { showCheckBoxes(); };
    connect(ui->BitBtn7, &QAbstractButton::clicked, this, &StepListWidget::BitBtn7Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { showTradeDetail(); });
    // The view reports the position in viewport coordinates, so it is mapped through the viewport
    // and not the view; otherwise the menu would be off by the header's height. m_menu stays null
    // until configure has built it.
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_menu)
            m_menu->popup(ui->DBGrid1->viewport()->mapToGlobal(pos));
    });
}

StepListWidget::~StepListWidget()
{
    // Has to happen in this destructor: the remarks writer calls state(), and m_config is
    // destroyed before the QWidget base goes on to delete the child widgets.
    saveRemarks();
    delete ui;
}

// The order matters. m_config comes first because the queries and row colours read the state from
// it; the columns, check boxes and menu follow; the list is opened last, so that the first row
// shown finds its check boxes in m_checks.
void StepListWidget::configure(const Config& config)
{
    m_config = config;
    setObjectName(config.windowClass);
    setWindowTitle(config.caption);

    // rowRole, showCheckBoxes and the actions read their columns from the model, so these must be
    // queried even when the list does not show them. The same column can come from more than one
    // of the three sources, hence the removal of duplicates.
    QStringList extra = StepColourColumns(config.state) + ActionFields;
    for (const CheckBox& c : config.checkBoxes)
        extra.append(c.column);
    extra.removeDuplicates();
    m_grid->setColumns(config.columns, extra,
                       [this](const SqlListModel& model, int row, int role) { return rowRole(model, row, role); });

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
        // A text colour of #ff0000 without a background gives "QCheckBox { color: #ff0000; }"; a
        // valid background adds its colour and some padding before the closing brace.
        box->setStyleSheet(style + u'}');
        box->setToolTip(c.hint);
        ui->CheckBoxes->addWidget(box);
        // Connected to clicked, which setChecked does not emit, so only the operator's own click
        // reaches flagClicked. The lambda keeps its own copy of c, as config need not outlive this
        // call.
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
        // An entry without a name becomes a separator; its caption, action and role are not looked
        // at.
        if (item.name.isEmpty()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* a = m_menu->addAction(item.caption);
        a->setObjectName(item.name);
        connect(a, &QAction::triggered, this, item.action);
        // Remembered so that PopupMenu1Popup can enable them by the current row. A list that
        // configures neither role leaves both pointers null.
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

// A button without a caption becomes the narrow chat button: it shows "QQ", is at least 40 wide
// instead of 96, and has a fixed tooltip in place of b.hint.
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

void StepListWidget::openAll()
{
    m_grid->open(StepListQuery(state()));
}

void StepListWidget::BitBtn7Click()
{
    // The grid supplies the search mode and text; the function given here combines them with this
    // list's state, so a search stays within the trades of that state.
    m_grid->search([this](const QString& mode, const QString& text) { return StepSearchQuery(state(), mode, text); },
                   m_config.notFoundMessage);
}

// Called by the grid through rowShown. Fills the boxes from the row's stored values, and clears
// and disables them when there is no current trade.
void StepListWidget::showCheckBoxes()
{
    const bool has = hasCurrentTrade();
    for (const auto& [c, box] : std::as_const(m_checks)) {
        const QSignalBlocker block(box);
        // Any value other than 0 counts as ticked; a NULL converts to 0 and shows as unticked.
        box->setChecked(has && currentValue(c.column).toInt() != 0);
        box->setEnabled(has);
    }
    ui->StatusPanel2->setText(has ? u"交易编号："_s + currentTradeNo() : QString());
}

// Answers the normal and the selected text and background roles; for other roles it returns an
// empty variant. The text always gets a brush, the background only when StepRowColours names a
// valid colour.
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

// Runs just before the menu appears, so it reflects the row current at that moment. With flag 0
// only the Mark item is enabled, with flag 1 only the Unmark item, and on an empty list neither.
void StepListWidget::PopupMenu1Popup()
{
    const bool has = hasCurrentTrade();
    const bool marked = has && currentValue(u"flag"_s).toInt() != 0;
    if (m_markItem)
        m_markItem->setEnabled(has && !marked);
    if (m_unmarkItem)
        m_unmarkItem->setEnabled(has && marked);
}

// ---- check boxes and remarks ------------------------------------------------------------------------

void StepListWidget::flagClicked(const CheckBox& c, QCheckBox* box, bool checked)
{
    // Qt has already flipped the box when the click arrives, so a refused or failed change must be
    // undone by hand. With 0 stored, a click ticks the box and restore unticks it again from the
    // row's value.
    const auto restore = [&] {
        const QSignalBlocker block(box);
        box->setChecked(hasCurrentTrade() && currentValue(c.column).toInt() != 0);
    };
    // A read-only box is still clickable, so it is put back here, before the trade is asked for.
    if (c.readOnly || !tradeForAction()) {
        restore();
        return;
    }
    // On success the reload brings the new value from the database; on failure the row still holds
    // the old one and only the box is put back.
    if (act([&] { SetTradeFlag(MainDb(), CurrentSession(), currentTradeNo(), state(), c.column, checked); }))
        reloadKeepingTrade();
    else
        restore();
}

void StepListWidget::closeEvent(QCloseEvent* event)
{
    saveRemarks();
    QWidget::closeEvent(event);
}

// ---- the shared actions -----------------------------------------------------------------------------

void StepListWidget::showTradeDetail()
{
    if (!tradeForAction())
        return;
    guarded([this] { OpenTradeDetail(this, currentTradeNo()); });
    // The detail view may have changed the trade's flags and figures, never its step.
    reloadInPlace();
}

// Serves both 做标记 and 撤销标记. The reload is needed because the flag of the loaded row decides which
// of the two menu items is enabled next.
void StepListWidget::markTrade(bool marked)
{
    if (tradeForAction() && act([&] { MarkTrade(MainDb(), CurrentSession(), currentTradeNo(), state(), marked); }))
        reloadKeepingTrade();
}

void StepListWidget::dismissWarning()
{
    if (tradeForAction() && act([&] { DismissWarning(MainDb(), CurrentSession(), currentTradeNo(), state()); }))
        reloadKeepingTrade();
}

void StepListWidget::sendTradeReminder()
{
    if (!tradeForAction())
        return;
    TradeMail mail;
    // The composer opens only after StartTradeMail has succeeded, and outside act, so that act
    // covers the database work and not the time the operator spends writing.
    if (act([&] {
            mail = StartTradeMail(MainDb(), CurrentSession(), currentTradeNo(), state(), TradeMailKind::Reminder);
        }))
        OpenMailComposer(this, { mail.kind, mail.subject, mail.recipient, mail.tradeNo });
}

void StepListWidget::sendTradeSms()
{
    if (!tradeForAction())
        return;
    TradeTextMessage message;
    // Same order as for the reminder mail: the message data is fetched inside act, and a failure
    // there leaves the window unopened.
    if (act([&] { message = StartTradeTextMessage(MainDb(), CurrentSession(), currentTradeNo(), state()); }))
        OpenTextMessageWindow(this, { message.mobileNumber, message.templateCategories, currentTradeNo() });
}

void StepListWidget::openQqChat()
{
    if (!tradeForAction())
        return;
    // Each obstacle is thrown as an AppError inside act, so the operator is told why no chat
    // opens. Nothing of the trade is changed here, hence no reload and no use of act's result.
    act([this] {
        const QString number = TradeChatNumber(MainDb(), currentTradeNo());
        if (ChatLinkTemplate().isEmpty())
            throw AppError(u"没有设置QQ聊天的地址（config.ini 的 [Web] Chat）。"_s);
        const QString link = ChatLink(number);
        // An empty link stands for a number that cannot be used; the missing template was ruled
        // out above, so the message can blame the number alone.
        if (link.isEmpty())
            throw AppError(u"该客户的QQ号码“%1”不是数字，不能打开聊天。"_s.arg(number));
        OpenInShell(QUrl(link));
    });
}

void StepListWidget::cancelOpenTrade()
{
    // The whole sequence runs inside act, including the right check, so its refusal is handled
    // like any other error. The early returns leave only the lambda, and the reload is reached
    // only when CancelOpenTrade has not thrown.
    act([this] {
        RequireRight(CurrentSession(), rights::SuperUser); // first, also on an empty list
        if (!tradeForAction())
            return;
        if (!Msg::confirmDestructiveYesNo(u"确定要取消"_s + currentValue(u"客户姓名"_s).toString() + u"的交易吗？"_s))
            return;
        CancelOpenTrade(MainDb(), CurrentSession(), currentTradeNo(), state());
        reloadKeepingTrade();
    });
}

void StepListWidget::printAddressLabels()
{
    // Opens on an empty list too: the scopes other than the current trade still print.
    if (hasCurrentTrade() && !tradeForAction())
        return;
    TForm_selmailtag d(this);
    d.Step = step();
    d.PrintKind = reports::PrintKind::AddressLabels;
    // The current customer for the labels; empty on an empty list.
    d.CustomerNetName = hasCurrentTrade() ? currentValue(u"客户编码"_s).toString() : QString();
    ExecDialog(d);
}

void StepListWidget::printTradeList()
{
    // Works as in printAddressLabels: an empty list goes straight on to the dialog, but a current
    // trade that tradeForAction turns down stops the printing.
    if (hasCurrentTrade() && !tradeForAction())
        return;
    TForm_selmailtag d(this);
    d.Step = step();
    d.PrintKind = reports::PrintKind::TradeList;
    // Unlike the labels, which go by customer, the list is given the current trade's numeric
    // TradeListKey; 0 means there is no current trade.
    d.TradeSerial = hasCurrentTrade() ? currentValue(TradeListKey).toInt() : 0;
    ExecDialog(d);
}

} // namespace trade
