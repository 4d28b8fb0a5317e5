#pragma once
// The news window.

#include <QWidget>

namespace Ui {
class TForm_AD;
}

class TForm_AD : public QWidget {
    Q_OBJECT

public:
    explicit TForm_AD(QWidget* parent = nullptr);
    ~TForm_AD() override;

private:
    Ui::TForm_AD* ui;
};

extern TForm_AD* Form_AD;
