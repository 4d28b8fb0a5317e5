#pragma once
// "交易情况列表": one framed block per trade with its goods lines, the sums of the goods amounts and of
// the amounts due, and the page number on every page.
//
//   TForm_tradeList r(this);
//   r.Open(MainDb(), sql, values);        // a selection from 交易 (the trade search's query, or the
//   r.Preview();                          // print-scope dialog's); the goods lines are read with it

#include "reports/BandReportUi.h"

class TForm_tradeList : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_tradeList(QObject* owner = nullptr);

protected:
    void RowsOpened(Db& db) override;
};
