#include "customers/CustomerFormWidget.h"

#include "common/Guard.h"
#include "data/Db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerField;

namespace {

QLineEdit* lineEdit(QWidget* parent, const QString& objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    return e;
}

QComboBox* comboBox(QWidget* parent, const QString& objectName, const QStringList& items = {})
{
    auto* c = new QComboBox(parent);
    c->setObjectName(objectName);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert); // Enter checks and moves on; it adds nothing to the list
    c->addItems(items);
    c->setEditText(QString());
    return c;
}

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

CustomerFormWidget::CustomerFormWidget(Options options, QWidget* parent) : QWidget(parent)
{
    netName = lineEdit(this, u"DBEdit1"_s);
    name = lineEdit(this, u"DBEdit2"_s);
    email = lineEdit(this, u"DBEdit3"_s);
    credit = lineEdit(this, u"DBEdit4"_s);
    address = lineEdit(this, u"DBEdit5"_s);
    phone = lineEdit(this, u"DBEdit6"_s);
    contactTime = lineEdit(this, u"DBEdit7"_s);
    postCode = lineEdit(this, u"DBEdit8"_s);
    qq = lineEdit(this, u"DBEdit9"_s);
    city = lineEdit(this, u"DBEdit10"_s);
    customerClass = comboBox(this, u"DBComboBox1"_s);
    memberLevel = comboBox(this, u"DBComboBox2"_s);
    style = comboBox(this, u"DBComboBox3"_s, customers::StyleChoices());
    sensitivity = comboBox(this, u"DBComboBox4"_s, customers::SensitivityChoices());
    power = comboBox(this, u"DBComboBox5"_s, customers::PowerChoices());
    impression = comboBox(this, u"DBComboBox6"_s, customers::ImpressionChoices());
    notes = new QPlainTextEdit(this);
    notes->setObjectName(u"DBMemo1"_s);
    notes->setTabChangesFocus(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto add = [&](int column, const QString& caption, QWidget* w) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(w);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, column * 2);
        grid->addWidget(w, row, column * 2 + 1);
    };
    add(0, u"网名："_s, netName);
    add(1, u"姓名："_s, name);
    ++row;
    add(0, u"E-mail："_s, email);
    add(1, u"信誉："_s, credit);
    ++row;
    add(0, u"地址："_s, address);
    add(1, u"电话："_s, phone);
    ++row;
    add(0, u"联系时间："_s, contactTime);
    add(1, u"邮编："_s, postCode);
    ++row;
    add(0, u"QQ/MSN："_s, qq);
    add(1, u"城市："_s, city);
    ++row;
    add(0, u"会员等级："_s, memberLevel);
    add(1, u"类别："_s, customerClass);
    ++row;
    add(0, u"风格："_s, style);
    add(1, options.points ? u"价格敏感度："_s : u"价格敏感："_s, sensitivity);
    ++row;
    add(0, u"购买力："_s, power);
    add(1, u"客户印象："_s, impression);
    ++row;
    if (options.points) {
        points = lineEdit(this, u"DBEdit11"_s);
        points->setReadOnly(true);
        add(0, u"消费积分："_s, points);
    }
    if (options.blacklist) {
        blacklisted = new QCheckBox(u"黑名单"_s, this);
        blacklisted->setObjectName(u"DBCheckBox1"_s);
        grid->addWidget(blacklisted, row, 3);
    }
    if (options.points || options.blacklist)
        ++row;
    auto* notesLabel = new QLabel(u"备注："_s, this);
    notesLabel->setBuddy(notes);
    notesLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(notesLabel, row, 0);
    grid->addWidget(notes, row, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void CustomerFormWidget::setRecord(const customers::CustomerRecord& r)
{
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
    r.blacklisted = blacklisted && blacklisted->isChecked();
    return r;
}

void CustomerFormWidget::clear() { setRecord({}); }

void CustomerFormWidget::setDirectories(const QStringList& classes, const QStringList& levels)
{
    setItems(customerClass, classes);
    setItems(memberLevel, levels);
}

QList<QWidget*> CustomerFormWidget::editors() const
{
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

void CustomerFormWidget::chain(QWidget* from, CustomerField field, std::function<QWidget*()> next)
{
    QLineEdit* edit = editOf(from);
    const bool checked = field != CustomerField::NetName || from == netName;
    connect(edit, &QLineEdit::returnPressed, this, [this, from, field, checked, next = std::move(next)] {
        if (!m_active || !m_active())
            return;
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
