#pragma once
// "客户资料明细": one block per customer with the fields of the customer record.
//
//   TForm_customerReport r(this);
//   r.Open(MainDb(), sql, values);        // the customer list's query over 客户, or
//   r.OpenCustomer(MainDb(), serial);     // one customer by 流水号
//   r.Preview();

#include "reports/BandReportUi.h"

class TForm_customerReport : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_customerReport(QObject* owner = nullptr);

    // The customer whose 流水号 is `serial`.
    void OpenCustomer(Db& db, qint64 serial);
};
