#pragma once
// "记事提示": the text of a note whose reminder has come, shown by the main window's timer.

#include <QDialog>

namespace Ui {
class TForm_ShowNotes;
}

class TForm_ShowNotes : public QDialog {
    Q_OBJECT
    Q_PROPERTY(qint64 NoteId MEMBER NoteId)

public:
    explicit TForm_ShowNotes(QWidget* parent = nullptr);
    ~TForm_ShowNotes() override;

    qint64 NoteId = 0; // 流水号 of the note, set before showing

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_ShowNotes* ui;
};
