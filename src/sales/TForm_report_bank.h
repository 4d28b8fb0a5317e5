#pragma once
// "银行帐明细表": the bank rows the ledger window lists, one line each with its running number, the
// print date in the header and the row count in the summary. The opener gives the list's statement.

#include "reports/BandReportUi.h"

class TForm_report_bank : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_report_bank(QObject* owner = nullptr);
};
