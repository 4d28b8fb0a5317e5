#include "trade/TForm_RcvMoneyStyle.h"
#include "ui_TForm_RcvMoneyStyle.h"

#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "trade/PaymentMethods.h"

#include <QHeaderView>
#include <QStandardItemModel>

using namespace Qt::Literals::StringLiterals;

TForm_RcvMoneyStyle::TForm_RcvMoneyStyle(QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm_RcvMoneyStyle), m_model(new QStandardItemModel(this))
{
    ui->setupUi(this);
    m_model->setHorizontalHeaderLabels({u"收款方式"_s, u"银行帐户"_s});
    ui->DBGrid2->setModel(m_model);
    ui->DBGrid2->setColumnWidth(0, 210);
    ui->DBGrid2->setColumnWidth(1, 60);
    ui->DBGrid2->verticalHeader()->hide();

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
        if (currentId() == 0)
            throw AppError(trade::PaymentMethodDirectory().nothingToDelete);
        ui->DBEdit1->setFocus();
    };
    m_mode->onSave = [this](RecordMode::Mode mode) { save(mode); };
    m_mode->onDelete = [this] { deleteCurrent(); };
    m_mode->onAbandon = [this] { showCurrent(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_RcvMoneyStyle::modeChanged);

    connect(ui->DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TForm_RcvMoneyStyle::showCurrent);
    connect(ui->DBEdit1, &QLineEdit::returnPressed, this, &TForm_RcvMoneyStyle::DBEdit1KeyPress);
    FormShow();
}

TForm_RcvMoneyStyle::~TForm_RcvMoneyStyle() { delete ui; }

void TForm_RcvMoneyStyle::FormShow() { reload(0); }

void TForm_RcvMoneyStyle::reload(qint64 selectId, int fallbackRow)
{
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (const trade::PaymentMethod& method : trade::PaymentMethodRows(MainDb())) {
        auto* name = new QStandardItem(method.name);
        name->setData(method.id, Qt::UserRole);
        auto* bank = new QStandardItem;
        bank->setCheckState(method.bankAccount ? Qt::Checked : Qt::Unchecked);
        bank->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // shown, not ticked in the grid
        m_model->appendRow({name, bank});
        if (method.id == selectId)
            select = m_model->rowCount() - 1;
    }
    if (select < 0)
        select = qMin(fallbackRow, m_model->rowCount() - 1);
    if (select >= 0)
        ui->DBGrid2->setCurrentIndex(m_model->index(select, 0));
    showCurrent();
}

qint64 TForm_RcvMoneyStyle::currentId() const
{
    const QModelIndex current = ui->DBGrid2->currentIndex();
    return current.isValid() ? m_model->item(current.row(), 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TForm_RcvMoneyStyle::showCurrent()
{
    if (m_mode->editing())
        return;
    const QModelIndex current = ui->DBGrid2->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    ui->DBEdit1->setText(row >= 0 ? m_model->item(row, 0)->text() : QString());
    ui->suiDBCheckBox1->setChecked(row >= 0 && m_model->item(row, 1)->checkState() == Qt::Checked);
}

void TForm_RcvMoneyStyle::save(RecordMode::Mode mode)
{
    try {
        const bool bank = ui->suiDBCheckBox1->isChecked();
        if (mode == RecordMode::Adding) {
            m_savedId = trade::AddPaymentMethod(MainDb(), CurrentSession(), ui->DBEdit1->text(), bank);
        } else {
            const qint64 id = currentId();
            trade::ChangePaymentMethod(MainDb(), CurrentSession(), id, ui->DBEdit1->text(), bank);
            m_savedId = id;
        }
    } catch (const AppError&) {
        ui->DBEdit1->setFocus();
        throw;
    }
}

void TForm_RcvMoneyStyle::modeChanged(RecordMode::Mode mode)
{
    // Saved: the list shows the row as written; the focus stays on the saving button.
    if (mode == RecordMode::Browse && m_savedId)
        reload(std::exchange(m_savedId, 0));
}

void TForm_RcvMoneyStyle::deleteCurrent()
{
    if (m_model->rowCount() == 0)
        throw AppError(trade::PaymentMethodDirectory().nothingToDelete);
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    const int row = ui->DBGrid2->currentIndex().row();
    trade::DeletePaymentMethod(MainDb(), CurrentSession(), currentId());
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
