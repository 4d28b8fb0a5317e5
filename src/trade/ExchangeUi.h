#pragma once
// The exchange and return of a trade's goods ("换货、退换", TForm_ChangeGoods): the one way the trade
// windows reach it.

#include <QString>

class QWidget;

// Shows the exchange dialog for the trade modally, owned by `owner`; the caller reloads afterwards.
void OpenExchangeDialog(QWidget* owner, const QString& tradeNo);
