#pragma once
// The main window: the MDI frame every function window opens in.

#include <QMainWindow>

class QMdiArea;

namespace Ui {
class TForm_main;
}

class TForm_main : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm_main(QWidget* parent = nullptr);
    ~TForm_main() override;

    QMdiArea* mdiArea() const;

private:
    Ui::TForm_main* ui;
};

extern TForm_main* Form_main;
