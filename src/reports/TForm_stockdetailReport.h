#pragma once
// "库存商品明细": one block per stock row with every field of the item.
//
//   TForm_stockdetailReport r(this);
//   r.Open(MainDb(), sql, values);     // the stock view's query over 库存, or
//   r.OpenItem(MainDb(), serial);      // one item by 流水号
//   r.Preview();

#include "reports/BandReportUi.h"

class TForm_stockdetailReport : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_stockdetailReport(QObject* owner = nullptr);

    // The stock item whose 流水号 is `serial`.
    void OpenItem(Db& db, qint64 serial);
};
