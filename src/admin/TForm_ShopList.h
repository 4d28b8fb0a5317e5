#pragma once
// The directory of the online shops a trade is registered under.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_ShopList;
}

class TForm_ShopList : public QWidget {
    Q_OBJECT

public:
    explicit TForm_ShopList(QWidget* parent = nullptr);
    ~TForm_ShopList() override;

    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_ShopList* ui;
    DirectoryController* m_controller;
};
