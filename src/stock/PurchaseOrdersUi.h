#pragma once
// The purchase orders' entry points from the stock windows: saving a stock-in bill's lines as an open
// order ("存为采购单") and the order generation of the current stock view ("采购单").

class QWidget;

// `owner` is the stock-in bill window (a StockBillWidget): its lines, operator, date and supplier
// become one open order; the window is cleared and shows the next stock-in number afterwards.
void SaveLinesAsPurchaseOrder(QWidget* owner);
// Shows the order generation dialog modally.
void OpenOrderGeneration(QWidget* owner);
