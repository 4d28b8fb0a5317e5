/*
 * Hands the grid, the edit field and three buttons to a DirectoryController for the shop
 * directory, which does the work; the controller must exist before FormShow, which reloads through
 * it.
 */
#include "admin/TForm_ShopList.h"
#include "ui_TForm_ShopList.h"

#include "common/FormUi.h"

#include "admin/AdminDirectories.h"
#include "common/DirectoryWidget.h"

TForm_ShopList::TForm_ShopList(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_ShopList)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    m_controller = new DirectoryController(ShopDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1, ui->BitBtn2,
                                           ui->BitBtn3, this);
    FormShow();
}

TForm_ShopList::~TForm_ShopList() { delete ui; }

void TForm_ShopList::FormShow() { m_controller->reload(); }
