#pragma once
// The directory of units of measure, offered by the goods catalogue.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_UnitList;
}

class TForm_UnitList : public QWidget {
    Q_OBJECT

public:
    explicit TForm_UnitList(QWidget* parent = nullptr);
    ~TForm_UnitList() override;

    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_UnitList* ui;
    DirectoryController* m_controller;
};
