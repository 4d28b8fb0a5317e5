#pragma once
// "提醒设置": the reminder of one note, a date and a time of day no earlier than now.

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

class TForm_NotesSeting : public QDialog {
    Q_OBJECT

public:
    explicit TForm_NotesSeting(QWidget* parent = nullptr);

    qint64 NoteId = 0; // 流水号 of the note, set before showing

    // "确定[&O]": checks the moment and writes it, or says why not and stays open.
    void suiButton1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label1;
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
    QPushButton* suiButton1;
    QPushButton* suiButton2;
};
