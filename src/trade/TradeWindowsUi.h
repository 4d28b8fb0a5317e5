#pragma once
// The two trade windows the step lists open for their current trade: the detail view and the editor
// of a trade still in the contact step. Both are modal; the caller reloads its list afterwards.

#include <QString>

class QWidget;

// The trade detail view "交易明细" (TForm_tradedetail).
void OpenTradeDetail(QWidget* owner, const QString& tradeNo);
// The trade editor "补充交易信息" (TForm_addinfo).
void OpenTradeEditor(QWidget* owner, const QString& tradeNo);
