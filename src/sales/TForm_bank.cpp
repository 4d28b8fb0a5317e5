/*
 * Runs the bank ledger window: a list filtered by dates, by account or both, an entry form and a
 * preview of the balance. Every listing goes through openList, which stores its condition and
 * parameters in m_where and m_params; reloads after a write and printing reuse them. m_mode starts
 * save and deleteCurrent, and a saved key waits in m_savedId until the return to Browse. openList
 * writes StatusPanel1 itself, so callers wanting another total set it afterwards. m_fillingLists
 * keeps the filter box from querying while code fills it.
 */
#include "sales/TForm_bank.h"
#include "ui_TForm_bank.h"

#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "money/MoneyBook.h"
#include "reports/ListExportUi.h"
#include "sales/LedgerForms.h"
#include "sales/LedgerGridUi.h"
#include "sales/TForm_report_bank.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QScopedValueRollback>

using namespace Qt::Literals::StringLiterals;

namespace {

// The trailing blank does not reach the queries: the box's text is trimmed before it is compared
// with money::AllAccounts.
const QString AllAccountsShown = u"全部帐户 "_s; // the filter's text before a choice

} // namespace

TForm_bank::TForm_bank(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_bank), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    m_model->setColumns({{u"业务日期"_s, {}, schema::ColType::Date, 90},
                         {u"帐户"_s, {}, schema::ColType::Text, 90},
                         {u"类型"_s, u"收/支"_s, schema::ColType::Text, 50},
                         {u"往来对象"_s, {}, schema::ColType::Text, 120},
                         {u"金额"_s, {}, schema::ColType::Currency, 90},
                         {u"当前结余"_s, {}, schema::ColType::Currency, 90},
                         {u"备注"_s, {}, schema::ColType::Text, 200}});
    m_model->setColumnBackground(4, QColor(0x00, 0xFF, 0x00)); // 金额 on lime
    m_model->setTitleColor(5, QColor(Qt::red));                // 当前结余
    // 未核实 has no column of its own but is read with the row, since rowRole and showCurrent need
    // it.
    m_model->setExtraFields({u"未核实"_s});
    m_model->rowRole = [](const SqlListModel& model, int row, int role) -> QVariant {
        const bool unverified = model.value(row, u"未核实"_s).toInt() != 0;
        if (role == Qt::BackgroundRole && unverified)
            return QApplication::palette().color(QPalette::ToolTipBase);
        if (role == Qt::ForegroundRole && unverified)
            return QColor(Qt::red);
        return {};
    };
    m_grid = new money::LedgerGrid(ui->DBGrid1, m_model, [this] { rowChanged(); }, this);
    ui->DBGrid1->setStyleSheet(u"QTableView::item:selected { background: navy; color: white; }"_s);

    m_mode = new RecordMode(ui->suiButton1, ui->suiButton2, ui->suiButton3, this);
    m_mode->setRight(rights::BankLedger);
    // suiDBEdit3, the balance, is left out: it is computed rather than typed, and save does not
    // read it.
    m_mode->setEditors({ui->suiDBComboBox1, ui->suiDBEdit1, ui->suiDBComboBox2, ui->suiDBEdit2, ui->suiDBEdit4,
                        ui->suiDBEdit5, ui->suiDBCheckBox1});
    m_mode->setLockedWhileEditing({ui->DBGrid1, ui->BitBtn1, ui->suiComboBox1});
    m_mode->onAdd = [this] {
        m_changingId = 0;
        for (QLineEdit* e : {ui->suiDBEdit1, ui->suiDBEdit2, ui->suiDBEdit3, ui->suiDBEdit4, ui->suiDBEdit5})
            e->clear();
        ui->suiDBComboBox1->setCurrentText(QString());
        ui->suiDBComboBox2->setCurrentText(QString());
        ui->suiDBCheckBox1->setChecked(false);
        ui->suiDBComboBox1->setFocus();
    };
    m_mode->onChange = [this] {
        // Fixed at the start, so save and previewBalance refer to the same entry throughout.
        // Without a row it is 0 and save adds.
        m_changingId = currentId();
        ui->StatusPanel0->setText(u" 帐户:"_s + ui->suiDBComboBox1->currentText());
        ui->suiDBComboBox1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    // Runs after editing has ended, since showCurrent skips its work during an entry. The list is
    // opened with its stored condition; openList makes the first row current, and selectId then
    // moves to the saved entry if the condition lets it in.
    connect(m_mode, &RecordMode::modeChanged, this, [this](RecordMode::Mode mode) {
        if (mode == RecordMode::Browse && m_savedId) {
            const qint64 id = std::exchange(m_savedId, 0);
            guarded([&] {
                openList(m_where, m_params);
                m_grid->selectId(id);
            });
        }
    });

    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_bank::BitBtn1Click);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TForm_bank::SpeedButton1Click);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_bank::SpeedButton2Click);
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Skips the text changes that the constructor and FormShow cause themselves.
        if (!m_fillingLists)
            guarded([&] { filterChanged(text); });
    });
    // The balance preview follows the entry as it is typed.
    connect(ui->suiDBEdit2, &QLineEdit::editingFinished, this, [this] {
        if (m_mode->editing())
            guarded([this] { previewBalance(); });
    });
    for (QComboBox* box : {ui->suiDBComboBox1, ui->suiDBComboBox2})
        connect(box, &QComboBox::currentTextChanged, this, [this] {
            if (m_mode->editing() && !ui->suiDBEdit2->text().trimmed().isEmpty())
                guarded([this] { previewBalance(); });
        });
    connect(ui->suiDBComboBox1->lineEdit(), &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit1->setFocus(); });
    connect(ui->suiDBEdit1, &QLineEdit::returnPressed, this, [this] { ui->suiDBComboBox2->setFocus(); });
    connect(ui->suiDBComboBox2->lineEdit(), &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit2->setFocus(); });
    connect(ui->suiDBEdit2, &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit4->setFocus(); });
    connect(ui->suiDBEdit4, &QLineEdit::returnPressed, this, [this] { ui->suiDBEdit5->setFocus(); });
    money::LedgerGrid::saveOnEnter(ui->suiDBEdit5, m_mode, ui->suiButton1, ui->suiButton2);
    ui->suiDBEdit1->setToolTip(u"双击选择日期"_s);
    ui->suiDBComboBox2->setToolTip(u"*必选"_s);
    money::LedgerGrid::pickDateOnDoubleClick(ui->suiDBEdit1, m_mode, ui->suiDBComboBox2);
    {
        const QScopedValueRollback filling(m_fillingLists, true);
        ui->suiComboBox1->setCurrentText(AllAccountsShown);
    }
    FormShow();
}

TForm_bank::~TForm_bank() { delete ui; }

// Lists the month to date, fills the account boxes, then lists once more. The first query works
// with the text already in the filter box; when there are rows, the final RefreshLedger leaves the
// balance from AccountBalance in StatusPanel1 rather than the range's.
void TForm_bank::FormShow()
{
    const QDate today = Today();
    ui->DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    ui->DateTimePicker2->setDate(today);
    ui->StatusPanel0->setText(u" 帐户:全部帐户"_s);
    ui->StatusPanel1->setText(u"当前合计金额:"_s);
    guarded([&] {
        BitBtn1Click();
        const QStringList accounts = money::BankAccounts(MainDb());
        if (!accounts.isEmpty()) {
            // Clearing and refilling can change the filter's text several times; the flag stops
            // these changes from querying, and the text kept in filter is put back at the end.
            // Without accounts the boxes stay as they are.
            const QScopedValueRollback filling(m_fillingLists, true);
            const QString filter = ui->suiComboBox1->currentText();
            ui->suiComboBox1->clear();
            ui->suiDBComboBox1->clear();
            ui->suiComboBox1->addItem(money::AllAccounts);
            ui->suiComboBox1->addItems(accounts);
            ui->suiDBComboBox1->addItems(accounts);
            ui->suiComboBox1->setCurrentText(filter);
            // clear also took away the account shown for the current row, so the fields are filled
            // again.
            showCurrent();
        }
        RefreshLedger();
    });
}

// Signals a reversed range by throwing, so callers need not look at the result; equal dates pass
// as a one-day range.
bool TForm_bank::rangeValid()
{
    if (ui->DateTimePicker2->date() < ui->DateTimePicker1->date()) {
        ui->DateTimePicker1->setFocus();
        throw AppError(u"日期选择不正确,请重新选择!"_s);
    }
    return true;
}

// Shows the rows meeting where, which comes without the word WHERE: "帐户 = ?" gives "FROM 银行帐 WHERE
// 帐户 = ?", and an empty text lists the whole table. params must hold one value per question mark,
// in the same order. A call that finds rows makes the first one current, so callers wanting
// another select it afterwards.
void TForm_bank::openList(const QString& where, const QVariantList& params)
{
    m_where = where;
    m_params = params;
    m_model->setQuery(u"FROM 银行帐"_s + (where.isEmpty() ? QString() : u" WHERE "_s + where), params, u"id"_s,
                      u"业务日期 DESC"_s);
    m_model->reload();
    if (m_model->totalCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(0, 0));
    rowChanged();
    const QString firstAccount = m_model->totalCount() > 0 ? m_model->value(0, u"帐户"_s).toString() : QString();
    ui->StatusPanel1->setText(money::BankTotalText(money::AccountBalance(MainDb(), firstAccount), false));
    if (m_model->totalCount() == 0)
        ui->suiComboBox1->setFocus();
}

// Builds the same list as BitBtn1Click, but with another total: AccountBalance gets no dates,
// while RangeBalance there gets both.
void TForm_bank::RefreshLedger()
{
    const QString account = ui->suiComboBox1->currentText().trimmed();
    const QVariantList range{DateText(ui->DateTimePicker1->date()), DateText(ui->DateTimePicker2->date())};
    const bool all = account == money::AllAccounts;
    openList(all ? u"业务日期 >= ? AND 业务日期 <= ?"_s : u"业务日期 >= ? AND 业务日期 <= ? AND 帐户 = ?"_s,
             all ? range : range + QVariantList{account});
    if (m_model->totalCount() > 0)
        ui->StatusPanel1->setText(money::BankTotalText(money::AccountBalance(MainDb(), account), true));
}

void TForm_bank::BitBtn1Click()
{
    guarded([&] {
        // This check and the one for an empty account throw before openList, so a refused query
        // leaves the old list and its stored condition in place.
        rangeValid();
        const QString account = ui->suiComboBox1->currentText().trimmed();
        if (account.isEmpty()) {
            ui->suiComboBox1->setFocus();
            throw AppError(u"帐户不能为空!"_s);
        }
        const QDate from = ui->DateTimePicker1->date();
        const QDate to = ui->DateTimePicker2->date();
        const QVariantList range{DateText(from), DateText(to)};
        const bool all = account == money::AllAccounts;
        openList(all ? u"业务日期 >= ? AND 业务日期 <= ?"_s : u"业务日期 >= ? AND 业务日期 <= ? AND 帐户 = ?"_s,
                 all ? range : range + QVariantList{account});
        if (m_model->totalCount() > 0)
            ui->StatusPanel1->setText(money::BankTotalText(money::RangeBalance(MainDb(), account, from, to), true));
    });
}

// Choosing an account drops the date range: the list then covers all days until the next query
// with dates. The total is written after openList, which puts its own text into the same panel.
void TForm_bank::filterChanged(const QString& text)
{
    const QString account = text.trimmed();
    const Money total = money::AccountBalance(MainDb(), account);
    ui->StatusPanel0->setText(u"帐户:"_s + account);
    if (account == money::AllAccounts)
        openList({}, {});
    else
        openList(u"帐户 = ?"_s, {account});
    ui->StatusPanel1->setText(money::BankTotalText(total, true));
}

qint64 TForm_bank::currentId() const { return m_grid->currentId(); }

void TForm_bank::rowChanged() { showCurrent(); }

void TForm_bank::showCurrent()
{
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid1->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const auto text = [&](const QString& field) { return row >= 0 ? m_model->value(row, field).toString() : QString(); };
    const auto money = [&](const QString& field) {
        return row >= 0 ? Money::fromDb(m_model->value(row, field)).toString() : QString();
    };
    const QSignalBlocker block1(ui->suiDBComboBox1);
    const QSignalBlocker block2(ui->suiDBComboBox2);
    ui->suiDBComboBox1->setCurrentText(text(u"帐户"_s));
    ui->suiDBEdit1->setText(text(u"业务日期"_s));
    ui->suiDBComboBox2->setCurrentText(text(u"类型"_s));
    ui->suiDBEdit2->setText(money(u"金额"_s));
    ui->suiDBEdit3->setText(money(u"当前结余"_s));
    ui->suiDBEdit4->setText(text(u"往来对象"_s));
    ui->suiDBEdit5->setText(text(u"备注"_s));
    // Any non-zero value counts as unverified, 1 as well as -1.
    ui->suiDBCheckBox1->setChecked(row >= 0 && m_model->value(row, u"未核实"_s).toInt() != 0);
}

// Shows the balance the entry would lead to; the result goes only into suiDBEdit3. Missing parts
// are filled in: today for an unreadable date, Direction::In for an unknown direction. save does
// not take these defaults over but refuses such an entry.
void TForm_bank::previewBalance()
{
    money::BankEntry entry;
    entry.account = ui->suiDBComboBox1->currentText().trimmed();
    entry.date = ParseDateText(ui->suiDBEdit1->text().trimmed());
    if (!entry.date.isValid())
        entry.date = Today(); // a new entry without its day yet: shown as if booked today
    entry.direction = money::DirectionFromText(ui->suiDBComboBox2->currentText()).value_or(money::Direction::In);
    entry.amount = money::AmountOf(ui->suiDBEdit2->text());
    // A changed entry is already in the books, so its key goes along; 0 means a new one.
    const qint64 id = m_mode->mode() == RecordMode::Changing ? m_changingId : 0;
    ui->suiDBEdit3->setText(money::ProjectedBalance(MainDb(), entry, id).toString());
    // After Enter the amount still has the focus, which then moves on. When the user has left the
    // field by mouse or Tab it has none, so the field chosen by the user keeps it.
    if (ui->suiDBEdit2->hasFocus())
        ui->suiDBEdit4->setFocus();
}

// A change begun without a row counts as adding. The field checks come first and the account
// lookup, which needs the database, last; the first failure sets the focus and throws before any
// write.
void TForm_bank::save(RecordMode::Mode mode)
{
    const bool adding = mode == RecordMode::Adding || m_changingId == 0;
    const QString account = ui->suiDBComboBox1->currentText().trimmed();
    if (account.isEmpty()) {
        ui->suiDBComboBox1->setFocus();
        throw AppError(adding ? u"请选择帐户！"_s : u"帐户不能为空！"_s);
    }
    const QDate date = ParseDateText(ui->suiDBEdit1->text().trimmed());
    if (!date.isValid()) {
        ui->suiDBEdit1->setFocus();
        throw AppError(u"请选择日期!"_s);
    }
    const auto direction = money::DirectionFromText(ui->suiDBComboBox2->currentText());
    if (!direction) {
        ui->suiDBComboBox2->setFocus();
        throw AppError(u"该类型不存在,请重新选择！"_s);
    }
    if (const auto refusal = money::AmountRefusal(ui->suiDBEdit2->text())) {
        ui->suiDBEdit2->setFocus();
        throw AppError(*refusal);
    }
    // Only bank-flagged payment methods are accounts of the ledger.
    if (!money::IsBankAccount(MainDb(), account)) {
        ui->suiDBComboBox1->setFocus();
        throw AppError(u"该帐户不存在,请重新输入!"_s);
    }
    money::BankEntry entry;
    entry.date = date;
    entry.account = account;
    entry.direction = *direction;
    entry.amount = money::AmountOf(ui->suiDBEdit2->text());
    entry.counterParty = ui->suiDBEdit4->text().trimmed();
    entry.note = ui->suiDBEdit5->text().trimmed();
    entry.unverified = ui->suiDBCheckBox1->isChecked();
    if (adding) {
        m_savedId = money::AddBankEntry(MainDb(), CurrentSession(), entry);
        Msg::info(u"银行帐信息添加成功！"_s);
    } else {
        money::ChangeBankEntry(MainDb(), CurrentSession(), m_changingId, entry);
        m_savedId = m_changingId;
        Msg::info(u"银行帐信息修改成功！"_s);
    }
}

void TForm_bank::deleteCurrent()
{
    if (m_model->totalCount() == 0 || currentId() == 0)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // Read before openList, which makes the first row current; selectNear then returns to this
    // place or to the new last row.
    const int row = ui->DBGrid1->currentIndex().row();
    const QString panel1 = ui->StatusPanel1->text();
    money::DeleteBankEntry(MainDb(), CurrentSession(), currentId());
    // The later rows' balances moved with the deletion: the list shows them again.
    openList(m_where, m_params);
    m_grid->selectNear(row);
    ui->StatusPanel1->setText(panel1);
}

void TForm_bank::SpeedButton1Click()
{
    guarded([&] {
        if (m_model->totalCount() == 0)
            return;
        const QString order = m_grid->orderText(u"业务日期 DESC"_s);
        TForm_report_bank report(this);
        // The report queries anew with m_where, m_params and the title sort, so it covers what is
        // listed even if the pickers have been changed meanwhile.
        report.Open(MainDb(),
                    u"SELECT 业务日期, 帐户, 往来对象, 类型, 金额, 当前结余, 备注 FROM 银行帐"_s
                        + (m_where.isEmpty() ? QString() : u" WHERE "_s + m_where) + u" ORDER BY "_s + order,
                    m_params);
        report.Preview();
    });
}

void TForm_bank::SpeedButton2Click()
{
    guarded([&] {
        // Takes the rows from the model, hence the list as last opened.
        const auto rows = listexport::ModelRows(*m_model);
        listexport::RunExcelExport(this, listexport::ListWindow::BankLedger, *rows);
    });
}
