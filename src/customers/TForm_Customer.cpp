#include "customers/TForm_Customer.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/SqlListModel.h"
#include "common/WebAddresses.h"
#include "customers/CustomerEditing.h"
#include "customers/MailUi.h"
#include "customers/MemberLevels.h"
#include "customers/MessagingUi.h"
#include "customers/TForm_CustomerTradeDetail.h"
#include "customers/TForm_customerEdit.h"
#include "customers/TForm_score.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "reports/ListExportUi.h"
#include "reports/ReportRows.h"
#include "reports/TForm_Mailtag.h"
#include "reports/TForm_customerListReport.h"
#include "reports/TForm_customerReport.h"
#include "reports/TForm_printmailtag.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString AllNode = u"全部"_s;
const QColor Teal(0, 128, 128);
const QColor Navy(0, 0, 128);

QPushButton* button(QWidget* parent, const QString& objectName, const QString& text, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    return b;
}

QAction* action(QMenu* menu, const QString& objectName, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(objectName);
    return a;
}

QTreeWidget* tree(QWidget* parent, const QString& objectName)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(objectName);
    t->setHeaderHidden(true);
    return t;
}

QLabel* statusPanel(QWidget* parent, const QString& objectName, int width)
{
    auto* l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(width);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

TForm_Customer::TForm_Customer(QWidget* parent) : QWidget(parent), m_model(new SqlListModel(MainDb(), this))
{
    setObjectName(u"TForm_Customer"_s);
    setWindowTitle(u"客户信息"_s);

    // The trees on the left: classes first, member levels behind.
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    m_classTree = tree(this, u"TreeView1"_s);
    m_levelTree = tree(this, u"TreeView2"_s);
    m_pages->addTab(m_classTree, u"分类"_s);
    m_pages->addTab(m_levelTree, u"会员"_s);

    // The search bar and the list-wide commands.
    m_modes = new QComboBox(this);
    m_modes->setObjectName(u"ComboBox1"_s);
    m_modes->addItems(customers::CustomerSearchModes());
    m_modes->setCurrentText(QString::fromUtf16(customers::FuzzyMode));
    m_find = new QLineEdit(this);
    m_find->setObjectName(u"Edit1"_s);
    auto* search = button(this, u"SpeedButton1"_s, u"查询"_s);
    auto* excel = button(this, u"SpeedButton2"_s, u"Excel"_s, u"将当前记录导出到Excel格式"_s);
    auto* html = button(this, u"SpeedButton3"_s, u"Html"_s, u"将当前记录导出到HTML格式"_s);
    auto* letters = button(this, u"SpeedButton4"_s, u"信签"_s);
    auto* details = button(this, u"SpeedButton5"_s, u"明细"_s);
    auto* list = button(this, u"SpeedButton6"_s, u"列表"_s);
    auto* massMail = button(this, u"SpeedButton7"_s, u"群发邮件"_s);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_modes);
    bar->addWidget(m_find, 1);
    for (QPushButton* b : {search, excel, html, letters, details, list, massMail})
        bar->addWidget(b);

    // The list.
    m_model->setColumns(customers::CustomerListColumns());
    m_model->setExtraFields({u"黑名单"_s, u"flag"_s});
    m_model->rowRole = [](const SqlListModel& model, int row, int role) -> QVariant {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
            return {};
        const bool marked = model.value(row, u"flag"_s).toInt() != 0;
        const bool blacklisted = model.value(row, u"黑名单"_s).toInt() != 0;
        if (!marked && !blacklisted)
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(Qt::white);
        return marked ? Teal : QColor(Qt::black); // a marked customer on the blacklist shows teal
    };
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setModel(m_model);
    m_grid->setToolTip(u"双击显示明细"_s);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int i = 0; i < m_model->columns().size(); ++i)
        m_grid->setColumnWidth(i, m_model->columns()[i].width);
    FitColumnsToTitles(m_grid);
    // The current row is navy with white text, whether the list has the focus or not.
    QPalette palette = m_grid->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Navy);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    m_grid->setPalette(palette);
    m_grid->installEventFilter(this);

    // Under the list: the memo and the commands on the current customer.
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(u"DBMemo1"_s);
    m_notes->setReadOnly(!Granted(CurrentSession(), rights::EditCustomer));
    m_notes->installEventFilter(this);
    auto* trades = button(this, u"BitBtn1"_s, u"交易统计"_s);
    auto* edit = button(this, u"BitBtn2"_s, u"资料编辑"_s);
    auto* points = button(this, u"BitBtn3"_s, u"消费积分"_s);
    auto* mail = button(this, u"BitBtn4"_s, u"邮件联系"_s);
    auto* sms = button(this, u"BitBtn5"_s, u"发送短信"_s);
    auto* chat = new QToolButton(this);
    chat->setObjectName(u"SpeedButton8"_s);
    chat->setText(u"QQ"_s);
    chat->setIcon(QIcon::fromTheme(u"internet-group-chat"_s));
    chat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {trades, edit, points, mail, sms})
        commands->addWidget(b);
    commands->addWidget(chat);
    commands->addStretch();
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_notes, 1);
    lower->addLayout(commands);
    auto* lowerWidget = new QWidget(this);
    lowerWidget->setLayout(lower);
    lower->setContentsMargins(0, 0, 0, 0);

    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_grid);
    right->addWidget(lowerWidget);
    right->setStretchFactor(0, 4);
    right->setStretchFactor(1, 1);
    auto* rightSide = new QVBoxLayout;
    rightSide->addLayout(bar);
    rightSide->addWidget(right, 1);
    auto* rightWidget = new QWidget(this);
    rightWidget->setLayout(rightSide);
    rightSide->setContentsMargins(0, 0, 0, 0);
    auto* sides = new QSplitter(Qt::Horizontal, this);
    sides->addWidget(m_pages);
    sides->addWidget(rightWidget);
    sides->setStretchFactor(0, 0);
    sides->setStretchFactor(1, 1);
    sides->setSizes({160, 900});

    m_status0 = statusPanel(this, u"StatusPanel0"_s, 120);
    m_status1 = statusPanel(this, u"StatusPanel1"_s, 50);
    auto* status = new QHBoxLayout;
    status->addWidget(m_status0);
    status->addWidget(m_status1);
    status->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sides, 1);
    layout->addLayout(status);

    // The pop-up menu of the list.
    m_popup = new QMenu(this);
    m_popup->setObjectName(u"PopupMenu1"_s);
    connect(action(m_popup, u"N1"_s, u"邮件联系"_s), &QAction::triggered, this, &TForm_Customer::mailContact);
    connect(action(m_popup, u"N2"_s, u"发送短信"_s), &QAction::triggered, this, &TForm_Customer::sendTextMessage);
    connect(action(m_popup, u"N3"_s, u"打印信签"_s), &QAction::triggered, this, &TForm_Customer::printLetters);
    connect(action(m_popup, u"N4"_s, u"交易明细"_s), &QAction::triggered, this, &TForm_Customer::printDetails);
    connect(action(m_popup, u"N5"_s, u"编辑记录"_s), &QAction::triggered, this, &TForm_Customer::editCustomer);
    m_popup->addSeparator();
    m_classMenu = m_popup->addMenu(u"客户分类"_s);
    m_classMenu->setObjectName(u"N6"_s);
    m_popup->addSeparator();
    m_mark = action(m_popup, u"N7"_s, u"做标记"_s);
    m_unmark = action(m_popup, u"N8"_s, u"撤销标记"_s);
    m_popup->addSeparator();
    m_black = action(m_popup, u"N9"_s, u"打入黑名单"_s);
    m_unblack = action(m_popup, u"N10"_s, u"撤销黑名单"_s);
    m_popup->addSeparator();
    auto* refresh = action(m_popup, u"N11"_s, u"刷新"_s);
    connect(m_mark, &QAction::triggered, this, [this] { setMarked(true); });
    connect(m_unmark, &QAction::triggered, this, [this] { setMarked(false); });
    connect(m_black, &QAction::triggered, this, [this] { setBlacklisted(true); });
    connect(m_unblack, &QAction::triggered, this, [this] { setBlacklisted(false); });
    connect(refresh, &QAction::triggered, this, &TForm_Customer::refreshList);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        preparePopup();
        m_popup->exec(m_grid->viewport()->mapToGlobal(pos));
    });

    connect(m_classTree, &QTreeWidget::itemClicked, this, &TForm_Customer::TreeView1Click);
    connect(m_levelTree, &QTreeWidget::itemClicked, this, &TForm_Customer::TreeView2Click);
    connect(search, &QPushButton::clicked, this, &TForm_Customer::SpeedButton1Click);
    connect(m_find, &QLineEdit::returnPressed, this, &TForm_Customer::SpeedButton1Click);
    connect(m_modes, &QComboBox::activated, this, &TForm_Customer::ComboBox1Change);
    connect(excel, &QPushButton::clicked, this, &TForm_Customer::exportExcel);
    connect(html, &QPushButton::clicked, this, &TForm_Customer::exportHtml);
    connect(letters, &QPushButton::clicked, this, &TForm_Customer::printLetters);
    connect(details, &QPushButton::clicked, this, &TForm_Customer::printDetails);
    connect(list, &QPushButton::clicked, this, &TForm_Customer::printList);
    connect(massMail, &QPushButton::clicked, this, &TForm_Customer::massMail);
    connect(trades, &QPushButton::clicked, this, &TForm_Customer::tradeStatistics);
    connect(edit, &QPushButton::clicked, this, &TForm_Customer::editCustomer);
    connect(points, &QPushButton::clicked, this, &TForm_Customer::redeemPoints);
    connect(mail, &QPushButton::clicked, this, &TForm_Customer::mailContact);
    connect(sms, &QPushButton::clicked, this, &TForm_Customer::sendTextMessage);
    connect(chat, &QToolButton::clicked, this, &TForm_Customer::openChat);
    connect(m_grid, &QTableView::doubleClicked, this, &TForm_Customer::editCustomer);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm_Customer::sortByTitle);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TForm_Customer::rowChanged);

    guarded([this] { FormShow(); });
}

TForm_Customer::~TForm_Customer() = default;

void TForm_Customer::FormShow()
{
    loadTrees();
    openList(customers::AllCustomers());
}

// ---- the list ---------------------------------------------------------------------------------------

bool TForm_Customer::hasRow() const { return m_grid->currentIndex().isValid() && m_model->rowCount() > 0; }

qint64 TForm_Customer::currentSerial() const
{
    return hasRow() ? m_model->key(m_grid->currentIndex().row()).toLongLong() : 0;
}

QVariant TForm_Customer::currentValue(const QString& field) const
{
    return hasRow() ? m_model->value(m_grid->currentIndex().row(), field) : QVariant();
}

void TForm_Customer::openList(const customers::CustomerListQuery& query, qint64 selectSerial)
{
    saveNotes();
    m_query = query;
    m_model->setQuery(query.fromWhere, query.params, QString::fromUtf16(customers::CustomerListKey),
                      QString::fromUtf16(customers::CustomerListOrder));
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    selectRow(selectSerial ? std::max(m_model->rowOfKey(selectSerial), 0) : 0);
}

void TForm_Customer::reloadKeepingRow()
{
    saveNotes();
    const qint64 serial = currentSerial();
    const int row = m_grid->currentIndex().row();
    m_model->reload();
    int at = serial ? m_model->rowOfKey(serial) : -1;
    if (at < 0)
        at = std::min(std::max(row, 0), m_model->rowCount() - 1);
    selectRow(at);
}

void TForm_Customer::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    }
    showNotes();
    updateStatus();
}

void TForm_Customer::rowChanged()
{
    saveNotes();
    guarded([this] { showNotes(); });
    updateStatus();
}

void TForm_Customer::updateStatus()
{
    m_status0->setText(RecordCountText(m_model->totalCount()));
    m_status1->setText(CurrentRowText(hasRow() ? m_grid->currentIndex().row() + 1 : 0));
}

void TForm_Customer::sortByTitle(int column)
{
    guarded([&] {
        saveNotes();
        const qint64 serial = currentSerial();
        m_model->sortByColumn(column);
        m_grid->horizontalHeader()->setSortIndicatorShown(true);
        m_grid->horizontalHeader()->setSortIndicator(
            column, m_model->sortText().endsWith(u"DESC"_s) ? Qt::DescendingOrder : Qt::AscendingOrder);
        selectRow(serial ? std::max(m_model->rowOfKey(serial), 0) : 0);
    });
}

void TForm_Customer::loadTrees()
{
    const auto fill = [](QTreeWidget* tree, const QStringList& names) {
        tree->clear();
        auto* root = new QTreeWidgetItem(tree, {AllNode});
        for (const QString& name : names)
            new QTreeWidgetItem(root, {name});
        tree->expandAll();
        tree->setCurrentItem(root);
    };
    fill(m_classTree, customers::CustomerClassNames(MainDb()));
    fill(m_levelTree, customers::MemberLevelNames(MainDb()));
}

// ---- the memo -----------------------------------------------------------------------------------------

void TForm_Customer::showNotes()
{
    m_notesSerial = currentSerial();
    // Read from the row itself: the list's pages may hold the text from before the last save.
    const auto record = m_notesSerial ? customers::ReadCustomerRecord(MainDb(), m_notesSerial) : std::nullopt;
    m_notes->setPlainText(record ? record->notes : QString());
    m_notes->document()->setModified(false);
}

void TForm_Customer::saveNotes()
{
    if (!m_notesSerial || !m_notes->document()->isModified())
        return;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    m_notes->document()->setModified(false);
    const qint64 serial = m_notesSerial;
    const QString text = m_notes->toPlainText();
    guarded([&] { customers::WriteCustomerNotes(MainDb(), CurrentSession(), serial, text); });
}

bool TForm_Customer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_notes && event->type() == QEvent::FocusOut)
        saveNotes();
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editCustomer();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_Customer::closeEvent(QCloseEvent* event)
{
    saveNotes();
    QWidget::closeEvent(event);
}

// ---- trees, search, modes -------------------------------------------------------------------------------

void TForm_Customer::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    m_base = node->parent() ? customers::CustomerBaseChoice{customers::CustomerBase::Class, node->text(0)}
                            : customers::CustomerBaseChoice{};
    guarded([this] { openList(customers::CustomersOf(m_base)); });
}

void TForm_Customer::TreeView2Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    m_base = node->parent() ? customers::CustomerBaseChoice{customers::CustomerBase::Level, node->text(0)}
                            : customers::CustomerBaseChoice{};
    guarded([this] { openList(customers::CustomersOf(m_base)); });
}

void TForm_Customer::SpeedButton1Click()
{
    guarded([this] {
        customers::CustomerListQuery query;
        try {
            query = customers::SearchCustomers(m_base, m_modes->currentText(), m_find->text());
        } catch (const AppError&) {
            m_find->clear();
            m_find->setFocus();
            throw;
        }
        openList(query);
        m_find->setFocus();
        if (m_model->totalCount() == 0)
            Msg::info(u"无此记录，请重新输入！"_s);
    });
}

void TForm_Customer::ComboBox1Change()
{
    const QString mode = m_modes->currentText();
    // These two views ignore the trees' choice, which stays for the next search.
    if (mode == QStringView(customers::ShowAllMode))
        guarded([this] { openList(customers::AllCustomers()); });
    else if (mode == QStringView(customers::BlacklistMode))
        guarded([this] { openList(customers::BlacklistedCustomers()); });
    m_find->clear();
    m_find->setFocus();
}

// ---- the current customer ---------------------------------------------------------------------------------

void TForm_Customer::editCustomer()
{
    saveNotes();
    TForm_customerEdit editor(this);
    editor.NetName = hasRow() ? currentValue(u"网名"_s).toString() : QString();
    ExecDialog(editor);
    guarded([this] { reloadKeepingRow(); });
}

void TForm_Customer::tradeStatistics()
{
    if (!hasRow())
        return;
    TForm_CustomerTradeDetail detail(this);
    detail.NetName = currentValue(u"网名"_s).toString();
    ExecDialog(detail);
}

void TForm_Customer::redeemPoints()
{
    if (!hasRow())
        return;
    TForm_score score(this);
    score.NetName = currentValue(u"网名"_s).toString();
    score.Points = currentValue(u"积分"_s).toLongLong();
    ExecDialog(score);
    if (score.NewPoints >= 0) // the redemptions wrote the points: show them
        guarded([this] { reloadKeepingRow(); });
}

void TForm_Customer::mailContact()
{
    if (hasRow())
        OpenMailContact(currentValue(u"电子邮件地址"_s).toString());
}

void TForm_Customer::sendTextMessage()
{
    if (hasRow())
        OpenTextMessageWindow(this, {ExtractMobileNumber(currentValue(u"电话号码"_s).toString()), {}});
}

void TForm_Customer::openChat()
{
    if (!hasRow())
        return;
    guarded([this] {
        const QString number = currentValue(u"QQ"_s).toString().trimmed();
        if (number.isEmpty())
            throw AppError(u"该客户QQ信息不存在！"_s);
        if (ChatLinkTemplate().isEmpty())
            throw AppError(u"没有设置QQ聊天的地址（config.ini 的 [Web] Chat）。"_s);
        const QString link = ChatLink(number);
        if (link.isEmpty())
            throw AppError(u"该客户的QQ号码“%1”不是数字，不能打开聊天。"_s.arg(number));
        OpenInShell(QUrl(link));
    });
}

void TForm_Customer::setMarked(bool marked)
{
    if (!hasRow())
        return;
    if (guarded([&] { customers::SetCustomerMarked(MainDb(), CurrentSession(), currentSerial(), marked); }))
        guarded([this] { reloadKeepingRow(); });
}

void TForm_Customer::setBlacklisted(bool blacklisted)
{
    if (!hasRow())
        return;
    if (guarded([&] { customers::SetCustomerBlacklisted(MainDb(), CurrentSession(), currentSerial(), blacklisted); }))
        guarded([this] { reloadKeepingRow(); });
}

void TForm_Customer::refreshList()
{
    if (hasRow())
        guarded([this] { reloadKeepingRow(); });
}

void TForm_Customer::preparePopup()
{
    const bool marked = currentValue(u"flag"_s).toInt() != 0;
    const bool blacklisted = currentValue(u"黑名单"_s).toInt() != 0;
    m_mark->setEnabled(!marked);
    m_unmark->setEnabled(marked);
    m_black->setEnabled(!blacklisted);
    m_unblack->setEnabled(blacklisted);
    // The classes with the customer's own checked; choosing one changes nothing.
    m_classMenu->clear();
    const QString own = hasRow() ? customers::ReadCustomerRecord(MainDb(), currentSerial())
                                       .value_or(customers::CustomerRecord{})
                                       .details.customerClass
                                 : QString();
    guarded([&] {
        for (const QString& name : customers::CustomerClassNames(MainDb())) {
            QAction* a = m_classMenu->addAction(name);
            a->setCheckable(true);
            a->setChecked(hasRow() && name.compare(own, Qt::CaseInsensitive) == 0);
        }
    });
}

// ---- the listed customers ------------------------------------------------------------------------------

void TForm_Customer::massMail()
{
    guarded([this] {
        QStringList addresses;
        QSqlQuery q = MainDb().exec(m_query.select(u"电子邮件地址"_s), m_query.params);
        while (q.next())
            addresses << q.value(0).toString();
        OpenMassMailForList(this, addresses);
    });
}

void TForm_Customer::printLetters()
{
    if (!hasRow())
        return;
    guarded([this] {
        Db& db = MainDb();
        const reports::Sender sender = reports::ReadSender(db);
        TForm_printmailtag scope(this);
        ExecDialog(scope);
        QString sql;
        QVariantList params;
        if (scope.PrintScope == 1) {
            sql = u"SELECT * FROM 客户 WHERE 流水号 = ?"_s;
            params = {currentSerial()};
        } else if (scope.PrintScope == 2) {
            sql = m_query.select();
            params = m_query.params;
        } else {
            return;
        }
        TForm_Mailtag tag(this);
        tag.Open(db, sql, params);
        tag.SetLabel(u"QRLabel4"_s, sender.address + u" "_s + sender.name);
        tag.SetLabel(u"QRLabel5"_s, sender.postcode);
        tag.Preview();
    });
}

void TForm_Customer::printDetails()
{
    if (!hasRow())
        return;
    guarded([this] {
        TForm_customerReport report(this);
        report.Open(MainDb(), m_query.select(), m_query.params);
        report.Preview();
    });
}

void TForm_Customer::printList()
{
    if (!hasRow())
        return;
    guarded([this] {
        TForm_customerListReport report(this);
        report.Open(MainDb(), m_query.select(), m_query.params);
        report.Preview();
    });
}

void TForm_Customer::exportExcel()
{
    guarded([this] {
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunExcelExport(this, listexport::ListWindow::CustomerList, *rows);
    });
}

void TForm_Customer::exportHtml()
{
    guarded([this] {
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunHtmlTableExport(this, listexport::ListWindow::CustomerList, *rows);
    });
}
