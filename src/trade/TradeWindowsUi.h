#pragma once
// The two trade windows the step lists open for their current trade: the detail view and the editor
// of a trade still in the contact step. Both are modal; the caller reloads its list afterwards. Each
// returns false when the window closed at once without its trade (moved on or gone, said so).

#include <QString>

class QWidget;

// The trade detail view "交易明细" (TForm_tradedetail).
bool OpenTradeDetail(QWidget* owner, const QString& tradeNo);
// The trade editor "补充交易信息" (TForm_addinfo).
bool OpenTradeEditor(QWidget* owner, const QString& tradeNo);
