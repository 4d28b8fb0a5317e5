#pragma once
// The customer picker "选择客户": the registration, direct-sale and mass-mail windows open it modally
// and read the chosen customer from its members afterwards. A non-empty NetName means a customer was
// chosen.

#include <QDialog>

namespace Ui {
class TForm_selCustomer;
}

namespace trade {
class PickerListWidget;
}

class TForm_selCustomer : public QDialog {
    Q_OBJECT

public:
    explicit TForm_selCustomer(QWidget* parent = nullptr);
    ~TForm_selCustomer() override;

    // The chosen row of 客户, its texts as stored; all empty until a row is chosen.
    QString NetName;
    QString RealName;
    QString City;
    QString Address;
    QString PostCode;
    QString Phone;
    QString Email;
    QString CreditLevel;
    QString QQNumber;
    QString ContactTime;
    QString CustomerClass;
    QString MemberLevel;

    // Fills the class box and loads the list; runs once, when the dialog is first shown.
    void FormShow();

private:
    void DBGrid1DblClick();

    Ui::TForm_selCustomer* ui;
    trade::PickerListWidget* m_picker;
};
