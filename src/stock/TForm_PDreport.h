#pragma once
// "库存盘点表": the count sheet of the stocktaking window's rows, one line each with an empty space
// for the count written by hand.
//
//   TForm_PDreport r(this);
//   r.Open(MainDb(), CountSheetSql(filter), filter.params);
//   r.SetLabel(u"QRLabel_Date"_s, u"打印日期："_s + DateText(today));
//   r.Preview();

#include "reports/BandReportUi.h"

class TForm_PDreport : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_PDreport(QObject* owner = nullptr);
};
