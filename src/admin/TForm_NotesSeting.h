#pragma once
// "提醒设置": the reminder of one note, a date and a time of day no earlier than now.

#include <QDialog>

namespace Ui {
class TForm_NotesSeting;
}

class TForm_NotesSeting : public QDialog {
    Q_OBJECT

public:
    explicit TForm_NotesSeting(QWidget* parent = nullptr);
    ~TForm_NotesSeting() override;

    qint64 NoteId = 0; // 流水号 of the note, set before showing

    // "确定[&O]": checks the moment and writes it, or says why not and stays open.
    void suiButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TForm_NotesSeting* ui;
};
