/*
 * Sets up the customer form of the sheet import dialog; the base class gets the import kind.
 */
#include "import/TForm_inputdata_customer.h"
#include "ui_TForm_inputdata_customer.h"

TForm_inputdata_customer::TForm_inputdata_customer(QWidget* parent) : SheetImportDialog(import::ImportKind::Customers, parent), ui(new Ui::TForm_inputdata_customer)
{
    ui->setupUi(this);
    bindControls();
}

TForm_inputdata_customer::~TForm_inputdata_customer() { delete ui; }
