#include "app/TForm_welcome.h"
#include "ui_TForm_welcome.h"

#include "common/FormUi.h"

#include "admin/ShellService.h"
#include "common/Clock.h"
#include "common/ShellWidget.h"
#include "common/WebAddresses.h"
#include "data/Db.h"

#include <QResizeEvent>

using namespace Qt::Literals::StringLiterals;

TForm_welcome* Form_welcome = nullptr;

TForm_welcome::TForm_welcome(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_welcome)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->Label15, &QLabel::linkActivated, this, [this] {
        m_closed = true;
        ui->Panel1->hide();
    });
    connect(ui->str8, &QLabel::linkActivated, this, [] { OpenMakerPage(MakerSiteAddress()); });
    // The shop's figures are for its operators: they are counted after a login (FormShow), the lines
    // stay blank until then.
    for (QLabel* line : {ui->str1, ui->str2, ui->str3, ui->str4, ui->str5, ui->str6, ui->str7})
        line->clear();
    // An empty panel has nothing to say beside the login dialog: it shows with the figures.
    ui->Panel1->hide();
}

TForm_welcome::~TForm_welcome()
{
    if (Form_welcome == this)
        Form_welcome = nullptr;
    delete ui;
}

void TForm_welcome::FormShow() { showFigures(CountHomeFigures(MainDb(), Today())); }

void TForm_welcome::showFigures(const HomeFigures& n)
{
    ui->str1->setText(u"今天登记交易%1笔，其中直接"_s.arg(n.todayTrades));
    ui->str2->setText(u"销售%1笔；"_s.arg(n.todayDirectSales));
    ui->str3->setText(u"处于“联系客户”的交易%1笔；"_s.arg(n.contact));
    ui->str4->setText(u"处于“收款发货”的交易%1笔；"_s.arg(n.paymentShipping));
    ui->str5->setText(u"处于“等待完成”的交易%1笔；"_s.arg(n.waiting));
    ui->str6->setText(u"您有%1个商品处于库存警戒线下；"_s.arg(n.belowWarning));
    ui->str7->setText(u"当前有%1笔交易等待警告处理；"_s.arg(n.overdue));
    ui->Panel1->setVisible(!m_closed);
}

void TForm_welcome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel keeps to the top right corner.
    ui->Panel1->move(qMax(0, width() - ui->Panel1->width() - 30), 20);
}
