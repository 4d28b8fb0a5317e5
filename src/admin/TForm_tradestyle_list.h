#pragma once
// The directory of trade methods: how a trade came about, as the registration offers them.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_tradestyle_list;
}

class TForm_tradestyle_list : public QWidget {
    Q_OBJECT

public:
    explicit TForm_tradestyle_list(QWidget* parent = nullptr);
    ~TForm_tradestyle_list() override;

    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_tradestyle_list* ui;
    DirectoryController* m_controller;
};
