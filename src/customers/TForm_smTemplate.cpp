/*
 * Edits the text-message templates in a grid with a category box and a text field beside it.
 * RecordMode switches between viewing and editing and calls back into this class to begin, save,
 * delete or abandon. The grid's current row decides what the editors show and which id is written,
 * so reload() takes care to leave a row current after each refill. While editing, showCurrent()
 * does nothing, which protects typed text from selection changes.
 */
#include "customers/TForm_smTemplate.h"
#include "ui_TForm_smTemplate.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MailTemplates.h"
#include "customers/TextMessages.h"
#include "data/Db.h"

#include <QHeaderView>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

TForm_smTemplate::TForm_smTemplate(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_smTemplate), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setHorizontalHeaderLabels({u"类别"_s, u"内容"_s});
    for (int c = 0; c < 2; ++c)
        m_model->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignCenter);
    // Comes before the column widths and the selectionModel() connection below, because setting a
    // model gives the view new columns and a new selection model.
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->setColumnWidth(0, 80);
    ui->DBGrid1->setColumnWidth(1, 400);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->setMinimumWidth(300);

    // Must exist before the grid's signal is connected and before FormShow(): both lead to
    // showCurrent(), which asks m_mode whether a row is being edited.
    m_mode = new RecordMode(ui->Bit_add, ui->Bit_Start, ui->Bit_del, this);
    m_mode->setRight(rights::EditTemplates);
    m_mode->setEditors({ui->suiDBComboBox1, ui->Memo1});
    // The row being edited stays the one written: no other row and no other category meanwhile.
    m_mode->setLockedWhileEditing({ui->DBGrid1});
    m_mode->onAdd = [this] {
        ui->suiDBComboBox1->setCurrentText(QString());
        ui->Memo1->clear();
        ui->suiDBComboBox1->setFocus();
    };
    m_mode->onChange = [this] {
        if (m_model->rowCount() == 0)
            throw Stopped(); // nothing to change, and nothing to say
        ui->suiDBComboBox1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    // Puts the stored texts of the current row back into the editors, dropping what was typed.
    m_mode->onAbandon = [this] { showCurrent(); };

    const QList<std::pair<QToolButton*, QString>> buttons{
        {ui->SpeedButton1, u"成交时间"_s},  {ui->SpeedButton2, u"店铺名称"_s},  {ui->SpeedButton3, u"商品名称"_s},
        {ui->SpeedButton4, u"应收邮资"_s},  {ui->SpeedButton5, u"款项合计"_s},  {ui->SpeedButton6, u"收款时间"_s},
        {ui->SpeedButton7, u"实际收款"_s},  {ui->SpeedButton8, u"发货时间"_s},  {ui->SpeedButton9, u"发货方式"_s},
        {ui->SpeedButton10, u"包裹编号"_s}, {ui->SpeedButton11, u"客户网名"_s}, {ui->SpeedButton12, u"客户姓名"_s},
    };
    for (const auto& [button, name] : buttons) {
        // Each handler keeps its own copy of the name, since the list is gone when the constructor
        // ends.
        const QString placeholder = name;
        connect(button, &QToolButton::clicked, this, [this, placeholder] { insertPlaceholder(placeholder); });
    }
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_smTemplate::showCurrent);
    guarded([this] { FormShow(); });
}

TForm_smTemplate::~TForm_smTemplate() { delete ui; }

void TForm_smTemplate::FormShow() { reload(0); }

// Refills the grid and makes the row with selectId current, or the first row when that id is not
// found; callers pass 0 for no preference.
void TForm_smTemplate::reload(qint64 selectId)
{
    m_model->removeRows(0, m_model->rowCount());
    // The model was just emptied, so this starts at -1. With ids 3, 5, 8 and selectId 5, the first
    // row sets 0 and the second 1; with selectId 0 it stays at 0.
    int select = m_model->rowCount() > 0 ? 0 : -1;
    for (const SmsTemplateRow& row : SmsTemplateRows(MainDb())) {
        auto* category = new QStandardItem(row.category);
        category->setData(row.id, Qt::UserRole);
        m_model->appendRow({category, new QStandardItem(row.content)});
        if (row.id == selectId || select < 0)
            select = m_model->rowCount() - 1;
    }
    if (select >= 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(select, 0));
    // Called explicitly because an empty table sets no current index, and the editors would
    // otherwise keep the texts of a deleted row.
    showCurrent();
}

// The id travels in the first column's UserRole data. Without a current row the result is 0, which
// SaveSmsTemplate() would take for a new template.
qint64 TForm_smTemplate::currentId() const
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    return current.isValid() ? m_model->item(current.row(), 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_smTemplate::showCurrent()
{
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid1->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    ui->suiDBComboBox1->setCurrentText(row >= 0 ? m_model->item(row, 0)->text() : QString());
    ui->Memo1->setPlainText(row >= 0 ? m_model->item(row, 1)->text() : QString());
}

// Checks before writing, so a refusal can put the focus on the field at fault; SaveSmsTemplate()
// repeats the check on its own.
void TForm_smTemplate::save(RecordMode::Mode mode)
{
    const QString category = ui->suiDBComboBox1->currentText();
    const QString content = ui->Memo1->toPlainText();
    if (const auto refusal = CheckSmsTemplate(category, content)) {
        if (refusal->field == SmsTemplateField::Category)
            ui->suiDBComboBox1->setFocus();
        Msg::info(refusal->message);
        if (refusal->field == SmsTemplateField::Content)
            ui->Memo1->setFocus();
        // Leaves the save before anything is written. The message has already been shown, so this
        // exception carries none.
        throw Stopped();
    }
    // For a change the id comes from the grid's current row, which is still the edited one because
    // the grid is locked meanwhile.
    const qint64 id =
        SaveSmsTemplate(MainDb(), CurrentSession(), mode == RecordMode::Adding ? 0 : currentId(), category, content);
    // The editors keep what was typed, which is what was saved.
    reload(id);
}

void TForm_smTemplate::deleteCurrent()
{
    if (m_model->rowCount() == 0)
        return;
    if (!Msg::confirmDestructive(tr("确定删除吗？")))
        return;
    // Remembered before reload(0) moves to the first row. Deleting row 1 of five lands on the row
    // that followed it; deleting the last, row 4, gives qMin(4, 3) = 3, the new last row.
    const int row = ui->DBGrid1->currentIndex().row();
    DeleteSmsTemplate(MainDb(), CurrentSession(), currentId());
    reload(0);
    if (row >= 0 && m_model->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
}

void TForm_smTemplate::insertPlaceholder(const QString& name)
{
    if (!m_mode->editing())
        return;
    ui->Memo1->insertPlainText(PlaceholderText(name)); // replaces the selection, the caret after it
    // The click took the focus to the button; giving it back lets the operator type on right after
    // the placeholder.
    ui->Memo1->setFocus();
}
