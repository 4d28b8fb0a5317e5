#include "stock/PurchaseOrdersUi.h"

#include "common/PlaceholderWidget.h"

using namespace Qt::Literals::StringLiterals;

void SaveLinesAsPurchaseOrder(QWidget* owner) { ShowPlaceholderDialog(u"TForm_order"_s, u"存为采购单"_s, owner); }

void OpenOrderGeneration(QWidget* owner) { ShowPlaceholderDialog(u"TForm_CreateOrder"_s, u"生成采购单"_s, owner); }
