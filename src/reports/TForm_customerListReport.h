#pragma once
// " 客户资料列表": the customers the customer list shows, one line each.
//
//   TForm_customerListReport r(this);
//   r.Open(MainDb(), sql, values);        // the customer list's query over 客户
//   r.Preview();

#include "reports/BandReportUi.h"

class TForm_customerListReport : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_customerListReport(QObject* owner = nullptr);
};
