/*
 * Couples a list model over the supplier table with a panel of plain editors that hold a copy of
 * the current row and are not bound to it. Moving in the grid refills the panel through
 * showCurrentRow, while a RecordMode drives adding, changing, saving and deleting through the
 * callbacks set in the constructor. A save takes two steps: saveRecord writes and remembers the
 * id, then afterModeChange reloads the list once the mode is Browse again.
 */
#include "stock/TForm_provide.h"
#include "ui_TForm_provide.h"

#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "stock/Suppliers.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using stock::SupplierField;

TForm_provide::TForm_provide(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_provide), m_model(new SqlListModel(MainDb(), this))
{
    ui->setupUi(this);
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);

    m_model->setColumns(stock::SupplierColumns());
    ui->DBGrid2->setModel(m_model);
    for (int i = 0; i < m_model->columns().size(); ++i)
        ui->DBGrid2->setColumnWidth(i, m_model->columns()[i].width);
    ui->DBGrid2->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    ui->DBGrid2->horizontalHeader()->setSectionsClickable(true);
    FitColumnsToTitles(ui->DBGrid2);
    // The id is taken before sorting because row numbers mean nothing afterwards. Without a
    // current row an empty QVariant is passed in place of key 0.
    connect(ui->DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        guarded([&] {
            const qint64 id = currentId();
            m_model->sortByColumn(column);
            updateStatus();
            PlaceAfterSort(ui->DBGrid2, m_model, id ? QVariant(id) : QVariant(), [this](int row) { selectRow(row); });
        });
    });
    // A view gets a new selection model with setModel, so this connection has to come after it.
    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        showCurrentRow();
        updateStatus();
    });

    m_mode = new RecordMode(ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, this);
    m_mode->setRight(rights::DirectoryEdit);
    m_mode->setEditors({ui->DBEdit1, ui->DBEdit2, ui->DBEdit3, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7, ui->DBMemo1});
    m_mode->setLockedWhileEditing({ui->DBGrid2});
    m_mode->onAdd = [this] { startAdding(); };
    m_mode->onChange = [this] { startChanging(); };
    m_mode->onSave = [this](RecordMode::Mode mode) { saveRecord(mode); };
    m_mode->onDelete = [this] { deleteRecord(); };
    m_mode->onAbandon = [this] { showCurrentRow(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_provide::afterModeChange);

    // Enter checks the field it leaves: the name against the directory, the others against their limits.
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, [this] {
        if (!m_mode->editing())
            return;
        guarded([this] {
            stock::CheckSupplierName(MainDb(), ui->DBEdit1->text(), m_mode->mode() == RecordMode::Changing ? m_editId : 0);
            ui->DBEdit2->setFocus();
        });
    });
    const QList<std::pair<QLineEdit*, SupplierField>> chain{{ui->DBEdit2, SupplierField::Contact},
                                                            {ui->DBEdit3, SupplierField::Phone},
                                                            {ui->DBEdit4, SupplierField::Address},
                                                            {ui->DBEdit5, SupplierField::Postcode},
                                                            {ui->DBEdit6, SupplierField::Email},
                                                            {ui->DBEdit7, SupplierField::Fax}};
    for (qsizetype i = 0; i < chain.size(); ++i) {
        QLineEdit* from = chain[i].first;
        const SupplierField field = chain[i].second;
        // The last field has no successor and leads to the memo: for the fax i is 5, and 6 < 6
        // fails. The cast gives both branches one pointer type.
        QWidget* to = i + 1 < chain.size() ? static_cast<QWidget*>(chain[i + 1].first) : ui->DBMemo1;
        connect(from, &QLineEdit::returnPressed, this, [this, from, field, to] {
            if (!m_mode->editing())
                return;
            // An exception from the check skips setFocus, so the cursor stays in the field that
            // was refused.
            guarded([&] {
                stock::CheckSupplierField(field, from->text());
                to->setFocus();
            });
        });
    }

    // Runs last because filling the list calls back into the panel and the status line.
    guarded([this] { FormShow(); });
}

TForm_provide::~TForm_provide() { delete ui; }

void TForm_provide::FormShow()
{
    m_model->setQuery(u"FROM 供应商目录"_s, {}, u"id"_s);
    selectRow(0);
}

// Gives 0 when no row is current; callers take 0 as "no record".
qint64 TForm_provide::currentId() const
{
    const QModelIndex index = ui->DBGrid2->currentIndex();
    return index.isValid() ? m_model->key(index.row()).toLongLong() : 0;
}

// A row outside the list moves nothing, but panel and status are still refreshed, which empties
// the panel when the list is empty. The explicit calls also cover a reload that lands on the row
// already current, where no row change is signalled.
void TForm_provide::selectRow(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        ShowRow(ui->DBGrid2, row);
    showCurrentRow();
    updateStatus();
}

void TForm_provide::updateStatus()
{
    const QModelIndex index = ui->DBGrid2->currentIndex();
    ShowRecordCount(ui->StatusPanel0, m_model);
    ui->StatusPanel1->setText(CurrentRowText(index.isValid() ? index.row() + 1 : 0));
}

void TForm_provide::clearEditors()
{
    for (QLineEdit* e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7})
        e->clear();
    ui->DBMemo1->clear();
}

void TForm_provide::showCurrentRow()
{
    // Text being typed must not be overwritten by the stored record. m_mode is still null while
    // the constructor sets up the grid.
    if (m_mode && m_mode->editing())
        return;
    guarded([this] {
        // Cleared before reading, so a missing record or a failed read leaves an empty panel and
        // not the previous supplier's data.
        clearEditors();
        const qint64 id = currentId();
        const std::optional<stock::Supplier> s = id ? stock::ReadSupplier(MainDb(), id) : std::nullopt;
        if (!s)
            return;
        ui->DBEdit1->setText(s->name);
        ui->DBEdit2->setText(s->contact);
        ui->DBEdit3->setText(s->phone);
        ui->DBEdit4->setText(s->address);
        ui->DBEdit5->setText(s->postcode);
        ui->DBEdit6->setText(s->email);
        ui->DBEdit7->setText(s->fax);
        ui->DBMemo1->setPlainText(s->remark);
    });
}

void TForm_provide::startAdding()
{
    m_editId = 0;
    clearEditors();
    ui->DBEdit1->setFocus();
}

void TForm_provide::startChanging()
{
    const qint64 id = currentId();
    if (!id)
        throw AppError(u"没有可以修改的记录！"_s);
    // Reads the record again so that the change starts from what is stored now. This has an effect
    // only while the mode is not yet editing.
    showCurrentRow();
    m_editId = id;
    ui->DBEdit1->setFocus();
}

// Maps a refused field to its editor. The field travels as an int, which keeps SupplierField out
// of the header; a value outside the enum falls back to the name.
QWidget* TForm_provide::editorOf(int field) const
{
    switch (SupplierField(field)) {
    case SupplierField::Name: return ui->DBEdit1;
    case SupplierField::Contact: return ui->DBEdit2;
    case SupplierField::Phone: return ui->DBEdit3;
    case SupplierField::Address: return ui->DBEdit4;
    case SupplierField::Postcode: return ui->DBEdit5;
    case SupplierField::Email: return ui->DBEdit6;
    case SupplierField::Fax: return ui->DBEdit7;
    case SupplierField::Remark: return ui->DBMemo1;
    }
    return ui->DBEdit1;
}

void TForm_provide::saveRecord(RecordMode::Mode mode)
{
    stock::Supplier s;
    // The id fixed in startChanging decides which row is written, not the grid's current row; 0
    // marks a new supplier.
    s.id = mode == RecordMode::Changing ? m_editId : 0;
    s.name = ui->DBEdit1->text();
    s.contact = ui->DBEdit2->text();
    s.phone = ui->DBEdit3->text();
    s.address = ui->DBEdit4->text();
    s.postcode = ui->DBEdit5->text();
    s.email = ui->DBEdit6->text();
    s.fax = ui->DBEdit7->text();
    s.remark = ui->DBMemo1->toPlainText();
    try {
        m_savedId = stock::SaveSupplier(MainDb(), CurrentSession(), s);
        m_savedMode = mode;
    } catch (const stock::SupplierRefused& e) {
        // Puts the cursor on the refused field and passes the exception on. m_savedId was not
        // assigned, so afterModeChange will not report a save.
        editorOf(int(e.field()))->setFocus();
        throw;
    }
}

void TForm_provide::afterModeChange(RecordMode::Mode mode)
{
    // Without a saved id, Browse was reached by some other way than a save, and there is nothing
    // to reload or announce.
    if (mode != RecordMode::Browse || !m_savedId)
        return;
    // Takes the id and resets it in one step, so the next return to Browse does not announce this
    // save again.
    const qint64 id = std::exchange(m_savedId, 0);
    guarded([&] {
        m_model->reload();
        // A negative result from rowOfKey becomes 0, the first row.
        selectRow(std::max(m_model->rowOfKey(id), 0));
    });
    Msg::info(m_savedMode == RecordMode::Changing ? u"供应商信息修改成功！"_s : u"供应商信息添加成功！"_s);
}

void TForm_provide::deleteRecord()
{
    const qint64 id = currentId();
    if (!id)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    const int row = ui->DBGrid2->currentIndex().row();
    stock::DeleteSupplier(MainDb(), CurrentSession(), id);
    m_model->reload();
    // The same row number now holds the following record. After deleting row 4 of five, min(4, 3)
    // selects row 3; after deleting the only one, min(0, -1) gives -1 and selectRow just empties
    // the panel.
    selectRow(std::min(row, m_model->rowCount() - 1));
}
