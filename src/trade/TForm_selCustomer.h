#pragma once
// The customer picker "选择客户": the registration, direct-sale and mass-mail windows open it modally
// and read the chosen customer from its members afterwards. A non-empty NetName means a customer was
// chosen.

#include <QDialog>

class SqlListModel;

namespace Ui {
class TForm_selCustomer;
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

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void suitempComboBox1Change();
    void Edit1Change();
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);
    void loadByClass();
    void fitColumns();
    void showFirstRow();

    Ui::TForm_selCustomer* ui;
    SqlListModel* m_list;
    bool m_formShown = false;
};
