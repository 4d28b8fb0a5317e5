#include "app/TForm_main.h"
#include "ui_TForm_main.h"

TForm_main* Form_main = nullptr;

TForm_main::TForm_main(QWidget* parent) : QMainWindow(parent), ui(new Ui::TForm_main)
{
    ui->setupUi(this);
}

TForm_main::~TForm_main()
{
    if (Form_main == this)
        Form_main = nullptr;
    delete ui;
}

QMdiArea* TForm_main::mdiArea() const { return ui->MDIClient; }
