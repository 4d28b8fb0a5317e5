#pragma once
// The exchange and return of a trade's goods ("换货、退换", TForm_ChangeGoods): the one way the trade
// windows reach it.

#include <QString>

class QWidget;

// Shows the exchange dialog for the trade modally, owned by `owner`; the caller reloads afterwards.
// False when the dialog closed at once without the trade's lines (said so).
bool OpenExchangeDialog(QWidget* owner, const QString& tradeNo);
