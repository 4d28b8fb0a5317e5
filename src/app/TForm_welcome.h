#pragma once
// The home page: a maximised child of the main window, behind every function window.

#include <QWidget>

namespace Ui {
class TForm_welcome;
}

class TForm_welcome : public QWidget {
    Q_OBJECT

public:
    explicit TForm_welcome(QWidget* parent = nullptr);
    ~TForm_welcome() override;

private:
    Ui::TForm_welcome* ui;
};

extern TForm_welcome* Form_welcome;
