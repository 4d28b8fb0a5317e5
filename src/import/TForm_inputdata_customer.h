#pragma once
// "客户数据导入": the customer import (one 客户 row per sheet row), mapped box by box.

#include "import/SheetImportUi.h"

namespace Ui {
class TForm_inputdata_customer;
}

class TForm_inputdata_customer : public SheetImportDialog {
    Q_OBJECT

public:
    explicit TForm_inputdata_customer(QWidget* parent = nullptr);
    ~TForm_inputdata_customer() override;

private:
    Ui::TForm_inputdata_customer* ui;
};
