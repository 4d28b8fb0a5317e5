#pragma once
// "当前库存列表": the stock rows the current stock view lists, one line each, with the stock value and
// the date in the summary.
//
//   TForm_stock_report r(this);
//   r.Open(MainDb(), sql, values);                       // the stock view's query over 库存
//   r.SetLabel(u"QRLabel8"_s, TForm_stock_report::DateLine(Today()));
//   r.SetLabel(u"QRLabel9"_s, u"库存总价值:"_s + totalText);
//   r.Preview();

#include "reports/BandReportUi.h"

#include <QDate>

class TForm_stock_report : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_stock_report(QObject* owner = nullptr);

    // "当前日期：2005年1月5日": the numbers without leading zeros.
    static QString DateLine(const QDate& date);
};
