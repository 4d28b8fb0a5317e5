#pragma once
// The goods picker "选择商品": the windows that enter goods lines open it modally and read the chosen
// item from its members afterwards. A non-empty GoodsCode means an item was chosen.

#include "data/Money.h"

#include <QDialog>

namespace Ui {
class TForm_selgoods;
}

namespace trade {
class PickerListWidget;
}

class TForm_selgoods : public QDialog {
    Q_OBJECT

public:
    explicit TForm_selgoods(QWidget* parent = nullptr);
    ~TForm_selgoods() override;

    // The chosen item of 商品目录; all empty (WarnStock and the prices 0) until a row is chosen.
    QString GoodsCode;
    QString GoodsName;
    QString Spec;
    QString GoodsClass;
    QString MeasureUnit;
    Money RetailPrice;
    Money WholesalePrice;
    Money MemberPrice;
    Money PurchasePrice;
    int WarnStock = 0;

    // Fills the class box and loads the list; runs once, when the dialog is first shown.
    void FormShow();

private:
    void DBGrid1DblClick();
    void showStock();

    Ui::TForm_selgoods* ui;
    trade::PickerListWidget* m_picker;
};
