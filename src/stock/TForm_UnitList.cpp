/*
 * Shows the directory of units by handing the grid, edit field and buttons to a
 * DirectoryController, which the window owns as its parent and reloads once at construction.
 */
#include "stock/TForm_UnitList.h"
#include "ui_TForm_UnitList.h"

#include "common/DirectoryWidget.h"
#include "stock/GoodsDirectories.h"

TForm_UnitList::TForm_UnitList(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_UnitList)
{
    ui->setupUi(this);
    m_controller = new DirectoryController(UnitDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1, ui->BitBtn2,
                                           ui->BitBtn3, this);
    FormShow();
}

TForm_UnitList::~TForm_UnitList() { delete ui; }

void TForm_UnitList::FormShow() { m_controller->reload(); }
