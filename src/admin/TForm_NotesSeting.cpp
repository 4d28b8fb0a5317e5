#include "admin/TForm_NotesSeting.h"

#include "admin/Notes.h"
#include "common/Clock.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_NotesSeting::TForm_NotesSeting(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(u"提醒时间："_s, this)), DateTimePicker1(new QDateEdit(this)),
      DateTimePicker2(new QTimeEdit(this)), suiButton1(new QPushButton(u"确定[&O]"_s, this)),
      suiButton2(new QPushButton(u"取消[&C]"_s, this))
{
    setObjectName(u"TForm_NotesSeting"_s);
    setWindowTitle(u"提醒设置"_s);
    Label1->setObjectName(u"Label1"_s);
    DateTimePicker1->setObjectName(u"DateTimePicker1"_s);
    DateTimePicker1->setDisplayFormat(u"yyyy-MM-dd"_s);
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2->setObjectName(u"DateTimePicker2"_s);
    DateTimePicker2->setDisplayFormat(u"HH:mm:ss"_s);
    suiButton1->setObjectName(u"suiButton1"_s);
    suiButton2->setObjectName(u"suiButton2"_s);
    Label1->setBuddy(DateTimePicker1);
    DateTimePicker2->setAccessibleName(u"提醒时刻"_s);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(DateTimePicker1);
    pickers->addWidget(DateTimePicker2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(pickers);
    layout->addLayout(buttons);
    suiButton1->setDefault(true);

    connect(suiButton1, &QPushButton::clicked, this, &TForm_NotesSeting::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_NotesSeting::showEvent(QShowEvent* event)
{
    guarded([this] {
        if (const auto note = notes::NoteById(MainDb(), NoteId); note && note->reminderSet && !note->reminded)
            Label1->setText(u"提醒时间：("_s + note->remindAt + u')');
    });
    const QDateTime now = Now();
    DateTimePicker1->setDate(now.date());
    DateTimePicker2->setTime(now.time());
    QDialog::showEvent(event);
}

void TForm_NotesSeting::suiButton1Click()
{
    notes::ReminderCheck check = notes::ReminderCheck::Accepted;
    if (!guarded([&] {
            check = notes::SetReminder(MainDb(), CurrentSession(), NoteId, DateTimePicker1->date(),
                                       DateTimePicker2->time());
        }))
        return;
    if (check != notes::ReminderCheck::Accepted) {
        Msg::info(notes::ReminderMessage(check));
        return;
    }
    accept();
}
