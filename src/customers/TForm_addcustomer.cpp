/*
 * Enters new customers through a form that is either locked or being filled in, with m_adding as
 * the shared state. One button serves both: it starts a new record when the form is locked and
 * saves it when it is writable. The analysis of pasted text goes through the same button to open a
 * new record, then fills the fields and leaves the saving to the operator.
 */
#include "customers/TForm_addcustomer.h"
#include "ui_TForm_addcustomer.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "customers/CustomerPaste.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text fields become read-only instead of disabled, so a saved customer's data can still be
// selected and copied. Other editors have no such state here and are disabled.
void setWritable(QWidget* w, bool writable)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(!writable);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setReadOnly(!writable);
    else
        w->setEnabled(writable);
}

} // namespace

TForm_addcustomer::TForm_addcustomer(QWidget* parent)
    : CustomerFormDialog(parent), ui(std::make_unique<Ui::TForm_addcustomer>())
{
    ui->setupUi(this);
    useForm(ui->suitempForm, {});
    // A placeholder, never content: nothing needs clearing before the paste.
    ui->suitempMemo1->setPlaceholderText(customers::CustomerPasteHint());

    // The state is passed as a function, so the chain sees m_adding as it is when asked, not as it
    // was during construction.
    m_form->setEnterChain([this] { return m_adding; },
                          [](const QString& name) { customers::CheckCustomerNetName(MainDb(), name, 0); },
                          [this]() -> QWidget* { return ui->suitempBitBtn1; }, true);
    setAdding(false);

    connect(ui->suitempBitBtn1, &QPushButton::clicked, this, &TForm_addcustomer::suitempBitBtn1Click);
    connect(ui->suitempBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton2Click);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton4Click);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton3Click);
}

TForm_addcustomer::~TForm_addcustomer() = default;

void TForm_addcustomer::opened() { suitempBitBtn1Click(); }

void TForm_addcustomer::setAdding(bool adding)
{
    m_adding = adding;
    for (QWidget* w : m_form->editors())
        setWritable(w, adding);
    ui->suitempBitBtn1->setText(adding ? u"保存[&S]"_s : u"新建[&N]"_s);
}

void TForm_addcustomer::suitempBitBtn1Click()
{
    guarded([this] {
        // Checked ahead of both branches: a refusal neither clears the form nor changes m_adding.
        RequireRight(CurrentSession(), rights::EditCustomer);
        if (!m_adding) {
            m_form->clear();
            setAdding(true);
            m_form->netName->setFocus();
            return;
        }
        // An exception from here skips the lines below, so the fields stay writable with what was
        // typed and the button still saves.
        saveForm(m_form->record(), {.checkStyle = true});
        // The saved customer stays on show, locked, until the next "新建".
        setAdding(false);
        Msg::info(u"客户信息添加成功！"_s);
    });
}

void TForm_addcustomer::SpeedButton2Click()
{
    guarded([this] {
        // Analysed before anything is cleared, so a failure leaves the form as it was.
        const customers::PastedCustomer c = customers::AnalyzeCustomerText(ui->suitempMemo1->toPlainText());
        if (!m_adding)
            suitempBitBtn1Click(); // the parsed values belong to a new customer, not to the saved one
        // The click handles its own errors, so m_adding still being false is the sign that no new
        // record was opened.
        if (!m_adding)
            return;
        m_form->netName->setText(c.netName);
        m_form->name->setText(c.name);
        m_form->address->setText(c.address);
        m_form->city->setText(c.city);
        m_form->postCode->setText(c.postCode);
        m_form->email->setText(c.email);
        // If a record was already being entered, nothing has cleared the form. The fields not
        // filled from the paste are emptied here, so they keep nothing of an earlier entry.
        m_form->credit->clear();
        m_form->phone->setText(c.phone);
        m_form->qq->clear();
        m_form->contactTime->clear();
        ui->suitempBitBtn1->setFocus();
    });
}

void TForm_addcustomer::SpeedButton4Click() { ui->suitempMemo1->clear(); }

void TForm_addcustomer::SpeedButton3Click()
{
    ui->suitempMemo1->setFocus();
    ui->suitempMemo1->paste();
}
