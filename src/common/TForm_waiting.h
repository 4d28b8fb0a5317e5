#pragma once
// The please-wait box: one instance for the whole run, shown by callers around blocking work.

#include <QDialog>

namespace Ui {
class TForm_waiting;
}

class TForm_waiting : public QDialog {
    Q_OBJECT

public:
    explicit TForm_waiting(QWidget* parent = nullptr);
    ~TForm_waiting() override;

private:
    Ui::TForm_waiting* ui;
};

extern TForm_waiting* Form_waiting;
