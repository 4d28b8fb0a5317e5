#pragma once
// The directory of shipping methods "发货方式", offered by the shipping dialog.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_sndgoods_style;
}

class TForm_sndgoods_style : public QWidget {
    Q_OBJECT

public:
    explicit TForm_sndgoods_style(QWidget* parent = nullptr);
    ~TForm_sndgoods_style() override;

    // Reads the table again.
    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_sndgoods_style* ui;
    DirectoryController* m_controller;
};
