/*
 * Works through the return visits that are due: a grid of visits, and panels with the notes,
 * customer, trade and goods of the current one. ADOQuery1AfterScroll joins them: it first stores
 * the notes of the visit being left, then loads the panels for the new row. Edits are found by
 * comparing the editors with copies of what was last shown or saved. m_notesId names the visit the
 * notes belong to, which during a row change is not yet the grid's current one. The buttons act on
 * the current row and update its cached values instead of reading the list again.
 */
#include "customers/TForm_backsee.h"
#include "ui_TForm_backsee.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "common/TForm_waiting.h"
#include "customers/CustomerRecords.h"
#include "customers/MessagingUi.h"
#include "customers/ReturnVisits.h"
#include "data/Db.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;
using namespace customers;
using schema::ColType;

TForm_backsee::TForm_backsee(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_backsee), m_visits(new SqlListModel(MainDb(), this)),
      m_goods(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    m_visits->setColumns({{u"网名"_s, {}, ColType::Text, 100},
                          {u"姓名"_s, {}, ColType::Text, 60},
                          {u"业务名称"_s, {}, ColType::Text, 100},
                          {u"业务发生时间"_s, {}, ColType::Date, 100},
                          {u"业务结束时间"_s, {}, ColType::Date, 100},
                          {u"距离业务结束时间"_s, {}, ColType::Text, 100},
                          {u"当前状态"_s, {}, ColType::Text, 80}});
    // Fetched with each row but given no grid column; currentValue reads them by name for the
    // notes and the trade lookup.
    m_visits->setExtraFields({u"业务编号"_s, u"客户满意度"_s, u"备注"_s});
    ui->DBGrid2->setModel(m_visits);
    for (int c = 0; c < m_visits->columns().size(); ++c)
        ui->DBGrid2->setColumnWidth(c, m_visits->columns()[c].width);
    ui->DBGrid2->verticalHeader()->hide();

    m_goods->setColumns({{u"商品编号"_s, {}, ColType::Text, 80},
                         {u"名称"_s, {}, ColType::Text, 160},
                         {u"规格"_s, {}, ColType::Text, 80},
                         {u"单位"_s, {}, ColType::Text, 50},
                         {u"单价"_s, {}, ColType::Currency, 70},
                         {u"数量"_s, {}, ColType::Integer, 50},
                         {u"折扣"_s, {}, ColType::Currency, 60},
                         {u"合计"_s, {}, ColType::Currency, 80}});
    ui->DBGrid1->setModel(m_goods);
    for (int c = 0; c < m_goods->columns().size(); ++c)
        ui->DBGrid1->setColumnWidth(c, m_goods->columns()[c].width);
    ui->DBGrid1->verticalHeader()->hide();

    // DBEdit1, the net name, is left out because customerFieldLeft uses its text to find the
    // customer being corrected.
    m_customerColumns = {{ui->DBEdit2, u"姓名"_s},   {ui->DBEdit3, u"电话号码"_s},     {ui->DBEdit4, u"地址"_s},
                         {ui->DBEdit5, u"城市"_s},   {ui->DBEdit6, u"邮编"_s},         {ui->DBEdit7, u"电子邮件地址"_s},
                         {ui->DBEdit8, u"QQ"_s}};
    // The panel corrects the customer's row only for an operator who may edit customers.
    const bool mayEdit = HasRight(CurrentSession(), rights::EditCustomer);
    for (auto it = m_customerColumns.cbegin(); it != m_customerColumns.cend(); ++it) {
        QLineEdit* edit = it.key();
        const QString column = it.value();
        edit->setReadOnly(!mayEdit);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, column] { customerFieldLeft(edit, column); });
    }
    ui->suiPageControl1->setCurrentIndex(0);

    connect(ui->suiButton1, &QPushButton::clicked, this, [this] { guarded([this] { suiButton1Click(); }); });
    connect(ui->suiButton2, &QPushButton::clicked, this, [this] { guarded([this] { suiButton2Click(); }); });
    connect(ui->suiButton3, &QPushButton::clicked, this, [this] { guarded([this] { suiButton3Click(); }); });
    connect(ui->suiButton4, &QPushButton::clicked, this, [this] { suiButton4Click(); });
    connect(ui->suiButton5, &QPushButton::clicked, this, [this] { suiButton5Click(); });
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded([&] { DBGrid2TitleClick(c); }); });
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { guarded([this] { ADOQuery1AfterScroll(); }); });
    connect(m_visits, &QAbstractItemModel::modelReset, this, [this] {
        // A title click keeps the visit the operator stands on (DBGrid2TitleClick).
        if (m_visits->rowCount() > 0 && !m_sorting)
            ui->DBGrid2->setCurrentIndex(m_visits->index(0, 0));
        // Called directly too, because a model reset drops the current row without a
        // currentRowChanged. With an empty list or during a sort no row is set above, and the
        // panels would keep the old visit.
        guarded([this] { ADOQuery1AfterScroll(); });
    });

    guarded([this] { FormShow(); });
}

TForm_backsee::~TForm_backsee() { delete ui; }

void TForm_backsee::FormShow()
{
    // The sweep comes before the query, so the list shows the table as the sweep left it. The
    // block ends the waiting window before any message box opens.
    SweepResult swept;
    {
        PleaseWait wait;
        swept = SweepReturnVisits(MainDb(), CurrentSession());
    }
    m_visits->setQuery(u"FROM 回访 WHERE 当前状态 = ?"_s, {VisitDue}, u"id"_s);
    ADOQuery1AfterScroll();
    if (!swept.unreadable.isEmpty())
        Msg::info(UnreadableEndDatesText(swept.unreadable));
}

// Gives -1 when no visit is current, which the button handlers check first. The upper bound guards
// against an index beyond the rows the model now has.
int TForm_backsee::currentRow() const
{
    const int row = ui->DBGrid2->currentIndex().row();
    return row >= 0 && row < m_visits->rowCount() ? row : -1;
}

// Gives 0 when there is no visit, the value that also tells saveNotesIfChanged there is nothing to
// save.
qint64 TForm_backsee::currentId() const
{
    const int row = currentRow();
    return row >= 0 ? m_visits->key(row).toLongLong() : 0;
}

QString TForm_backsee::currentValue(const QString& field) const
{
    const int row = currentRow();
    return row >= 0 ? m_visits->value(row, field).toString() : QString();
}

void TForm_backsee::updateStatus()
{
    ShowRecordCount(ui->StatusBar1Total, m_visits);
    const int row = currentRow();
    // Rows count from 0 but are shown from 1: row 4 reads as 5, and no row as 0.
    ui->StatusBar1Current->setText(CurrentRowText(row >= 0 ? row + 1 : 0));
}

void TForm_backsee::ADOQuery1AfterScroll()
{
    if (m_showing)
        return;
    // The notes typed for the visit being left go with it.
    saveNotesIfChanged();
    // Blocks nested calls while the panels are half filled. Between setting m_notesId and filling
    // the editors, the old visit's text would look like a change to the new visit and be saved to
    // it.
    m_showing = true;
    // Clears the flag on every way out, including an exception from one of the reads below;
    // otherwise later row changes would be ignored.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_showing};

    updateStatus();
    const int row = currentRow();
    // From here on the notes editors belong to this visit. The two copies below are what
    // saveNotesIfChanged compares them with.
    m_notesId = currentId();
    m_shownSatisfaction = currentValue(u"客户满意度"_s);
    m_shownRemarks = currentValue(u"备注"_s);
    ui->DBComboBox1->setCurrentText(m_shownSatisfaction);
    ui->DBMemo1->setPlainText(m_shownRemarks);

    const std::optional<Customer> customer =
        row >= 0 ? FindCustomer(MainDb(), currentValue(u"网名"_s)) : std::nullopt;
    // Without a visit or a matching customer the empty details blank the fields, so nothing of the
    // previous customer stays on show.
    const CustomerDetails d = customer ? customer->details : CustomerDetails{};
    const QList<std::pair<QLineEdit*, QString>> fields{{ui->DBEdit1, d.netName}, {ui->DBEdit2, d.name},
                                                       {ui->DBEdit3, d.phone},   {ui->DBEdit4, d.address},
                                                       {ui->DBEdit5, d.city},    {ui->DBEdit6, d.postCode},
                                                       {ui->DBEdit7, d.email},   {ui->DBEdit8, d.qq}};
    m_shownCustomer.clear();
    for (const auto& [edit, text] : fields) {
        edit->setText(text);
        edit->setModified(false);
        m_shownCustomer.insert(edit, text);
    }
    // Without a customer row there is nothing to correct.
    const bool mayEdit = customer && HasRight(CurrentSession(), rights::EditCustomer);
    for (QLineEdit* edit : m_customerColumns.keys())
        edit->setReadOnly(!mayEdit);

    const QString tradeNo = currentValue(u"业务编号"_s);
    const std::optional<VisitTrade> t = row >= 0 ? ReadVisitTrade(MainDb(), tradeNo) : std::nullopt;
    // An unknown trade blanks its fields in the same way.
    const VisitTrade v = t.value_or(VisitTrade{});
    const QList<std::pair<QLineEdit*, QString>> tradeFields{
        {ui->DBEdit9, v.tradeNo},   {ui->DBEdit10, v.dealTime}, {ui->DBEdit11, v.paidTime},
        {ui->DBEdit12, v.goodsTotal}, {ui->DBEdit13, v.charged}, {ui->DBEdit14, v.shop},
        {ui->DBEdit15, v.parcelNo}, {ui->DBEdit16, v.shipping}, {ui->DBEdit17, v.receiver},
        {ui->DBEdit18, v.payMethods}};
    for (const auto& [edit, text] : tradeFields)
        edit->setText(text);
    // With no current visit a null is bound; in SQL no row equals null, so the goods list comes
    // out empty.
    m_goods->setQuery(u"FROM 货品列表 WHERE 交易编号 = ?"_s, {row >= 0 ? QVariant(tradeNo) : QVariant()}, u"id"_s);
}

void TForm_backsee::DBGrid2TitleClick(int column)
{
    saveNotesIfChanged();
    // The visit is remembered by its key, since its row number changes with the sort.
    const qint64 id = currentId();
    {
        // Keeps the reset handler from jumping to the first row. The flag is restored at the end
        // of the block, even if the sort throws.
        const QScopedValueRollback sorting(m_sorting, true);
        m_visits->sortByColumn(column);
    }
    PlaceAfterSort(ui->DBGrid2, m_visits, id ? QVariant(id) : QVariant());
}

void TForm_backsee::closeEvent(QCloseEvent* event)
{
    saveNotesIfChanged(); // notes typed last are kept like those left by moving on
    QWidget::closeEvent(event);
}

// Returns true when the notes are stored or there was nothing to store, and false when the save
// failed. It goes by m_notesId and not by the current row, because the grid has already moved on
// when a row change calls it.
bool TForm_backsee::saveNotesIfChanged()
{
    if (m_notesId == 0)
        return true;
    const QString satisfaction = ui->DBComboBox1->currentText();
    const QString remarks = ui->DBMemo1->toPlainText();
    if (satisfaction == m_shownSatisfaction && remarks == m_shownRemarks)
        return true;
    const qint64 id = m_notesId;
    return guarded([&] {
        SaveVisitNotes(MainDb(), CurrentSession(), id, satisfaction, remarks);
        // Updated only after the write has succeeded, so notes that failed to save still count as
        // changed.
        m_shownSatisfaction = satisfaction;
        m_shownRemarks = remarks;
        // Looked up by key, since the visit may have changed its row or dropped out of the list;
        // then there is no cached row to update.
        const int row = m_visits->rowOfKey(id);
        if (row >= 0)
            m_visits->setCachedValues(row, {u"客户满意度"_s, u"备注"_s}, {satisfaction, remarks});
    });
}

// Stores one corrected field of the customer. editingFinished can fire more than once for the same
// edit, and the comparison with m_shownCustomer makes the repeats do nothing. For example, " Li "
// is saved, trimmed to "Li" and remembered as "Li", so the next call returns at once. On failure
// the focus goes back to the field and the old copy stays, so the edit is still pending.
bool TForm_backsee::customerFieldLeft(QLineEdit* edit, const QString& column)
{
    if (edit->isReadOnly() || edit->text() == m_shownCustomer.value(edit))
        return true;
    const QString netName = ui->DBEdit1->text();
    if (guarded([&] { SaveVisitCustomerField(MainDb(), CurrentSession(), netName, column, edit->text()); })) {
        edit->setText(edit->text().trimmed());
        m_shownCustomer.insert(edit, edit->text());
        return true;
    }
    edit->setFocus();
    return false;
}

// Writes whatever is still pending and tells whether all of it was stored. The first customer
// field that fails ends it, with the focus left there and the notes not yet attempted.
bool TForm_backsee::finishWork()
{
    for (auto it = m_customerColumns.cbegin(); it != m_customerColumns.cend(); ++it)
        if (!customerFieldLeft(it.key(), it.value()))
            return false;
    return saveNotesIfChanged();
}

void TForm_backsee::suiButton1Click()
{
    if (currentRow() < 0)
        return;
    const QString number = VisitMobileNumber(MainDb(), currentValue(u"网名"_s));
    // The request carries the number to preset, the template category to offer and the trade whose
    // values fill the templates.
    OpenTextMessageWindow(this, {number, {u"交易回访"_s}, currentValue(u"业务编号"_s)});
}

void TForm_backsee::suiButton2Click()
{
    if (currentRow() < 0)
        return;
    const QString satisfaction = ui->DBComboBox1->currentText();
    const QString remarks = ui->DBMemo1->toPlainText();
    // The notes go along as typed. Once this succeeds, the copies and the cached row are brought
    // up to date, so leaving the visit does not write them again; if it throws, no mail window
    // opens.
    const VisitMail mail = StartVisitMail(MainDb(), CurrentSession(), currentId(), satisfaction, remarks);
    m_shownSatisfaction = satisfaction;
    m_shownRemarks = remarks;
    m_visits->setCachedValues(currentRow(), {u"客户满意度"_s, u"备注"_s}, {satisfaction, remarks});
    OpenMailComposer(this, {u"YWHF"_s, mail.subject, mail.recipient, mail.tradeNo});
}

void TForm_backsee::suiButton3Click()
{
    if (currentRow() < 0)
        return;
    // No notes are passed here: those typed stay pending until the visit is left.
    LogOtherVisit(MainDb(), CurrentSession(), currentId());
}

void TForm_backsee::suiButton4Click()
{
    if (currentRow() < 0)
        return;
    if (!Msg::askYesNo(tr("确认完成回访吗？"))) {
        Msg::info(tr("操作被取消！"));
        return;
    }
    const int row = currentRow();
    const QString satisfaction = ui->DBComboBox1->currentText();
    const QString remarks = ui->DBMemo1->toPlainText();
    VisitChange change = VisitChange::Done;
    // The state shown in the list is passed along with the id. After a failure the list may no
    // longer match the table, so it is read again.
    if (!guarded([&] {
            change = CloseReturnVisit(MainDb(), CurrentSession(), currentId(), currentValue(u"当前状态"_s),
                                      satisfaction, remarks);
        })) {
        reloadKeepingRow();
        return;
    }
    // The copies stay untouched here, so typed notes still count as changed and are saved when the
    // visit is left.
    if (change == VisitChange::AlreadyClosed) {
        Msg::info(VisitAlreadyClosedText);
        return;
    }
    m_shownSatisfaction = satisfaction;
    m_shownRemarks = remarks;
    // Only the cached row changes. The closed visit stays in view with its new state, although the
    // query selects due visits only, until the list is read again.
    m_visits->setCachedValues(row, {u"当前状态"_s, u"客户满意度"_s, u"备注"_s}, {VisitClosed, satisfaction, remarks});
}

void TForm_backsee::suiButton5Click()
{
    if (currentRow() < 0)
        return;
    if (!Msg::confirmDestructiveYesNo(tr("回访取消后将不能恢复，是否继续?"), Msg::Title())) {
        Msg::info(tr("操作被取消！"));
        return;
    }
    const int row = currentRow();
    VisitChange change = VisitChange::Done;
    if (!guarded([&] { change = CancelReturnVisit(MainDb(), CurrentSession(), currentId(), currentValue(u"当前状态"_s)); })) {
        reloadKeepingRow();
        return;
    }
    if (change == VisitChange::AlreadyCancelled) {
        Msg::info(VisitAlreadyCancelledText);
        return;
    }
    // Cancelling takes no notes, so only the state is updated and typed notes remain pending.
    m_visits->setCachedValues(row, {u"当前状态"_s}, {VisitCancelled});
}

void TForm_backsee::reloadKeepingRow()
{
    // Taken before the reload, which loses the current row. If the visit is no longer due,
    // rowOfKey finds nothing and the row chosen by the reset handler, the first, stays current.
    const qint64 id = currentId();
    m_notesId = 0; // what was typed for a visit that moved elsewhere is not written over it
    guarded([&] {
        m_visits->reload();
        const int row = m_visits->rowOfKey(id);
        if (row >= 0)
            ui->DBGrid2->setCurrentIndex(m_visits->index(row, 0));
        ADOQuery1AfterScroll();
    });
}
