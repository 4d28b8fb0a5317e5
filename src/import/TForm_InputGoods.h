#pragma once
// "货品数据导入": the goods import (one 商品目录 and one 库存 row per sheet row), mapped box by box.

#include "import/SheetImportUi.h"

namespace Ui {
class TForm_InputGoods;
}

class TForm_InputGoods : public SheetImportDialog {
    Q_OBJECT

public:
    explicit TForm_InputGoods(QWidget* parent = nullptr);
    ~TForm_InputGoods() override;

private:
    Ui::TForm_InputGoods* ui;
};
