/*
 * Shows one customer in a form and lets the operator add, change, delete or print the record. The
 * shared state is m_serial, the number of the customer on show, where 0 means none; showRow reads
 * the record again by that number, so the form is filled from the database. RecordMode drives the
 * editing: its callbacks start an edit, save, delete or abandon it. A save only stores its
 * message, and the change of mode back to browsing then reads the row again and shows that
 * message.
 */
#include "customers/TForm_customerEdit.h"
#include "ui_TForm_customerEdit.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "data/Db.h"
#include "reports/TForm_customerReport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerField;

TForm_customerEdit::TForm_customerEdit(QWidget* parent)
    : CustomerFormDialog(parent), ui(std::make_unique<Ui::TForm_customerEdit>())
{
    ui->setupUi(this);
    useForm(ui->suitempForm, {.points = true, .blacklist = true});

    m_mode = new RecordMode(ui->suitempBitBtn1, ui->suitempBitBtn2, ui->suitempBitBtn3, this);
    m_mode->setRight(rights::EditCustomer);
    m_mode->setEditors(m_form->editors());
    m_mode->setLockedWhileEditing({ui->suitempBitBtn5});
    m_mode->onAdd = [this] { startAdding(); };
    m_mode->onChange = [this] { startChanging(); };
    m_mode->onSave = [this](RecordMode::Mode mode) { saveRecord(mode); };
    m_mode->onDelete = [this] { deleteRecord(); };
    m_mode->onAbandon = [this] { showRow(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_customerEdit::afterModeChange);

    // The name check gets the customer's own serial while changing and 0 while adding, the same
    // rule saveRecord follows for record.serial.
    m_form->setEnterChain(
        [this] { return m_mode->editing(); },
        [this](const QString& name) {
            customers::CheckCustomerNetName(MainDb(), name, m_mode->mode() == RecordMode::Changing ? m_serial : 0);
        },
        [this]() -> QWidget* {
            return ui->suitempBitBtn1->isEnabled() ? ui->suitempBitBtn1 : ui->suitempBitBtn2;
        },
        false);

    connect(ui->suitempBitBtn5, &QPushButton::clicked, this, &TForm_customerEdit::suitempBitBtn5Click);
    connect(ui->suitempBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_customerEdit::~TForm_customerEdit() = default;

void TForm_customerEdit::opened()
{
    guarded([this] {
        if (Serial) {
            m_serial = Serial; // showRow reads him, and forgets a serial that is gone
        } else {
            // A NetName of spaces only counts as empty and is not looked up. A name that finds
            // nobody leaves m_serial at 0, so the form opens empty.
            const auto record =
                NetName.trimmed().isEmpty() ? std::nullopt : customers::ReadCustomerRecord(MainDb(), NetName);
            m_serial = record ? record->serial : 0;
        }
        showRow();
    });
    if (NetName.trimmed().isEmpty()) {
        if (!Granted(CurrentSession(), rights::EditCustomer)) {
            Msg::info(RightDenied().message());
            // Closed once the dialog runs: a dialog cannot end before its loop has started.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        // Clicking the button takes the way through RecordMode; startAdding by itself would only
        // clear the fields and set the focus.
        ui->suitempBitBtn1->click();
    }
}

void TForm_customerEdit::showRow()
{
    std::optional<customers::CustomerRecord> record;
    if (m_serial)
        record = customers::ReadCustomerRecord(MainDb(), m_serial);
    // A customer deleted in the meantime is forgotten here, so that changing, deleting and
    // printing all see 0 and stop.
    if (!record)
        m_serial = 0;
    m_form->setRecord(record ? *record : customers::CustomerRecord{});
}

void TForm_customerEdit::startAdding()
{
    m_form->clear();
    m_form->netName->setFocus();
}

void TForm_customerEdit::startChanging()
{
    if (!m_serial)
        throw AppError(u"没有可以修改的记录！"_s);
    showRow(); // the row as it stands now
    m_form->netName->setFocus();
}

void TForm_customerEdit::saveRecord(RecordMode::Mode mode)
{
    customers::CustomerRecord record = m_form->record();
    record.serial = mode == RecordMode::Changing ? m_serial : 0;
    // The returned serial replaces the old one, so after adding, the next showRow reads the
    // customer just created.
    m_serial = saveForm(record, {.writeBlacklist = true});
    m_savedMessage = mode == RecordMode::Adding ? u"客户信息添加成功！"_s : u"客户信息修改成功！"_s;
}

void TForm_customerEdit::afterModeChange(RecordMode::Mode mode)
{
    if (mode != RecordMode::Browse || m_savedMessage.isEmpty())
        return;
    // Emptied before anything else runs, so a later return to browsing, such as after an abandoned
    // edit, does not show the message again.
    const QString message = std::exchange(m_savedMessage, QString());
    guarded([this] { showRow(); });
    Msg::info(message);
}

void TForm_customerEdit::deleteRecord()
{
    if (!m_serial)
        return;
    if (!Msg::confirmDestructive(u"确定删除吗？"_s))
        return;
    customers::DeleteCustomer(MainDb(), CurrentSession(), m_serial);
    m_serial = 0;
    // With m_serial at 0 this puts an empty record into the form.
    showRow();
}

void TForm_customerEdit::suitempBitBtn5Click()
{
    if (!m_serial)
        return;
    guarded([this] {
        TForm_customerReport report(this);
        report.OpenCustomer(MainDb(), m_serial);
        report.Preview();
    });
}
