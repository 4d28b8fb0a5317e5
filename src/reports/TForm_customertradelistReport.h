#pragma once
// "客户交易列表": the trades of one customer, one line each, with the sums of the amounts and gross
// profits.
//
//   TForm_customertradelistReport r(this);
//   r.OpenCustomer(MainDb(), netName);    // rows and the labels QRLabel2, QRLabel3, QRLabel4
//   if (r.RowCount() > 0) r.Preview();

#include "reports/BandReportUi.h"

class TForm_customertradelistReport : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_customertradelistReport(QObject* owner = nullptr);

    // The trades whose 客户编码 is the net name; the labels get the name and net name of the first
    // trade and today's date.
    void OpenCustomer(Db& db, const QString& customerNetName);
};
