/*
 * Runs the customer form and the dialogs built on it. setRecord fills the fields and remembers the
 * serial and points, which record hands back with the edited texts, so a loaded row is saved as
 * itself. setEnterChain links the fields for the Enter key: a field is checked and, if it passes,
 * the focus moves on. A dialog takes its form through useForm, loads the directory lists when it
 * is shown, and saves through saveForm, which puts the focus on a refused field.
 */
#include "customers/CustomerFormWidget.h"
#include "ui_CustomerFormWidget.h"

#include "common/Guard.h"
#include "common/Session.h"
#include "customers/MemberLevels.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerField;

namespace {

// Replaces the list but keeps what the box shows: clear empties the edit line, and adding to an
// empty box selects its first item, so the text is read first and put back last. It need not be in
// the new list.
void setItems(QComboBox* box, const QStringList& items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

QLineEdit* editOf(QWidget* w)
{
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

QString textOf(QWidget* w)
{
    const QLineEdit* e = editOf(w);
    return e ? e->text() : QString();
}

} // namespace

CustomerFormWidget::CustomerFormWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::CustomerFormWidget>())
{
    ui->setupUi(this);
    // The numbers in the form's names do not follow the fields: DBComboBox4 is 价格敏感度 and
    // DBComboBox5 is 购买力.
    netName = ui->DBEdit1;
    name = ui->DBEdit2;
    email = ui->DBEdit3;
    credit = ui->DBEdit4;
    address = ui->DBEdit5;
    phone = ui->DBEdit6;
    contactTime = ui->DBEdit7;
    postCode = ui->DBEdit8;
    qq = ui->DBEdit9;
    city = ui->DBEdit10;
    points = ui->DBEdit11;
    customerClass = ui->DBComboBox1;
    memberLevel = ui->DBComboBox2;
    style = ui->DBComboBox3;
    sensitivity = ui->DBComboBox4;
    power = ui->DBComboBox5;
    impression = ui->DBComboBox6;
    blacklisted = ui->DBCheckBox1;
    notes = ui->DBMemo1;
    setItems(style, customers::StyleChoices());
    setItems(sensitivity, customers::SensitivityChoices());
    setItems(power, customers::PowerChoices());
    setItems(impression, customers::ImpressionChoices());
}

CustomerFormWidget::~CustomerFormWidget() = default;

void CustomerFormWidget::setOptions(Options options)
{
    if (!options.points) {
        delete ui->Label17;
        // The pointer is nulled along with the deletion, because setRecord and setEnterChain test
        // it to see whether the field exists.
        delete std::exchange(points, nullptr);
        ui->Label14->setText(u"价格敏感："_s);
    }
    if (!options.blacklist)
        delete std::exchange(blacklisted, nullptr);
}

void CustomerFormWidget::setRecord(const customers::CustomerRecord& r)
{
    // Kept outside the widgets: the serial decides between insert and update at the save, and the
    // points survive where their field was removed.
    m_serial = r.serial;
    m_points = r.points;
    const customers::CustomerDetails& d = r.details;
    netName->setText(d.netName);
    name->setText(d.name);
    email->setText(d.email);
    credit->setText(d.credit);
    address->setText(d.address);
    phone->setText(d.phone);
    contactTime->setText(d.contactTime);
    postCode->setText(d.postCode);
    qq->setText(d.qq);
    city->setText(d.city);
    memberLevel->setEditText(d.memberLevel);
    customerClass->setEditText(d.customerClass);
    style->setEditText(r.style);
    sensitivity->setEditText(r.sensitivity);
    power->setEditText(r.power);
    impression->setEditText(r.impression);
    notes->setPlainText(r.notes);
    if (points)
        points->setText(r.serial ? QString::number(r.points) : QString());
    if (blacklisted)
        blacklisted->setChecked(r.blacklisted);
}

// Texts are taken as typed; trimming and checks are left to SaveCustomer.
customers::CustomerRecord CustomerFormWidget::record() const
{
    customers::CustomerRecord r;
    r.serial = m_serial;
    r.points = m_points;
    customers::CustomerDetails& d = r.details;
    d.netName = netName->text();
    d.name = name->text();
    d.email = email->text();
    d.credit = credit->text();
    d.address = address->text();
    d.phone = phone->text();
    d.contactTime = contactTime->text();
    d.postCode = postCode->text();
    d.qq = qq->text();
    d.city = city->text();
    d.memberLevel = memberLevel->currentText();
    d.customerClass = customerClass->currentText();
    r.style = style->currentText();
    r.sensitivity = sensitivity->currentText();
    r.power = power->currentText();
    r.impression = impression->currentText();
    r.notes = notes->toPlainText();
    // A form without the check box yields false, so its record must be saved with writeBlacklist
    // off, or a blacklisted customer would lose the mark.
    r.blacklisted = blacklisted && blacklisted->isChecked();
    return r;
}

// The empty record has serial 0, so a save after this adds a new customer. The directory lists
// stay.
void CustomerFormWidget::clear() { setRecord({}); }

void CustomerFormWidget::setDirectories(const QStringList& classes, const QStringList& levels)
{
    setItems(customerClass, classes);
    setItems(memberLevel, levels);
}

QList<QWidget*> CustomerFormWidget::editors() const
{
    // points is not among them: SaveCustomer never writes it.
    QList<QWidget*> list{netName, name,     email,         credit, address,     phone, contactTime, postCode, qq,
                         city,    memberLevel, customerClass, style, sensitivity, power, impression,  notes};
    if (blacklisted)
        list << blacklisted;
    return list;
}

QWidget* CustomerFormWidget::fieldWidget(CustomerField field) const
{
    switch (field) {
    case CustomerField::NetName: return netName;
    case CustomerField::Name: return name;
    case CustomerField::City: return city;
    case CustomerField::Address: return address;
    case CustomerField::PostCode: return postCode;
    case CustomerField::Email: return email;
    case CustomerField::Credit: return credit;
    case CustomerField::Phone: return phone;
    case CustomerField::QQ: return qq;
    case CustomerField::MemberLevel: return memberLevel;
    case CustomerField::Class: return customerClass;
    case CustomerField::Style: return style;
    }
    return netName;
}

void CustomerFormWidget::focusField(CustomerField field) { fieldWidget(field)->setFocus(); }

// Connects Enter in one field. NetName has two meanings here: from the name field it stands for
// the dialog's own name check, from another field for no check at all. next is called at the
// moment of Enter, so the target may depend on the state then; a null target leaves the focus
// where it is.
void CustomerFormWidget::chain(QWidget* from, CustomerField field, std::function<QWidget*()> next)
{
    QLineEdit* edit = editOf(from);
    const bool checked = field != CustomerField::NetName || from == netName;
    connect(edit, &QLineEdit::returnPressed, this, [this, from, field, checked, next = std::move(next)] {
        if (!m_active || !m_active())
            return;
        // The checks refuse by throwing; passed is then false, and the focus returns to the field
        // instead of moving on.
        const bool passed = guarded([&] {
            if (from == netName) {
                if (m_nameCheck)
                    m_nameCheck(netName->text());
            } else if (checked) {
                customers::CheckCustomerFormField(MainDb(), field, textOf(from));
            }
        });
        if (!passed) {
            from->setFocus();
            return;
        }
        if (QWidget* to = next())
            to->setFocus();
    });
}

// Call it once per form: connections add up, and a second call would run the check and the move
// twice at each Enter.
void CustomerFormWidget::setEnterChain(std::function<bool()> active, std::function<void(const QString&)> nameCheck,
                                       std::function<QWidget*()> last, bool withAppraisals)
{
    m_active = std::move(active);
    m_nameCheck = std::move(nameCheck);
    const auto to = [](QWidget* w) { return std::function<QWidget*()>([w] { return w; }); };
    chain(netName, CustomerField::NetName, to(name));
    chain(name, CustomerField::Name, to(email));
    chain(email, CustomerField::Email, to(credit));
    chain(credit, CustomerField::Credit, to(address));
    chain(address, CustomerField::Address, to(phone));
    chain(phone, CustomerField::Phone, to(contactTime));
    // 联系时间 has no check: a field of no kind passes CheckCustomerFormField.
    chain(contactTime, CustomerField::NetName, to(postCode));
    chain(postCode, CustomerField::PostCode, to(qq));
    chain(qq, CustomerField::QQ, to(city));
    chain(city, CustomerField::City, to(memberLevel));
    // No chain leads into points: Enter goes from 城市 straight to 会员等级. This serves an operator who
    // clicked into the field.
    if (points) {
        // Enter in the points field checks the city, as Enter in 城市 does.
        QLineEdit* p = points;
        connect(p, &QLineEdit::returnPressed, this, [this] {
            if (m_active && m_active() && guarded([&] {
                    customers::CheckCustomerFormField(MainDb(), CustomerField::City, city->text());
                }))
                memberLevel->setFocus();
        });
    }
    chain(memberLevel, CustomerField::MemberLevel, to(customerClass));
    // The appraisals run 风格, 价格敏感度, 客户印象, 购买力, and of these only 风格 has a check. Without them the
    // class ends the chain.
    if (withAppraisals) {
        chain(customerClass, CustomerField::Class, to(style));
        chain(style, CustomerField::Style, to(sensitivity));
        chain(sensitivity, CustomerField::NetName, to(impression));
        chain(impression, CustomerField::NetName, to(power));
        chain(power, CustomerField::NetName, last);
    } else {
        chain(customerClass, CustomerField::Class, last);
    }
}

// Must come before the first show, since FormShow uses m_form without testing it.
void CustomerFormDialog::useForm(CustomerFormWidget* form, CustomerFormWidget::Options options)
{
    m_form = form;
    m_form->setOptions(options);
}

void CustomerFormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_opened)
        FormShow();
}

void CustomerFormDialog::FormShow()
{
    // Set before the lists are read, so that a show event arriving during the load does not start
    // a second one.
    m_opened = true;
    guarded([this] {
        m_form->setDirectories(customers::CustomerClassNames(MainDb()), customers::MemberLevelNames(MainDb()));
    });
    opened();
}

qint64 CustomerFormDialog::saveForm(const customers::CustomerRecord& record, customers::SaveOptions options)
{
    try {
        return customers::SaveCustomer(MainDb(), CurrentSession(), record, options);
    } catch (const customers::CustomerRefused& e) {
        // The focus moves first, then the same exception goes on, so the caller still learns that
        // nothing was saved. Other errors pass through without moving the focus.
        m_form->focusField(e.field());
        throw;
    }
}
