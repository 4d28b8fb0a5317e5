#pragma once
// The address labels: one postal label per customer row, six to an A4 page, each with the customer's
// postcode, address, name and telephone, the shop's sender address and postcode, and a dotted
// cutting line.
//
//   TForm_Mailtag tag(this);
//   tag.Open(MainDb(), sql, values);                      // a query over 客户
//   tag.SetLabel(u"QRLabel4"_s, sender.address + u"  "_s + sender.name);
//   tag.SetLabel(u"QRLabel5"_s, sender.postcode);
//   tag.Preview();

#include "reports/BandReportUi.h"

class TForm_Mailtag : public BandReportForm {
    Q_OBJECT

public:
    explicit TForm_Mailtag(QObject* owner = nullptr);
};
