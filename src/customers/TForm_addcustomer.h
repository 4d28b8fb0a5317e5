#pragma once
// "新增客户": new customers entered one after the other, typed or read from a buyer's details pasted
// into the group "客户信息分析".

#include <QDialog>

class CustomerFormWidget;
class QPlainTextEdit;
class QPushButton;

class TForm_addcustomer : public QDialog {
    Q_OBJECT

public:
    explicit TForm_addcustomer(QWidget* parent = nullptr);

    // Opening: the directory lists, then a new customer. Runs once, when first shown.
    void FormShow();

    void suitempBitBtn1Click(); // 新建[&N] / 保存[&S]
    void SpeedButton2Click();   // 分析>>
    void SpeedButton4Click();   // 清空
    void SpeedButton3Click();   // 粘 贴

    bool adding() const { return m_adding; }
    CustomerFormWidget* form() const { return m_form; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setAdding(bool adding);

    CustomerFormWidget* m_form;
    QPlainTextEdit* m_paste;
    QPushButton* m_save;
    bool m_adding = false;
    bool m_opened = false;
};
