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

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

TForm_IncomingAndExpenses_Item::TForm_IncomingAndExpenses_Item(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_IncomingAndExpenses_Item), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setHorizontalHeaderLabels({u"收支项目"_s, u"收/支"_s});
    ui->DBGrid2->setModel(m_model);
    ui->DBGrid2->setColumnWidth(0, 160);
    ui->DBGrid2->setColumnWidth(1, 60);
    ui->DBGrid2->verticalHeader()->hide();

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
        m_changingId = currentId();
        ui->DBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode) { save(); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_IncomingAndExpenses_Item::modeChanged);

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
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (const money::IncomeItem& item : money::IncomeItemRows(MainDb())) {
        auto* name = new QStandardItem(item.name);
        name->setData(item.id, Qt::UserRole);
        m_model->appendRow({name, new QStandardItem(item.type)});
        if (item.id == selectId)
            select = m_model->rowCount() - 1;
    }
    if (select < 0)
        select = qMin(fallbackRow, m_model->rowCount() - 1);
    if (select >= 0)
        ui->DBGrid2->setCurrentIndex(m_model->index(select, 0));
    showCurrent();
}

qint64 TForm_IncomingAndExpenses_Item::currentId() const
{
    const QModelIndex current = ui->DBGrid2->currentIndex();
    return current.isValid() ? m_model->item(current.row(), 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_IncomingAndExpenses_Item::showCurrent()
{
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid2->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    ui->DBEdit1->setText(row >= 0 ? m_model->item(row, 0)->text() : QString());
    ui->suiDBComboBox1->setCurrentText(row >= 0 ? m_model->item(row, 1)->text() : QString());
}

void TForm_IncomingAndExpenses_Item::save()
{
    const QString name = ui->DBEdit1->text();
    const QString type = ui->suiDBComboBox1->currentText();
    if (auto refusal = money::CheckIncomeItem(name, type)) {
        (*refusal == money::ItemNameRequired ? static_cast<QWidget*>(ui->DBEdit1) : ui->suiDBComboBox1)->setFocus();
        throw AppError(*refusal);
    }
    m_savedId = money::SaveIncomeItem(MainDb(), CurrentSession(), m_changingId, name, type);
}

void TForm_IncomingAndExpenses_Item::modeChanged(RecordMode::Mode mode)
{
    if (mode == RecordMode::Browse && m_savedId)
        reload(std::exchange(m_savedId, 0));
}

void TForm_IncomingAndExpenses_Item::deleteCurrent()
{
    if (m_model->rowCount() == 0)
        return;
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    const int row = ui->DBGrid2->currentIndex().row();
    money::DeleteIncomeItem(MainDb(), CurrentSession(), currentId());
    reload(0, qMax(row, 0));
}

void TForm_IncomingAndExpenses_Item::DBEdit1KeyPress() { ui->suiDBComboBox1->setFocus(); }

void TForm_IncomingAndExpenses_Item::suiDBComboBox1KeyPress()
{
    (ui->BitBtn1->isEnabled() ? ui->BitBtn1 : ui->BitBtn2)->setFocus();
}
