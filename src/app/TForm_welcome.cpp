#include "app/TForm_welcome.h"
#include "ui_TForm_welcome.h"

#include "data/Db.h"

TForm_welcome* Form_welcome = nullptr;

TForm_welcome::TForm_welcome(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_welcome)
{
    ui->setupUi(this);
    // The home page is the first window to read the main data file: a missing or foreign file
    // fails here, before anybody logs in.
    MainDb();
}

TForm_welcome::~TForm_welcome()
{
    if (Form_welcome == this)
        Form_welcome = nullptr;
    delete ui;
}
