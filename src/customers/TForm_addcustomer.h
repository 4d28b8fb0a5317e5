#pragma once
// "新增客户": new customers entered one after the other, typed or read from a buyer's details pasted
// into the group "客户信息分析".

#include "customers/CustomerFormWidget.h"

#include <memory>

namespace Ui {
class TForm_addcustomer;
}

class TForm_addcustomer : public CustomerFormDialog {
    Q_OBJECT

public:
    explicit TForm_addcustomer(QWidget* parent = nullptr);
    ~TForm_addcustomer() override;

    void suitempBitBtn1Click(); // 新建[&N] / 保存[&S]
    void SpeedButton2Click();   // 分析>>
    void SpeedButton4Click();   // 清空
    void SpeedButton3Click();   // 粘 贴

    bool adding() const { return m_adding; }

protected:
    // Opening, after the lists: a new customer.
    void opened() override;

private:
    void setAdding(bool adding);

    std::unique_ptr<Ui::TForm_addcustomer> ui;
    bool m_adding = false;
};
