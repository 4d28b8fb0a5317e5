#include "admin/TForm_addURL.h"

#include "common/Msg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_addURL::TForm_addURL(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(this)), Edit2(new QLineEdit(this)),
      BitBtn2(new QPushButton(u"确定"_s, this)), BitBtn1(new QPushButton(u"取消"_s, this))
{
    setObjectName(u"TForm_addURL"_s);
    setWindowTitle(u"添加链接"_s);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2->setObjectName(u"Edit2"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    auto* label1 = new QLabel(u"名称："_s, this);
    label1->setObjectName(u"Label1"_s);
    label1->setBuddy(Edit1);
    auto* label2 = new QLabel(u"链接："_s, this);
    label2->setObjectName(u"Label2"_s);
    label2->setBuddy(Edit2);
    auto* form = new QFormLayout;
    form->addRow(label1, Edit1);
    form->addRow(label2, Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, height());
    BitBtn2->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);

    connect(Edit1, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, this, &TForm_addURL::BitBtn2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_addURL::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

void TForm_addURL::BitBtn2Click()
{
    if (Edit1->text().isEmpty()) {
        Msg::info(u"链接名称不能为空！"_s);
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        Msg::info(u"链接不能为空！"_s);
        Edit2->setFocus();
        return;
    }
    LinkName = Edit1->text();
    LinkAddress = Edit2->text();
    accept();
}
