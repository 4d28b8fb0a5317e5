/*
 * Sets the reminder of the note in NoteId. Showing the dialog displays a pending reminder and
 * presets the pickers to the current moment; the confirm button passes the chosen date and time to
 * SetReminder, whose answer decides whether the dialog closes.
 */
#include "admin/TForm_NotesSeting.h"
#include "ui_TForm_NotesSeting.h"

#include "common/FormUi.h"

#include "admin/Notes.h"
#include "common/Clock.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

using namespace Qt::Literals::StringLiterals;

TForm_NotesSeting::TForm_NotesSeting(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_NotesSeting)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->suiButton1, &QPushButton::clicked, this, &TForm_NotesSeting::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_NotesSeting::~TForm_NotesSeting() { delete ui; }

void TForm_NotesSeting::showEvent(QShowEvent* event)
{
    guarded([this] {
        // Only a reminder that is set and has not been given yet is shown; otherwise the label
        // keeps its text.
        if (const auto note = notes::NoteById(MainDb(), NoteId); note && note->reminderSet && !note->reminded)
            ui->Label1->setText(u"提醒时间：("_s + note->remindAt + u')');
    });
    // One reading of the clock serves both pickers, so date and time cannot come from different
    // sides of midnight.
    const QDateTime now = Now();
    ui->DateTimePicker1->setDate(now.date());
    ui->DateTimePicker2->setTime(now.time());
    QDialog::showEvent(event);
}

void TForm_NotesSeting::suiButton1Click()
{
    notes::ReminderCheck check = notes::ReminderCheck::Accepted;
    if (!guarded([&] {
            check = notes::SetReminder(MainDb(), CurrentSession(), NoteId, ui->DateTimePicker1->date(),
                                       ui->DateTimePicker2->time());
        }))
        return;
    // A refused moment is an ordinary answer, not an error: the reason is shown and the dialog
    // stays open for another try.
    if (check != notes::ReminderCheck::Accepted) {
        Msg::info(notes::ReminderMessage(check));
        return;
    }
    accept();
}
