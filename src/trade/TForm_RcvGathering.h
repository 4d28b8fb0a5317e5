#pragma once
// The payment dialog "收到货款" of the step-3 list: the amounts, the payment method and date of one
// trade. "确定[&O]" asks its questions and records the payment (trade columns, 收到货款 and the money rows
// in one transaction); "收款通知" records the payment columns without money rows, logs the notice and
// opens the mail composer. The opener reads Accepted afterwards and reloads its list.

#include "data/Money.h"

#include <QDialog>
#include <optional>

namespace trade {
struct Payment;
}

namespace Ui {
class TForm_RcvGathering;
}

class TForm_RcvGathering : public QDialog {
    Q_OBJECT

public:
    explicit TForm_RcvGathering(QWidget* parent = nullptr);
    ~TForm_RcvGathering() override;

    // Fills the members from the trade as stored; false when there is no such trade.
    bool loadTrade(const QString& tradeNo);

    // The dialog's inputs, shown when it opens; after 确定 or 收款通知 the values as entered.
    QString TradeNo;
    QString CustomerNetName;
    Money GoodsTotal;       // 货款合计
    Money PostageDue;       // 应收邮资
    Money AmountDue;        // 最后成交价 ("合计应收")
    Money AmountReceived;   // 实际收费 ("实收")
    QString PaymentDate;    // yyyy-MM-dd; not shown: the picker starts on today
    QString Remarks;
    QString PaymentMethod;
    int Accepted = 0;          // 1 once 确定 recorded the payment
    bool TradeChanged = false; // 确定 or 收款通知 wrote the trade: the opener reloads

    void FormShow();
    void suiComboBox1Change();
    void suitempBitBtn1Click(); // 确定[&O]
    void suitempBitBtn2Click(); // 取消[&C]
    void suitempBitBtn3Click(); // 收款通知

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<trade::Payment> collect();
    void takeMembers(const trade::Payment& payment);

    Ui::TForm_RcvGathering* ui;
};
