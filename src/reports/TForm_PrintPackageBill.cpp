/*
 * Fills a form with the receiver, the sender and the chosen template, then prints a waybill from
 * what the boxes hold. Showing the dialog runs FormShow, which reads the two parties and the
 * template titles; after that the boxes are the one source, and sender() and receiver() read them
 * back at printing. TemplateTitle follows the combo box as it is typed in, while the title kept in
 * the database changes when a choice is made or the box is left. Steps that reach a database run
 * inside guarded().
 */
#include "reports/TForm_PrintPackageBill.h"
#include "ui_TForm_PrintPackageBill.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "data/Db.h"
#include "reports/TForm_PackageBill.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

TForm_PrintPackageBill::TForm_PrintPackageBill(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TForm_PrintPackageBill)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves on through the receiver, then the sender, then the contents and the value, and
    // from there to 确定.
    const QList<QWidget*> order { ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit3, ui->Edit5, ui->Edit6, ui->Edit8,
        ui->Edit7, ui->Edit9, ui->Edit10, ui->BitBtn1 };
    // The loop stops one short of the end, so the cast meets just the ten line edits; the button
    // is last and serves as a target for the focus.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget* next = order[i + 1];
        connect(static_cast<QLineEdit*>(order[i]), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }

    connect(ui->suiComboBox1, &QComboBox::editTextChanged, this, [this] { templateTextChanged(); });
    connect(ui->suiComboBox1, &QComboBox::activated, this, [this] { guarded([this] { templateChosen(); }); });
    // A title typed without picking from the list is stored here, when the box loses focus or
    // Enter is pressed.
    connect(ui->suiComboBox1->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { guarded([this] { templateChosen(); }); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

TForm_PrintPackageBill::~TForm_PrintPackageBill()
{
    delete ui;
}

void TForm_PrintPackageBill::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as after minimising; filling the boxes
    // again then would wipe out what was typed.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        guarded([this] { FormShow(); });
    }
}

void TForm_PrintPackageBill::keyPressEvent(QKeyEvent* event)
{
    // Enter in a field only moves the focus (above); it never prints by itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !ui->BitBtn1->hasFocus())
        return;
    QDialog::keyPressEvent(event);
}

void TForm_PrintPackageBill::FormShow()
{
    const std::optional<waybill::Party> rcv = waybill::ReadReceiver(MainDb(), CustomerNetName, Receiver);
    const waybill::Party r = rcv.value_or(waybill::Party {});
    ui->Edit1->setText(r.name);
    ui->Edit2->setText(r.phone);
    ui->Edit3->setText(r.address);
    ui->Edit4->setText(r.postcode);

    const waybill::SenderData s = waybill::ReadSender(MainDb());
    ui->Edit5->setText(s.sender.name);
    ui->Edit6->setText(s.sender.phone);
    ui->Edit7->setText(s.sender.address);
    ui->Edit8->setText(s.sender.postcode);

    const QStringList titles = waybill::TemplateTitles(TemplatesDb());
    {
        // Filling the combo would send editTextChanged for passing texts; with its signals
        // blocked, TemplateTitle is taken once, by the call after this block.
        const QSignalBlocker block(ui->suiComboBox1);
        if (!titles.isEmpty()) {
            ui->suiComboBox1->clear();
            ui->suiComboBox1->addItems(titles);
        }
        ui->suiComboBox1->setEditText(s.currentTemplate);
    }
    templateTextChanged();
    waybill::SetCurrentTemplate(MainDb(), TemplateTitle);
    ui->Edit9->setFocus();
    // Said last, when the sender and the template are in place, so that the operator can fill the
    // blank receiver boxes by hand.
    if (!rcv)
        Msg::info(u"获取客户信息失败！"_s);
}

void TForm_PrintPackageBill::templateTextChanged()
{
    TemplateTitle = ui->suiComboBox1->currentText().trimmed();
}

void TForm_PrintPackageBill::templateChosen()
{
    templateTextChanged();
    waybill::SetCurrentTemplate(MainDb(), TemplateTitle);
}

waybill::Party TForm_PrintPackageBill::sender() const
{
    return { ui->Edit5->text(), ui->Edit6->text(), ui->Edit7->text(), ui->Edit8->text() };
}

waybill::Party TForm_PrintPackageBill::receiver() const
{
    return { ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text(), ui->Edit4->text() };
}

void TForm_PrintPackageBill::BitBtn1Click()
{
    templateTextChanged();
    // A wrong postcode is said once per side; the waybill is printed all the same, with that side's
    // boxes empty.
    if (!waybill::PostcodeBoxes(ui->Edit4->text()))
        Msg::info(u"邮编无效！"_s);
    if (!waybill::PostcodeBoxes(ui->Edit8->text()))
        Msg::info(u"邮编无效！"_s);
    const QString file = TemplateTitle.isEmpty() ? QString() : waybill::TemplateFileOf(TemplatesDb(), TemplateTitle);
    // The name is checked before a path is made of it, and isFile() turns down a folder of that
    // name.
    if (file.isEmpty() || !waybill::IsSafeName(file) || !QFileInfo(ReportFilePath(file)).isFile()) {
        Msg::info(u"该模板不存在"_s);
        return;
    }
    TForm_PackageBill holder(this);
    holder.Print(1, { file, std::nullopt, std::nullopt,
                        waybill::WaybillMemos(sender(), receiver(), ui->Edit9->text(), ui->Edit10->text()) });
}
