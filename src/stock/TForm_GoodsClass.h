#pragma once
// The directory of goods classes, offered by the goods catalogue and the stock windows.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_GoodsClass;
}

class TForm_GoodsClass : public QWidget {
    Q_OBJECT

public:
    explicit TForm_GoodsClass(QWidget* parent = nullptr);
    ~TForm_GoodsClass() override;

    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_GoodsClass* ui;
    DirectoryController* m_controller;
};
