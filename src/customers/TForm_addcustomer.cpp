#include "customers/TForm_addcustomer.h"

#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/CustomerEditing.h"
#include "customers/CustomerFormWidget.h"
#include "customers/CustomerPaste.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QPushButton* button(QWidget* parent, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false); // Enter belongs to the fields' chain, not to a button
    return b;
}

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
    : QDialog(parent), m_form(new CustomerFormWidget({}, this)), m_paste(new QPlainTextEdit(this))
{
    setObjectName(u"TForm_addcustomer"_s);
    setWindowTitle(u"新增客户"_s);

    auto* group = new QGroupBox(u"客户信息分析"_s, this);
    group->setObjectName(u"GroupBox1"_s);
    m_paste->setObjectName(u"suitempMemo1"_s);
    // A placeholder, never content: nothing needs clearing before the paste.
    m_paste->setPlaceholderText(customers::CustomerPasteHint());
    auto* analyse = button(group, u"SpeedButton2"_s, u"分析>>"_s);
    auto* clear = button(group, u"SpeedButton4"_s, u"清空"_s);
    auto* paste = button(group, u"SpeedButton3"_s, u"粘 贴"_s);
    auto* groupButtons = new QHBoxLayout;
    groupButtons->addWidget(paste);
    groupButtons->addWidget(clear);
    groupButtons->addStretch();
    groupButtons->addWidget(analyse);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_paste);
    groupLayout->addLayout(groupButtons);

    m_save = button(this, u"suitempBitBtn1"_s, u"新建[&N]"_s);
    auto* close = button(this, u"suitempBitBtn4"_s, u"关闭[&C]"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(m_form, 3);
    top->addWidget(group, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(860, 420);

    m_form->setEnterChain([this] { return m_adding; },
                          [](const QString& name) { customers::CheckCustomerNetName(MainDb(), name, 0); },
                          [this]() -> QWidget* { return m_save; }, true);
    setAdding(false);

    connect(m_save, &QPushButton::clicked, this, &TForm_addcustomer::suitempBitBtn1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(analyse, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton2Click);
    connect(clear, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton4Click);
    connect(paste, &QPushButton::clicked, this, &TForm_addcustomer::SpeedButton3Click);
}

void TForm_addcustomer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void TForm_addcustomer::FormShow()
{
    m_opened = true;
    guarded([this] {
        m_form->setDirectories(customers::CustomerClassNames(MainDb()), customers::MemberLevelNames(MainDb()));
    });
    suitempBitBtn1Click();
}

void TForm_addcustomer::setAdding(bool adding)
{
    m_adding = adding;
    for (QWidget* w : m_form->editors())
        setWritable(w, adding);
    m_save->setText(adding ? u"保存[&S]"_s : u"新建[&N]"_s);
}

void TForm_addcustomer::suitempBitBtn1Click()
{
    guarded([this] {
        RequireRight(CurrentSession(), rights::EditCustomer);
        if (!m_adding) {
            m_form->clear();
            setAdding(true);
            m_form->netName->setFocus();
            return;
        }
        try {
            customers::SaveCustomer(MainDb(), CurrentSession(), m_form->record(), {.checkStyle = true});
        } catch (const customers::CustomerRefused& e) {
            m_form->focusField(e.field());
            throw;
        }
        // The saved customer stays on show, locked, until the next "新建".
        setAdding(false);
        Msg::info(u"客户信息添加成功！"_s);
    });
}

void TForm_addcustomer::SpeedButton2Click()
{
    guarded([this] {
        const customers::PastedCustomer c = customers::AnalyzeCustomerText(m_paste->toPlainText());
        if (!m_adding)
            suitempBitBtn1Click(); // the parsed values belong to a new customer, not to the saved one
        if (!m_adding)
            return;
        m_form->netName->setText(c.netName);
        m_form->name->setText(c.name);
        m_form->address->setText(c.address);
        m_form->city->setText(c.city);
        m_form->postCode->setText(c.postCode);
        m_form->email->setText(c.email);
        m_form->credit->clear();
        m_form->phone->setText(c.phone);
        m_form->qq->clear();
        m_form->contactTime->clear();
        m_save->setFocus();
    });
}

void TForm_addcustomer::SpeedButton4Click() { m_paste->clear(); }

void TForm_addcustomer::SpeedButton3Click()
{
    m_paste->setFocus();
    m_paste->paste();
}
