#include "sales/ExchangeUi.h"

#include "common/PlaceholderWidget.h"

using namespace Qt::Literals::StringLiterals;

void OpenExchangeDialog(QWidget* owner, const QString& tradeNo)
{
    // The exchange dialog comes with the direct-sales functions; until then it says so.
    Q_UNUSED(tradeNo);
    ShowPlaceholderDialog(u"TForm_ChangeGoods"_s, u"换货、退换"_s, owner);
}
