#pragma once
// "关于": the program's name and version, the data engine, and the maker's mail and web addresses as
// the shop configured them (config.ini [Web] Mail and Site).

#include <QDialog>

namespace Ui {
class TForm_About;
}
class QLabel;

class TForm_About : public QDialog {
    Q_OBJECT

public:
    explicit TForm_About(QWidget* parent = nullptr);
    ~TForm_About() override;

    void FormShow();

private:
    // Shows the text as a link holding the address; without an address the label says so and holds none.
    // A link label: the address to open, or, when config.ini [Web] `key` is empty, where to set it.
    static void setLink(QLabel* label, const QString& text, const QString& address, const QString& key);

    Ui::TForm_About* ui;
};
