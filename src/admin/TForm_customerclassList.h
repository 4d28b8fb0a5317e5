#pragma once
// The directory of customer classes, from which the customer records pick theirs.

#include <QWidget>

class DirectoryController;

namespace Ui {
class TForm_customerclassList;
}

class TForm_customerclassList : public QWidget {
    Q_OBJECT

public:
    explicit TForm_customerclassList(QWidget* parent = nullptr);
    ~TForm_customerclassList() override;

    void FormShow();
    DirectoryController* controller() const { return m_controller; }

private:
    Ui::TForm_customerclassList* ui;
    DirectoryController* m_controller;
};
