/*
 * Runs the customer window: a list chosen by two trees, a search or a mode, the notes of the
 * current customer, and commands on one customer or on the whole list. A choice becomes a
 * CustomerListQuery, which openList() keeps in m_query and gives to the model; printing and mass
 * mail build their SQL from the same m_query, so they follow the list. The memo belongs to the
 * customer in m_notesSerial, not simply to the current row, and saveNotes() has to run before the
 * row, the order or the list changes. Marking, blacklisting and editing end in reloadKeepingRow(),
 * which reads the list again and returns to the same customer.
 */
#include "customers/TForm_Customer.h"
#include "ui_TForm_Customer.h"

#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Helpers.h"
#include "common/MenuWidget.h"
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
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString AllNode = u"全部"_s;
const QColor Teal(0, 128, 128);
const QColor Navy(0, 0, 128);

QAction* action(QMenu* menu, const QString& objectName, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(objectName);
    return a;
}

} // namespace

TForm_Customer::TForm_Customer(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm_Customer>()), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    // The second pane takes the extra room when the window grows; the first keeps its 160.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->Splitter1->setSizes({160, 900});
    ui->Splitter2->setStretchFactor(0, 4);
    ui->Splitter2->setStretchFactor(1, 1);
    ui->ComboBox1->addItems(customers::CustomerSearchModes());
    ui->ComboBox1->setCurrentText(QString::fromUtf16(customers::FuzzyMode));
    ui->SpeedButton8->setIcon(QIcon::fromTheme(u"internet-group-chat"_s));

    // The list.
    m_model->setColumns(customers::CustomerListColumns());
    // Not columns of the list, but needed for each row: rowRole colours by them and preparePopup()
    // enables the menu entries by them.
    m_model->setExtraFields({u"黑名单"_s, u"flag"_s});
    // An empty QVariant leaves the view's usual colours. Other roles leave at once, before the two
    // fields are looked up.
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
    ui->DBGrid1->setModel(m_model);
    EndKeyReachesTheLastRow(ui->DBGrid1, m_model);
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // The row height follows the window's font: a font 16 pixels high gives rows of 24.
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    for (int i = 0; i < m_model->columns().size(); ++i)
        ui->DBGrid1->setColumnWidth(i, m_model->columns()[i].width);
    // Has to follow the loop above, which would otherwise set the fitted widths back.
    FitColumnsToTitles(ui->DBGrid1);
    // The current row is navy with white text, whether the list has the focus or not.
    QPalette palette = ui->DBGrid1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Navy);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    ui->DBGrid1->setPalette(palette);
    ui->DBGrid1->installEventFilter(this);

    // Without the right nothing can be typed, so the document is never marked as modified by the
    // operator and saveNotes() has nothing to write.
    ui->DBMemo1->setReadOnly(!Granted(CurrentSession(), rights::EditCustomer));
    ui->DBMemo1->installEventFilter(this);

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
    // These two pairs are kept as members because preparePopup() enables one of each pair
    // according to the current row.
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
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Filled at each opening, since the entries depend on the current customer. The position
        // comes in the viewport's coordinates, so the viewport does the mapping.
        preparePopup();
        ExecMenu(*m_popup, ui->DBGrid1->viewport()->mapToGlobal(pos));
    });

    connect(ui->TreeView1, &QTreeWidget::itemClicked, this, &TForm_Customer::TreeView1Click);
    connect(ui->TreeView2, &QTreeWidget::itemClicked, this, &TForm_Customer::TreeView2Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm_Customer::SpeedButton1Click);
    connect(ui->Edit1, &QLineEdit::returnPressed, this, &TForm_Customer::SpeedButton1Click);
    // activated comes only from the operator's choice, so the setCurrentText() above opens no
    // list. It also comes when the same mode is picked again, which reads that view anew.
    connect(ui->ComboBox1, &QComboBox::activated, this, &TForm_Customer::ComboBox1Change);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_Customer::exportExcel);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TForm_Customer::exportHtml);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TForm_Customer::printLetters);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TForm_Customer::printDetails);
    connect(ui->SpeedButton6, &QPushButton::clicked, this, &TForm_Customer::printList);
    connect(ui->SpeedButton7, &QPushButton::clicked, this, &TForm_Customer::massMail);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_Customer::tradeStatistics);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_Customer::editCustomer);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_Customer::redeemPoints);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TForm_Customer::mailContact);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TForm_Customer::sendTextMessage);
    connect(ui->SpeedButton8, &QToolButton::clicked, this, &TForm_Customer::openChat);
    connect(ui->DBGrid1, &QTableView::doubleClicked, this, &TForm_Customer::editCustomer);
    connect(ui->DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm_Customer::sortByTitle);
    // The selection model exists only once setModel() has run, and another setModel() would
    // replace it and lose this connection.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TForm_Customer::rowChanged);

    // Comes last, so the first list already finds its connections in place. A failure to read it
    // does not leave the constructor as an exception.
    guarded([this] { FormShow(); });
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TForm_Customer::~TForm_Customer() = default;

void TForm_Customer::FormShow()
{
    loadTrees();
    openList(customers::AllCustomers());
}

// ---- the list ---------------------------------------------------------------------------------------

bool TForm_Customer::hasRow() const { return ui->DBGrid1->currentIndex().isValid() && m_model->rowCount() > 0; }

// 0 means no current customer; callers test the serial as a truth value.
qint64 TForm_Customer::currentSerial() const
{
    return hasRow() ? m_model->key(ui->DBGrid1->currentIndex().row()).toLongLong() : 0;
}

// Without a row the QVariant is invalid and turns into an empty text or 0, so preparePopup() can
// ask without checking first.
QVariant TForm_Customer::currentValue(const QString& field) const
{
    return hasRow() ? m_model->value(ui->DBGrid1->currentIndex().row(), field) : QVariant();
}

void TForm_Customer::openList(const customers::CustomerListQuery& query, qint64 selectSerial)
{
    // Before the query is replaced, while the memo still holds the text of m_notesSerial.
    saveNotes();
    m_query = query;
    m_model->setQuery(query.fromWhere, query.params, QString::fromUtf16(customers::CustomerListKey),
                      customers::CustomerListOrder());
    // A new query starts in the list's standard order, so no title may claim the sorting.
    ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    // Serial 0 asks for the top row. A serial that is not in the new list gives a negative row,
    // which max() also turns into the top row.
    selectRow(selectSerial ? std::max(m_model->rowOfKey(selectSerial), 0) : 0);
}

void TForm_Customer::reloadKeepingRow()
{
    saveNotes();
    // Serial and row are both taken before the reload: the serial finds the customer again, the
    // row is the substitute when the customer has left the list.
    const qint64 serial = currentSerial();
    const int row = ui->DBGrid1->currentIndex().row();
    m_model->reload();
    int at = serial ? m_model->rowOfKey(serial) : -1;
    // Stays near the old place. If the customer in row 9 of 10 rows (counted from 0) drops out, 9
    // rows remain and min(9, 8) selects row 8. An empty list gives -1, which selectRow() does not
    // move to.
    if (at < 0)
        at = std::min(std::max(row, 0), m_model->rowCount() - 1);
    selectRow(at);
}

void TForm_Customer::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        ShowRow(ui->DBGrid1, row);
    // Called even when the row number stays the same or there is no row: another customer may
    // stand there now, or the memo has to be emptied.
    showNotes();
    updateStatus();
}

void TForm_Customer::rowChanged()
{
    // The grid already stands on the new row here, but m_notesSerial still names the customer just
    // left, so the text goes to the right one. showNotes() then moves the serial on.
    saveNotes();
    guarded([this] { showNotes(); });
    updateStatus();
}

void TForm_Customer::updateStatus()
{
    ShowRecordCount(ui->StatusPanel0, m_model);
    ui->StatusPanel1->setText(CurrentRowText(hasRow() ? ui->DBGrid1->currentIndex().row() + 1 : 0));
}

void TForm_Customer::sortByTitle(int column)
{
    guarded([&] {
        // Saved while the memo's customer is still current; the sort moves the rows.
        saveNotes();
        const qint64 serial = currentSerial();
        m_model->sortByColumn(column);
        ui->DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
        // sortByColumn() decides the direction itself, so the arrow is read back from the
        // resulting order text: one ending in DESC shows as descending.
        ui->DBGrid1->horizontalHeader()->setSortIndicator(
            column, m_model->sortText().endsWith(u"DESC"_s) ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The customer is found again by serial, and an invalid QVariant says there was none.
        // Going through selectRow() brings the notes and the status line along.
        PlaceAfterSort(ui->DBGrid1, m_model, serial ? QVariant(serial) : QVariant(), [this](int row) { selectRow(row); });
    });
}

void TForm_Customer::loadTrees()
{
    // The root owns the name nodes and the tree owns the root, so clear() frees the earlier ones.
    // The click handlers tell the root by its missing parent, not by its text.
    const auto fill = [](QTreeWidget* tree, const QStringList& names) {
        tree->clear();
        auto* root = new QTreeWidgetItem(tree, {AllNode});
        for (const QString& name : names)
            new QTreeWidgetItem(root, {name});
        tree->expandAll();
        // Selecting in code does not emit itemClicked, so filling the trees opens no list.
        tree->setCurrentItem(root);
    };
    fill(ui->TreeView1, customers::CustomerClassNames(MainDb()));
    fill(ui->TreeView2, customers::MemberLevelNames(MainDb()));
}

// ---- the memo -----------------------------------------------------------------------------------------

void TForm_Customer::showNotes()
{
    // Set together with the text below: from here on saveNotes() writes to this serial. With 0
    // there is no read and the memo is emptied, as it is when the record is no longer found.
    m_notesSerial = currentSerial();
    // Read from the row itself: the list's pages may hold the text from before the last save.
    const auto record = m_notesSerial ? customers::ReadCustomerRecord(MainDb(), m_notesSerial) : std::nullopt;
    ui->DBMemo1->setPlainText(record ? record->notes : QString());
    // The flag stands for typing by the operator. Text placed here must not count, or the next row
    // change would write it back.
    ui->DBMemo1->document()->setModified(false);
}

// True when there was nothing to write or the write went through, false when it failed.
bool TForm_Customer::saveNotes()
{
    if (!m_notesSerial || !ui->DBMemo1->document()->isModified())
        return true;
    // Marked saved before writing: a failure is shown once, not again at every focus change.
    ui->DBMemo1->document()->setModified(false);
    const qint64 serial = m_notesSerial;
    const QString text = ui->DBMemo1->toPlainText();
    return guarded([&] { customers::WriteCustomerNotes(MainDb(), CurrentSession(), serial, text); });
}

bool TForm_Customer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DBMemo1 && event->type() == QEvent::FocusOut)
        saveNotes();
    // Enter opens the editor as a double click does. Returning true keeps the key from the grid,
    // while the memo's FocusOut above is passed on so that the memo still handles it.
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress) {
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
    // Covers a window closed while the memo still has the focus and its text is unsaved.
    saveNotes();
    QWidget::closeEvent(event);
}

// ---- trees, search, modes -------------------------------------------------------------------------------

void TForm_Customer::TreeView1Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The root has no parent and gives the unrestricted choice; a node below it restricts to the
    // class of its text. The choice stays in m_base for later searches.
    m_base = node->parent() ? customers::CustomerBaseChoice{customers::CustomerBase::Class, node->text(0)}
                            : customers::CustomerBaseChoice{};
    guarded([this] { openList(customers::CustomersOf(m_base)); });
}

void TForm_Customer::TreeView2Click(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Shares m_base with the class tree, so the last click in either tree counts: a class followed
    // by a level searches by the level alone.
    m_base = node->parent() ? customers::CustomerBaseChoice{customers::CustomerBase::Level, node->text(0)}
                            : customers::CustomerBaseChoice{};
    guarded([this] { openList(customers::CustomersOf(m_base)); });
}

void TForm_Customer::SpeedButton1Click()
{
    guarded([this] {
        customers::CustomerListQuery query;
        try {
            // SearchCustomers() may reject the input with an AppError. The box is then cleared for
            // a new try and the error thrown on to guarded(). openList() is not reached, so the
            // old list stays.
            query = customers::SearchCustomers(m_base, ui->ComboBox1->currentText(), ui->Edit1->text());
        } catch (const AppError&) {
            ui->Edit1->clear();
            ui->Edit1->setFocus();
            throw;
        }
        openList(query);
        ui->Edit1->setFocus();
        // Asked only after the empty list has been opened, so the message stands over the result
        // it speaks of.
        if (m_model->totalCount() == 0)
            Msg::info(u"无此记录，请重新输入！"_s);
    });
}

void TForm_Customer::ComboBox1Change()
{
    // The other modes open nothing here; they only clear the box and take effect with the next
    // search.
    const QString mode = ui->ComboBox1->currentText();
    // These two views ignore the trees' choice, which stays for the next search.
    if (mode == QStringView(customers::ShowAllMode))
        guarded([this] { openList(customers::AllCustomers()); });
    else if (mode == QStringView(customers::BlacklistMode))
        guarded([this] { openList(customers::BlacklistedCustomers()); });
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

// ---- the current customer ---------------------------------------------------------------------------------

void TForm_Customer::editCustomer()
{
    // Pending notes are written before the dialog opens, so the reload after it finds none left to
    // write.
    saveNotes();
    TForm_customerEdit editor(this);
    // Without a current customer the editor still opens, with an empty name and serial 0.
    editor.NetName = hasRow() ? currentValue(u"网名"_s).toString() : QString();
    editor.Serial = hasRow() ? currentSerial() : 0;
    ExecDialog(editor);
    // Runs however the dialog was closed, as its result is not looked at.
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
    // The checks go from the customer's data to the setting and then to the link, each with its
    // own message. guarded() catches the first that throws, and nothing is opened.
    guarded([this] {
        const QString number = currentValue(u"QQ"_s).toString().trimmed();
        if (number.isEmpty())
            throw AppError(u"该客户QQ信息不存在！"_s);
        if (ChatLinkTemplate().isEmpty())
            throw AppError(u"没有设置QQ聊天的地址（config.ini 的 [Web] Chat）。"_s);
        const QString link = ChatLink(number);
        // The template is known to be set by now, so an empty link is put down to the number.
        if (link.isEmpty())
            throw AppError(u"该客户的QQ号码“%1”不是数字，不能打开聊天。"_s.arg(number));
        OpenInShell(QUrl(link));
    });
}

void TForm_Customer::setMarked(bool marked)
{
    if (!hasRow())
        return;
    // The list is read again only after a successful write. The reload has its own guarded() so
    // that its failure is handled apart from the write's.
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
    // With no row both values are 0, so marking and blacklisting stay enabled, but their handlers
    // return without a row.
    const bool marked = currentValue(u"flag"_s).toInt() != 0;
    const bool blacklisted = currentValue(u"黑名单"_s).toInt() != 0;
    m_mark->setEnabled(!marked);
    m_unmark->setEnabled(marked);
    m_black->setEnabled(!blacklisted);
    m_unblack->setEnabled(blacklisted);
    // The classes with the customer's own checked; choosing one changes nothing.
    m_classMenu->clear();
    // If reading the classes fails, the submenu stays empty and the rest of the pop-up still
    // opens.
    guarded([&] {
        // value_or() covers a customer whose record is gone since the list was read: the class is
        // then empty.
        const QString own = hasRow() ? customers::ReadCustomerRecord(MainDb(), currentSerial())
                                           .value_or(customers::CustomerRecord{})
                                           .details.customerClass
                                     : QString();
        for (const QString& name : customers::CustomerClassNames(MainDb())) {
            QAction* a = m_classMenu->addAction(name);
            a->setCheckable(true);
            // Compared without regard to case, so a class stored as "vip" checks the entry "VIP".
            // Without a row nothing is checked.
            a->setChecked(hasRow() && name.compare(own, Qt::CaseInsensitive) == 0);
        }
    });
}

// ---- the listed customers ------------------------------------------------------------------------------

void TForm_Customer::massMail()
{
    guarded([this] {
        QStringList addresses;
        // Runs the list's own query for the one field instead of walking the model, so it does not
        // depend on which pages have been loaded. Empty and repeated addresses are handed on as
        // they come.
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
        // Read before the operator is asked, so a failure here ends the command without a dialog.
        const reports::Sender sender = reports::ReadSender(db);
        TForm_printmailtag scope(this);
        ExecDialog(scope);
        QString sql;
        QVariantList params;
        // 1 prints the current customer alone, 2 the whole list by its own query. With another
        // value nothing is printed.
        if (scope.PrintScope == 1) {
            sql = u"SELECT * FROM 客户 WHERE 流水号 = ?"_s;
            params = {currentSerial()};
        } else if (scope.PrintScope == 2) {
            sql = m_query.select();
            params = m_query.params;
        } else {
            return;
        }
        // Both scopes use this one report; only the SQL and its parameters differ, and the
        // sender's lines are the same for every label.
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
        // Takes the list's condition and parameters from m_query, so the report covers the listed
        // customers and not just the current one.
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
        // The same query as printDetails(), laid out by another report.
        report.Open(MainDb(), m_query.select(), m_query.params);
        report.Preview();
    });
}

void TForm_Customer::exportExcel()
{
    guarded([this] {
        // The local keeps the row source alive until the export has returned. Unlike the reports,
        // the export reads through the model and does not ask for a current row.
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
