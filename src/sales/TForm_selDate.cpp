/*
 * Asks for one day in a modal dialog and returns it as text. Both the button and Enter in the
 * picker end in BitBtn1Click, the one place that fills DateText, so an empty text tells the caller
 * that nothing was confirmed.
 */
#include "sales/TForm_selDate.h"
#include "ui_TForm_selDate.h"

#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "data/DateText.h"

#include <QKeyEvent>
#include <QPushButton>

TForm_selDate::TForm_selDate(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_selDate)
{
    ui->setupUi(this);
    ui->DateTimePicker1->setDate(Today());
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_selDate::BitBtn1Click);
    // Enter in the picker confirms by itself, not through a default button (the dialogs have none).
    ui->DateTimePicker1->installEventFilter(this);
}

TForm_selDate::~TForm_selDate() { delete ui; }

bool TForm_selDate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->DateTimePicker1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui->BitBtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_selDate::BitBtn1Click()
{
    // The member hides the function of the same name, hence the leading colons. It is set before
    // accept() ends the dialog.
    DateText = ::DateText(ui->DateTimePicker1->date()).trimmed();
    accept();
}

QString PickLedgerDate(QWidget* owner)
{
    TForm_selDate picker(owner);
    // The dialog's result is not needed: DateText stays empty unless confirmed.
    ExecDialog(picker);
    return picker.DateText;
}
