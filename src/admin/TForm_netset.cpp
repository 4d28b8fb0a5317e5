/*
 * Lets the user edit the proxy settings the caller holds in the public fields. Each showing copies
 * them into the controls, and the confirm button copies the controls back and accepts the dialog
 * if the port passes.
 */
#include "admin/TForm_netset.h"
#include "ui_TForm_netset.h"

#include "common/FormUi.h"

#include "admin/Feedback.h"
#include "common/Msg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TForm_netset::TForm_netset(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_netset)
{
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit2, [this] { ui->Edit2->setFocus(); });
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->BitBtn1, [this] { ui->BitBtn1->setFocus(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_netset::BitBtn1Click);
}

TForm_netset::~TForm_netset() { delete ui; }

void TForm_netset::showEvent(QShowEvent* event)
{
    ui->Edit1->setText(ProxyServer);
    ui->Edit2->setText(QString::number(ServerPort));
    ui->CheckBox1->setChecked(UseProxy == u"true"_s);
    QDialog::showEvent(event);
}

void TForm_netset::BitBtn1Click()
{
    // These two are stored before the port is checked, so they keep the typed values even if the
    // port is refused and the dialog then cancelled. ServerPort changes only once a port has
    // passed.
    UseProxy = ui->CheckBox1->isChecked() ? u"true"_s : u"false"_s;
    ProxyServer = ui->Edit1->text().trimmed();
    int port = 0;
    switch (feedback::CheckPort(ui->Edit2->text(), ui->CheckBox1->isChecked(), &port)) {
    case feedback::PortCheck::NotInteger:
        Msg::info(u"端口号必须为整数"_s);
        ui->Edit2->setFocus();
        return;
    case feedback::PortCheck::OutOfRange:
        Msg::info(u"端口号必须在1到65535之间"_s);
        ui->Edit2->setFocus();
        return;
    case feedback::PortCheck::Ok:
        break;
    }
    ServerPort = port;
    accept();
}
