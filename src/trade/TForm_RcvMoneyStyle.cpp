/*
 * Maintains the list of payment methods with a grid and a small editor for the current row.
 * RecordMode drives the buttons and calls the hooks set in the constructor, while reload fills the
 * grid and showCurrent copies the current row into the editor. A save leaves the written id in
 * m_savedId, and modeChanged uses it to reload and select that row once browsing resumes.
 */
#include "trade/TForm_RcvMoneyStyle.h"
#include "ui_TForm_RcvMoneyStyle.h"

#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "trade/PaymentMethods.h"

#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

TForm_RcvMoneyStyle::TForm_RcvMoneyStyle(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_RcvMoneyStyle)
{
    ui->setupUi(this);
    m_table.attach(ui->DBGrid2, {u"收款方式"_s, u"银行帐户"_s}, {210, 60});

    m_mode = new RecordMode(ui->BitBtn2, ui->BitBtn3, ui->BitBtn4, this);
    m_mode->setRight(rights::DirectoryEdit);
    m_mode->setEditors({ui->DBEdit1, ui->suiDBCheckBox1});
    m_mode->setLockedWhileEditing({ui->DBGrid2});
    m_mode->onAdd = [this] {
        ui->DBEdit1->clear();
        ui->suiDBCheckBox1->setChecked(false);
        ui->DBEdit1->setFocus();
    };
    m_mode->onChange = [this] {
        // An id of 0 is taken as no current row; the throw ends the hook before the focus moves.
        if (m_table.currentId() == 0)
            throw AppError(trade::PaymentMethodDirectory().nothingToDelete);
        ui->DBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    // Puts the stored values back over the typed ones. This works only if editing() is already
    // false when the hook runs, since showCurrent otherwise returns at once.
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_RcvMoneyStyle::modeChanged);

    // A view gets a new selection model when a model is set on it, so this connection has to
    // follow attach.
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_RcvMoneyStyle::showCurrent);
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_RcvMoneyStyle::DBEdit1KeyPress);
    // Comes last because reload uses both m_table and, through showCurrent, m_mode.
    FormShow();
}

TForm_RcvMoneyStyle::~TForm_RcvMoneyStyle() { delete ui; }

void TForm_RcvMoneyStyle::FormShow() { reload(0); }

void TForm_RcvMoneyStyle::reload(qint64 selectId, int fallbackRow)
{
    QList<IdRowTable::Row> rows;
    for (const trade::PaymentMethod& method : trade::PaymentMethodRows(MainDb())) {
        auto* bank = new QStandardItem;
        bank->setCheckState(method.bankAccount ? Qt::Checked : Qt::Unchecked);
        bank->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // shown, not ticked in the grid
        rows.append({method.id, {new QStandardItem(method.name), bank}});
    }
    m_table.fill(rows, selectId, fallbackRow);
    showCurrent();
}

void TForm_RcvMoneyStyle::showCurrent()
{
    // While a record is being edited, a change of row must not overwrite the input.
    if (m_mode->editing())
        return;
    const int row = m_table.currentRow();
    // A row of -1 means nothing is current: the name is cleared and the box unticked without
    // touching a cell.
    ui->DBEdit1->setText(row >= 0 ? m_table.cell(row, 0)->text() : QString());
    ui->suiDBCheckBox1->setChecked(row >= 0 && m_table.cell(row, 1)->checkState() == Qt::Checked);
}

void TForm_RcvMoneyStyle::save(RecordMode::Mode mode)
{
    try {
        const bool bank = ui->suiDBCheckBox1->isChecked();
        if (mode == RecordMode::Adding) {
            m_savedId = trade::AddPaymentMethod(MainDb(), CurrentSession(), ui->DBEdit1->text(), bank);
        } else {
            const qint64 id = m_table.currentId();
            trade::ChangePaymentMethod(MainDb(), CurrentSession(), id, ui->DBEdit1->text(), bank);
            m_savedId = id;
        }
    } catch (const AppError&) {
        ui->DBEdit1->setFocus();
        // Rethrown so that the caller of the hook still sees the failure; m_savedId has not been
        // set by then.
        throw;
    }
}

// Abandoning also leads back to browsing, but with m_savedId at 0, so nothing is reloaded. The
// exchange resets the id before the reload, so each save is shown once.
void TForm_RcvMoneyStyle::modeChanged(RecordMode::Mode mode)
{
    // Saved: the list shows the row as written; the focus stays on the saving button.
    if (mode == RecordMode::Browse && m_savedId)
        reload(std::exchange(m_savedId, 0));
}

void TForm_RcvMoneyStyle::deleteCurrent()
{
    if (m_table.rowCount() == 0)
        throw AppError(trade::PaymentMethodDirectory().nothingToDelete);
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    // The row is noted before the delete. Removing row 2 asks the reload for row 2 again, now the
    // following record; -1 becomes 0.
    const int row = ui->DBGrid2->currentIndex().row();
    trade::DeletePaymentMethod(MainDb(), CurrentSession(), m_table.currentId());
    reload(0, qMax(row, 0));
}

void TForm_RcvMoneyStyle::DBEdit1KeyPress()
{
    // Enter goes to the button that saves (or to "修改" while browsing).
    if (ui->BitBtn2->isEnabled())
        ui->BitBtn2->setFocus();
    else
        ui->BitBtn3->setFocus();
}
