#pragma once
// "日常收支报表": the cash-book rows the window lists, one line each with its running number, the row
// count and the print date in the summary. The opener gives the list's statement (same rows, same order).

#include "reports/BandReportUi.h"

class TForm_report_IncomeAndExpenses : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_report_IncomeAndExpenses(QObject* owner = nullptr);
};
