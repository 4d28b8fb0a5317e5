#pragma once
// The current figures on paper: two framed boxes, "当天情况：" and "当月情况：", with the figures the
// figures dialog shows, and the bold title QRLabel1 under them. No rows: the opener sets the labels
//   yye_d, djjy_d, ml_d, sdhk_d, fh_d, ys_d          (today)
//   yye_m, ml_m, djjy_m, sdhk_m, fh_m, QR_hjyz       (this month)
//   QRLabel1                                         ("当前业务情况" at creation)
// with SetLabel and previews.

#include "reports/BandReportUi.h"

class TForm_sta_report : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_sta_report(QObject* owner = nullptr);
};
