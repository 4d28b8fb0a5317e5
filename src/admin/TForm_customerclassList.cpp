/*
 * Hands the form's grid, edit field and three buttons to a DirectoryController set up for customer
 * classes, which does the list work.
 */
#include "admin/TForm_customerclassList.h"
#include "ui_TForm_customerclassList.h"

#include "common/FormUi.h"

#include "admin/AdminDirectories.h"
#include "common/DirectoryWidget.h"

TForm_customerclassList::TForm_customerclassList(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_customerclassList)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    // Has to exist before FormShow() runs, as that calls reload() through it.
    m_controller = new DirectoryController(CustomerClassDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1,
                                           ui->BitBtn2, ui->BitBtn3, this);
    FormShow();
}

TForm_customerclassList::~TForm_customerclassList() { delete ui; }

void TForm_customerclassList::FormShow() { m_controller->reload(); }
