/*
 * Shows the shipping-method directory in a widget whose grid, edit field and three buttons are
 * handed to one DirectoryController, which must exist before FormShow asks it to reload.
 */
#include "trade/TForm_sndgoods_style.h"
#include "ui_TForm_sndgoods_style.h"

#include "common/DirectoryWidget.h"
#include "trade/PaymentMethods.h"

TForm_sndgoods_style::TForm_sndgoods_style(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_sndgoods_style)
{
    ui->setupUi(this);
    m_controller = new DirectoryController(trade::ShippingMethodDirectory(), ui->DBGrid1, ui->suiDBEdit1, ui->BitBtn1,
                                           ui->BitBtn2, ui->BitBtn3, this);
    FormShow();
}

TForm_sndgoods_style::~TForm_sndgoods_style() { delete ui; }

void TForm_sndgoods_style::FormShow() { m_controller->reload(); }
