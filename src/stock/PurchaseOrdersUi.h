#pragma once
// The purchase orders' entry points from the stock windows: saving a stock-in bill's lines as an open
// order ("存为采购单") and the order generation of the current stock view ("采购单"). They come with the
// purchase orders; until then each says that it is not there yet.

class QWidget;

void SaveLinesAsPurchaseOrder(QWidget* owner);
void OpenOrderGeneration(QWidget* owner);
