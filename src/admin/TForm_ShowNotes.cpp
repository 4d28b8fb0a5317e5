/*
 * Shows the text of the note in NoteId in blue, reading it from the database at each show, so
 * NoteId must be set first.
 */
#include "admin/TForm_ShowNotes.h"
#include "ui_TForm_ShowNotes.h"

#include "common/FormUi.h"

#include "admin/Notes.h"
#include "common/Guard.h"
#include "data/Db.h"

#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

TForm_ShowNotes::TForm_ShowNotes(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_ShowNotes)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    QPalette palette = ui->Memo1->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    ui->Memo1->setPalette(palette);
}

TForm_ShowNotes::~TForm_ShowNotes() { delete ui; }

void TForm_ShowNotes::showEvent(QShowEvent* event)
{
    // The note's text only: what is typed here is not kept.
    guarded([this] {
        // When no such note is found, the memo is left as it is and the dialog still opens.
        if (const auto note = notes::NoteById(MainDb(), NoteId))
            ui->Memo1->setPlainText(note->content);
    });
    QDialog::showEvent(event);
}
