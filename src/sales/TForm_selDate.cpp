#include "sales/TForm_selDate.h"

#include "common/Clock.h"
#include "data/DateText.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_selDate::TForm_selDate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(u"请选择当前日期"_s);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(u"DateTimePicker1"_s);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(u"yyyy年M月d日"_s);
    DateTimePicker1->setDate(Today());
    BitBtn1 = new QPushButton(u"确定"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setAutoDefault(true);
    BitBtn1->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DateTimePicker1);
    layout->addWidget(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_selDate::BitBtn1Click);
}

void TForm_selDate::BitBtn1Click()
{
    DateText = ::DateText(DateTimePicker1->date()).trimmed();
    accept();
}

QString PickLedgerDate(QWidget* owner)
{
    TForm_selDate picker(owner);
    picker.exec();
    return picker.DateText;
}
