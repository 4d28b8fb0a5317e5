#include "admin/TForm_AD.h"
#include "ui_TForm_AD.h"

TForm_AD* Form_AD = nullptr;

TForm_AD::TForm_AD(QWidget* parent) : QWidget(parent, Qt::Window), ui(new Ui::TForm_AD)
{
    ui->setupUi(this);
}

TForm_AD::~TForm_AD()
{
    if (Form_AD == this)
        Form_AD = nullptr;
    delete ui;
}
