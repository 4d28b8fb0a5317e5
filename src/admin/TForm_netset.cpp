#include "admin/TForm_netset.h"

#include "admin/Feedback.h"
#include "common/Msg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_netset::TForm_netset(QWidget* parent)
    : QDialog(parent), CheckBox1(new QCheckBox(u"使用代理服务器"_s, this)), Edit1(new QLineEdit(this)),
      Edit2(new QLineEdit(this)), BitBtn1(new QPushButton(u"确定[&O]"_s, this))
{
    setObjectName(u"TForm_netset"_s);
    setWindowTitle(u"网络设置"_s);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2->setObjectName(u"Edit2"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setAutoDefault(false);
    auto* label1 = new QLabel(u"代理服务器："_s, this);
    label1->setObjectName(u"Label1"_s);
    label1->setBuddy(Edit1);
    auto* label2 = new QLabel(u"端口："_s, this);
    label2->setObjectName(u"Label2"_s);
    label2->setBuddy(Edit2);
    auto* form = new QFormLayout;
    form->addRow(CheckBox1);
    form->addRow(label1, Edit1);
    form->addRow(label2, Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, BitBtn1, [this] { BitBtn1->setFocus(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_netset::BitBtn1Click);
}

void TForm_netset::showEvent(QShowEvent* event)
{
    Edit1->setText(ProxyServer);
    Edit2->setText(QString::number(ServerPort));
    CheckBox1->setChecked(UseProxy == u"true"_s);
    QDialog::showEvent(event);
}

void TForm_netset::BitBtn1Click()
{
    UseProxy = CheckBox1->isChecked() ? u"true"_s : u"false"_s;
    ProxyServer = Edit1->text().trimmed();
    int port = 0;
    switch (feedback::CheckPort(Edit2->text(), CheckBox1->isChecked(), &port)) {
    case feedback::PortCheck::NotInteger:
        Msg::info(u"端口号必须为整数"_s);
        Edit2->setFocus();
        return;
    case feedback::PortCheck::OutOfRange:
        Msg::info(u"端口号必须在1到65535之间"_s);
        Edit2->setFocus();
        return;
    case feedback::PortCheck::Ok:
        break;
    }
    ServerPort = port;
    accept();
}
