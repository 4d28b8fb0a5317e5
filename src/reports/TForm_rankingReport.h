#pragma once
// The printout of a monthly ranking: the list as its window shows it (rank first, the same columns and
// figures), under the title of its run.
//
//   TForm_rankingReport r(list, u"3月份商品销售排行"_s, this);
//   r.Preview();

#include "reports/BandReportUi.h"
#include "reports/StatRankings.h"

class TForm_rankingReport : public BandReportForm {
    Q_OBJECT

public:
    TForm_rankingReport(const stats::RankingList& list, const QString& title, QObject* owner = nullptr);
};
