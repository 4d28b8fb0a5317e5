/*
 * Edits one trade and saves it as a pair of states, before and after. Showing the dialog runs
 * FormShow, which loads the trade into m_data and fills the widgets from it. The OK button copies
 * m_data, overwrites the copy with what the widgets hold and passes both to SaveTradeEdit, so
 * m_data must stay as loaded until then.
 */
#include "trade/TForm_addinfo.h"
#include "ui_TForm_addinfo.h"

#include "admin/AdminDirectories.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/TradeDialogUi.h"
#include "trade/TradeLifecycle.h"

#include <QShowEvent>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

TForm_addinfo::TForm_addinfo(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_addinfo), m_lines(new trade::GoodsLineEditorWidget(this))
{
    ui->setupUi(this);
    ui->LineEditorHost->addWidget(m_lines);
    m_lines->setRules(trade::GoodsLineEditorWidget::Rules::TradeEditor);
    ui->IssuedNote->hide();
    // The trade's lines carry no serial number here.
    if (auto* grid = m_lines->findChild<QTableView*>(u"DBGrid1"_s))
        SetTradeLineColumns(grid, {80, 270, 76, 30, 49, 36, 36, 49});
    AcceptAmount(ui->DBEdit9);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_addinfo::suitempBitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_addinfo::~TForm_addinfo() { delete ui; }

void TForm_addinfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadWhenShown(this, event, [this] { return FormShow(); });
}

bool TForm_addinfo::FormShow()
{
    Db& db = MainDb();
    const QStringList methods = DirectoryNames(db, TradeMethodDirectory());
    if (!methods.isEmpty()) { // otherwise the built-in methods stay
        ui->suiDBComboBox1->clear();
        ui->suiDBComboBox1->addItems(methods);
    }
    const std::optional<trade::TradeData> loaded = LoadTradeOrSay(db, TradeNo);
    if (!loaded)
        return false;
    // The trade may have moved on between the list being read and the dialog opening. m_data is
    // assigned only after this test, so a refused trade never becomes the basis of a save.
    if (loaded->trade.state != trade::StateContact) {
        Msg::info(trade::StateMoved(TradeNo).message());
        return false;
    }
    m_data = *loaded;
    TitleWithTrade(this, u"补充交易信息"_s, TradeNo);

    // Without a customer row there is nobody to correct; the trade keeps the name it has.
    const customers::CustomerDetails c = m_data.customer ? m_data.customer->details : customers::CustomerDetails();
    for (QLineEdit* e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit4, ui->DBEdit5, ui->DBEdit6, ui->DBEdit7})
        e->setEnabled(m_data.customer.has_value());
    ui->DBEdit1->setText(c.name);
    ui->DBEdit2->setText(c.phone);
    ui->DBEdit4->setText(c.address);
    ui->DBEdit5->setText(c.postCode);
    ui->DBEdit6->setText(c.email);
    ui->DBEdit7->setText(c.qq);

    const trade::TradeRecord& t = m_data.trade;
    ui->suiDBComboBox1->setCurrentText(t.tradeMethod);
    ui->DBMemo1->setPlainText(t.remark);
    ui->DBEdit8->setText(t.request);
    ui->DBEdit9->setText(t.postage.toString());

    m_lines->reset();
    m_lines->setPricing(false, Money::fromUnits(1));
    m_lines->model()->setLines(m_data.lines);
    // Lines whose goods have left the stock are locked, but they are still loaded above: the
    // operator sees them, and the save takes its lines from this editor in either case.
    m_lines->setEnabled(!m_data.issued);
    ui->IssuedNote->setText(u"该交易的商品已经出库，只能修改客户和交易信息。"_s);
    ui->IssuedNote->setVisible(m_data.issued);
    return true;
}

void TForm_addinfo::suitempBitBtn1Click()
{
    guarded([this] {
        // Checked before anything is copied or written: text that is not an amount leaves the
        // dialog open with the cursor in the postage box.
        const auto postage = Money::parse(ui->DBEdit9->text());
        if (!postage) {
            Msg::info(u"应收邮资应该为数字！"_s);
            ui->DBEdit9->setFocus();
            return;
        }
        // Starting from a full copy keeps the loaded value of everything that has no widget here.
        // A trade without a customer row skips the customer part, so no empty customer is made up.
        trade::TradeData after = m_data;
        if (after.customer) {
            customers::CustomerDetails& c = after.customer->details;
            c.name = ui->DBEdit1->text();
            c.phone = ui->DBEdit2->text();
            c.address = ui->DBEdit4->text();
            c.postCode = ui->DBEdit5->text();
            c.email = ui->DBEdit6->text();
            c.qq = ui->DBEdit7->text();
        }
        after.trade.tradeMethod = ui->suiDBComboBox1->currentText();
        after.trade.remark = ui->DBMemo1->toPlainText();
        after.trade.request = ui->DBEdit8->text();
        after.trade.postage = *postage;
        after.lines = m_lines->model()->lines();
        // Closing comes after the save: if the save throws, accept is not reached and the dialog
        // stays open with the typed text.
        trade::SaveTradeEdit(MainDb(), CurrentSession(), m_data, after);
        accept();
    });
}
