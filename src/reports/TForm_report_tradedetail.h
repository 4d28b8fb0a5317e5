#pragma once
// "交易明细": one trade with its money, dates, shipping and payment data, its customer and its goods
// lines.
//
//   TForm_report_tradedetail r(this);
//   r.OpenTrade(MainDb(), tradeNo);
//   if (r.RowCount() > 0) r.Preview();

#include "reports/BandReportUi.h"

class TForm_report_tradedetail : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_report_tradedetail(QObject* owner = nullptr);

    // The trade of that number with its customer and goods lines; no row when there is none.
    void OpenTrade(Db& db, const QString& tradeNo);

protected:
    void RowsOpened(Db& db) override;
};
