/*
 * Hands the grid, the edit box and three buttons to a DirectoryController set up for goods
 * classes, which must exist before FormShow asks it to reload.
 */
#include "stock/TForm_GoodsClass.h"
#include "ui_TForm_GoodsClass.h"

#include "common/DirectoryWidget.h"
#include "stock/GoodsDirectories.h"

TForm_GoodsClass::TForm_GoodsClass(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_GoodsClass)
{
    ui->setupUi(this);
    m_controller = new DirectoryController(GoodsClassDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1, ui->BitBtn2,
                                           ui->BitBtn3, this);
    FormShow();
}

TForm_GoodsClass::~TForm_GoodsClass() { delete ui; }

void TForm_GoodsClass::FormShow() { m_controller->reload(); }
