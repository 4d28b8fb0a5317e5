#include "admin/TForm_ShowNotes.h"

#include "admin/Notes.h"
#include "common/Guard.h"
#include "data/Db.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_ShowNotes::TForm_ShowNotes(QWidget* parent) : QDialog(parent), Memo1(new QPlainTextEdit(this))
{
    setObjectName(u"TForm_ShowNotes"_s);
    setWindowTitle(u"记事提示"_s);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setAccessibleName(u"记事内容"_s);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    Memo1->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(360, 220);
}

void TForm_ShowNotes::showEvent(QShowEvent* event)
{
    // The note's text only: what is typed here is not kept.
    guarded([this] {
        if (const auto note = notes::NoteById(MainDb(), NoteId))
            Memo1->setPlainText(note->content);
    });
    QDialog::showEvent(event);
}
