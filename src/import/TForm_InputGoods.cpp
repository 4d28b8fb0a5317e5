/*
 * Sets up the goods import dialog; bindControls() runs after setupUi(), once the widgets exist.
 */
#include "import/TForm_InputGoods.h"
#include "ui_TForm_InputGoods.h"

TForm_InputGoods::TForm_InputGoods(QWidget* parent) : SheetImportDialog(import::ImportKind::Goods, parent), ui(new Ui::TForm_InputGoods)
{
    ui->setupUi(this);
    bindControls();
}

TForm_InputGoods::~TForm_InputGoods() { delete ui; }
