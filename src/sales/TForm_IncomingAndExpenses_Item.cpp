/*
 * Edits the directory of income and expense items: a table of name and kind, with two fields for
 * the row in hand. m_mode drives the callbacks set in the constructor: save writes under
 * m_changingId, 0 meaning a new item, and leaves the stored key in m_savedId; modeChanged then
 * reloads the table and selects that key. Outside an entry, showCurrent copies the current row
 * into the fields.
 */
#include "sales/TForm_IncomingAndExpenses_Item.h"
#include "ui_TForm_IncomingAndExpenses_Item.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "sales/IncomeItems.h"

#include <QLineEdit>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

TForm_IncomingAndExpenses_Item::TForm_IncomingAndExpenses_Item(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_IncomingAndExpenses_Item)
{
    ui->setupUi(this);
    m_table.attach(ui->DBGrid2, {u"收支项目"_s, u"收/支"_s}, {160, 60});

    m_mode = new RecordMode(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, this);
    m_mode->setRight(rights::DirectoryEdit);
    m_mode->setEditors({ui->DBEdit1, ui->suiDBComboBox1});
    m_mode->setLockedWhileEditing({ui->DBGrid2});
    m_mode->onAdd = [this] {
        m_changingId = 0;
        ui->DBEdit1->clear();
        ui->suiDBComboBox1->setCurrentText(QString());
        ui->DBEdit1->setFocus();
    };
    m_mode->onChange = [this] {
        // With no item listed, "修改" writes a new one: the empty list offers nothing to change.
        m_changingId = m_table.currentId();
        ui->DBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode) { save(); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_IncomingAndExpenses_Item::modeChanged);

    // The view has a selection model only once a model is set, so this has to come after
    // m_table.attach.
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_IncomingAndExpenses_Item::showCurrent);
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_IncomingAndExpenses_Item::DBEdit1KeyPress);
    connect(ui->suiDBComboBox1->lineEdit(), &QLineEdit::returnPressed, this,
            &TForm_IncomingAndExpenses_Item::suiDBComboBox1KeyPress);
    FormShow();
}

TForm_IncomingAndExpenses_Item::~TForm_IncomingAndExpenses_Item() { delete ui; }

void TForm_IncomingAndExpenses_Item::FormShow()
{
    guarded([&] { reload(0); });
}

void TForm_IncomingAndExpenses_Item::reload(qint64 selectId, int fallbackRow)
{
    QList<IdRowTable::Row> rows;
    for (const money::IncomeItem& item : money::IncomeItemRows(MainDb()))
        rows.append({item.id, {new QStandardItem(item.name), new QStandardItem(item.type)}});
    m_table.fill(rows, selectId, fallbackRow);
    // Called directly because a refill need not report a change of the current row, for instance
    // when the table is empty.
    showCurrent();
}

void TForm_IncomingAndExpenses_Item::showCurrent()
{
    // Typed text must survive a change of the current row.
    if (m_mode->editing())
        return;
    const int row = m_table.currentRow();
    ui->DBEdit1->setText(row >= 0 ? m_table.cell(row, 0)->text() : QString());
    ui->suiDBComboBox1->setCurrentText(row >= 0 ? m_table.cell(row, 1)->text() : QString());
}

void TForm_IncomingAndExpenses_Item::save()
{
    const QString name = ui->DBEdit1->text();
    const QString type = ui->suiDBComboBox1->currentText();
    // The refusal is itself the message: ItemNameRequired sends the focus to the name, any other
    // to the kind. The throw comes before the write, so a refused item changes nothing.
    if (auto refusal = money::CheckIncomeItem(name, type)) {
        (*refusal == money::ItemNameRequired ? static_cast<QWidget*>(ui->DBEdit1) : ui->suiDBComboBox1)->setFocus();
        throw AppError(*refusal);
    }
    m_savedId = money::SaveIncomeItem(MainDb(), CurrentSession(), m_changingId, name, type);
}

void TForm_IncomingAndExpenses_Item::modeChanged(RecordMode::Mode mode)
{
    // m_savedId is non-zero only after a successful save, so abandoning an entry does not reload.
    if (mode == RecordMode::Browse && m_savedId)
        reload(std::exchange(m_savedId, 0));
}

void TForm_IncomingAndExpenses_Item::deleteCurrent()
{
    if (m_table.rowCount() == 0)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    const int row = ui->DBGrid2->currentIndex().row();
    money::DeleteIncomeItem(MainDb(), CurrentSession(), m_table.currentId());
    // After a deletion there is no key to look for; the old position serves as fallback, and -1,
    // the row of an invalid index, becomes 0.
    reload(0, qMax(row, 0));
}

void TForm_IncomingAndExpenses_Item::DBEdit1KeyPress() { ui->suiDBComboBox1->setFocus(); }

// Enter in the last field only moves the focus, to BitBtn1 when it is enabled and to BitBtn2
// otherwise; it does not save yet.
void TForm_IncomingAndExpenses_Item::suiDBComboBox1KeyPress()
{
    (ui->BitBtn1->isEnabled() ? ui->BitBtn1 : ui->BitBtn2)->setFocus();
}
