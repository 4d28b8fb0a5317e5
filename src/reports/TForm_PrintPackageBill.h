#pragma once
// "打印发件单": a trade's waybill printed onto a courier's pre-printed form. The sender comes from the
// shop's settings, the receiver from the trade's customer, the template from the waybill library;
// every field can be changed before printing and nothing typed is written back.

#include "reports/Waybill.h"

#include <QDialog>

namespace Ui {
class TForm_PrintPackageBill;
}

class TForm_PrintPackageBill : public QDialog {
    Q_OBJECT

public:
    explicit TForm_PrintPackageBill(QWidget* parent = nullptr);
    ~TForm_PrintPackageBill() override;

    QString CustomerNetName; // input: 网名 of the receiving customer (交易.客户编码)
    QString Receiver; // input: the trade's 收货人; names the receiver when filled
    QString TemplateTitle; // the chosen template's title, without blanks at either end

    // Fills the fields from the customer and the settings row and offers the templates.
    void FormShow();
    void BitBtn1Click(); // 确定[&O]

    waybill::Party sender() const;
    waybill::Party receiver() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void templateTextChanged();
    // The template chosen from the list or typed and left is remembered for the next waybill.
    void templateChosen();

    Ui::TForm_PrintPackageBill* ui;
};
