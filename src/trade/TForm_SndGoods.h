#pragma once
// The shipping dialog "已经发货" of the step-3 list: postage, other costs, parcel number, method and
// remarks of one trade. "确定[&O]" asks its question and records the shipping (trade columns, the
// expense row, the stock-out with the gross profit and 已经发货, in one transaction); "发货通知" records
// the shipping columns, logs the notice and opens the mail composer. The opener reads Accepted
// afterwards and reloads its list.

#include "data/Money.h"

#include <QDialog>
#include <optional>

namespace trade {
struct Shipping;
}

namespace Ui {
class TForm_SndGoods;
}

class TForm_SndGoods : public QDialog {
    Q_OBJECT

public:
    explicit TForm_SndGoods(QWidget* parent = nullptr);
    ~TForm_SndGoods() override;

    // Fills the members from the trade as stored; false when there is no such trade.
    bool loadTrade(const QString& tradeNo);

    // The dialog's inputs, shown when it opens; after 确定 or 发货通知 the values as entered.
    QString TradeNo;
    QString CustomerNetName;
    Money PostagePaid;      // 实际邮资
    Money OtherCosts;       // 其他费用
    QString ShipDate;       // yyyy-MM-dd; not shown: the picker starts on today
    QString Remarks;
    QString ShippingMethod;
    QString ParcelNo;       // 邮寄包裹编号
    int Accepted = 0;          // 1 once 确定 recorded the shipping
    bool StockIssued = false;  // that confirmation took the goods out of stock ("货品已经出库！" was shown)
    bool TradeChanged = false; // 确定 or 发货通知 wrote the trade: the opener reloads

    void FormShow();
    void BitBtn1Click();        // 确定[&O]
    void suitempBitBtn2Click(); // 取消[&C]
    void suitempBitBtn3Click(); // 发货通知

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<trade::Shipping> collect();
    void takeMembers(const trade::Shipping& shipping);

    Ui::TForm_SndGoods* ui;
};

// "打印出库单" of the step-3 list: the stock-out bill (billout1) of the trade's goods lines, whether or
// not the stock-out was made.
void PrintStockOutBill(QWidget* owner, const QString& tradeNo);
