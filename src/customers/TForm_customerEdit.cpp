#include "customers/TForm_customerEdit.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "customers/CustomerFormWidget.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"
#include "reports/TForm_customerReport.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerField;

namespace {

QPushButton* button(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false); // Enter belongs to the fields' chain, not to a button
    return b;
}

} // namespace

TForm_customerEdit::TForm_customerEdit(QWidget* parent)
    : QDialog(parent), m_form(new CustomerFormWidget({.points = true, .blacklist = true}, this))
{
    setObjectName(u"TForm_customerEdit"_s);
    setWindowTitle(u"客户信息编辑"_s);
    m_print = button(this, u"suitempBitBtn5"_s, u"打印[&P]"_s);
    m_new = button(this, u"suitempBitBtn1"_s, QString());
    m_modify = button(this, u"suitempBitBtn2"_s, QString());
    m_delete = button(this, u"suitempBitBtn3"_s, QString());
    m_close = button(this, u"suitempBitBtn4"_s, u"关闭[&C]"_s);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_print, m_new, m_modify, m_delete, m_close})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    layout->addLayout(buttons);
    resize(620, 420);

    m_mode = new RecordMode(m_new, m_modify, m_delete, this);
    m_mode->setRight(rights::EditCustomer);
    m_mode->setEditors(m_form->editors());
    m_mode->setLockedWhileEditing({m_print});
    m_mode->onAdd = [this] { startAdding(); };
    m_mode->onChange = [this] { startChanging(); };
    m_mode->onSave = [this](RecordMode::Mode mode) { saveRecord(mode); };
    m_mode->onDelete = [this] { deleteRecord(); };
    m_mode->onAbandon = [this] { showRow(); };
    connect(m_mode, &RecordMode::modeChanged, this, &TForm_customerEdit::afterModeChange);

    m_form->setEnterChain(
        [this] { return m_mode->editing(); },
        [this](const QString& name) {
            customers::CheckCustomerNetName(MainDb(), name, m_mode->mode() == RecordMode::Changing ? m_serial : 0);
        },
        [this]() -> QWidget* { return m_new->isEnabled() ? m_new : m_modify; }, false);

    connect(m_print, &QPushButton::clicked, this, &TForm_customerEdit::suitempBitBtn5Click);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_customerEdit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void TForm_customerEdit::FormShow()
{
    m_opened = true;
    guarded([this] {
        Db& db = MainDb();
        m_form->setDirectories(customers::CustomerClassNames(db), customers::MemberLevelNames(db));
        const auto record = NetName.trimmed().isEmpty() ? std::nullopt : customers::ReadCustomerRecord(db, NetName);
        m_serial = record ? record->serial : 0;
        showRow();
    });
    if (NetName.trimmed().isEmpty()) {
        if (!Granted(CurrentSession(), rights::EditCustomer)) {
            Msg::info(RightDenied().message());
            // Closed once the dialog runs: a dialog cannot end before its loop has started.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
        m_new->click();
    }
}

void TForm_customerEdit::showRow()
{
    std::optional<customers::CustomerRecord> record;
    if (m_serial)
        record = customers::ReadCustomerRecord(MainDb(), m_serial);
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
    try {
        m_serial = customers::SaveCustomer(MainDb(), CurrentSession(), record, {.writeBlacklist = true});
    } catch (const customers::CustomerRefused& e) {
        m_form->focusField(e.field());
        throw;
    }
    m_savedMessage = mode == RecordMode::Adding ? u"客户信息添加成功！"_s : u"客户信息修改成功！"_s;
}

void TForm_customerEdit::afterModeChange(RecordMode::Mode mode)
{
    if (mode != RecordMode::Browse || m_savedMessage.isEmpty())
        return;
    const QString message = std::exchange(m_savedMessage, QString());
    guarded([this] { showRow(); });
    Msg::info(message);
}

void TForm_customerEdit::deleteRecord()
{
    if (!m_serial)
        return;
    if (!Msg::askOkCancel(u"确定删除吗？"_s))
        return;
    customers::DeleteCustomer(MainDb(), CurrentSession(), m_serial);
    m_serial = 0;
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
