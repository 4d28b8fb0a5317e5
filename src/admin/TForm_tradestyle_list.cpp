/*
 * Connects the form's grid, edit and buttons to a DirectoryController for the trade methods, which
 * does the work.
 */
#include "admin/TForm_tradestyle_list.h"
#include "ui_TForm_tradestyle_list.h"

#include "common/FormUi.h"

#include "admin/AdminDirectories.h"
#include "common/DirectoryWidget.h"

TForm_tradestyle_list::TForm_tradestyle_list(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_tradestyle_list)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    m_controller = new DirectoryController(TradeMethodDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1,
                                           ui->BitBtn2, ui->BitBtn3, this);
    // Comes after the controller is created, because FormShow calls it without a null check.
    FormShow();
}

TForm_tradestyle_list::~TForm_tradestyle_list() { delete ui; }

void TForm_tradestyle_list::FormShow() { m_controller->reload(); }
