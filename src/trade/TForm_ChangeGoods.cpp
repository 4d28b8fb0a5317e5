/*
 * Lets the operator rework the goods lines of one trade and saves the result as a single exchange.
 * Showing the dialog loads the lines stored under TradeNo into the embedded editor; confirming
 * reads the editor's model and the two amounts into one sales::Exchange. TradeNo keys both the
 * load and the save, so it must be set before the dialog is shown.
 */
#include "trade/TForm_ChangeGoods.h"
#include "ui_TForm_ChangeGoods.h"

#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "data/Db.h"
#include "trade/Exchange.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/PaymentShipping.h"
#include "trade/TradeDialogUi.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

TForm_ChangeGoods::TForm_ChangeGoods(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_ChangeGoods), m_lines(new trade::GoodsLineEditorWidget(this))
{
    ui->setupUi(this);
    ui->LineEditorHost->addWidget(m_lines);
    m_lines->setRules(trade::GoodsLineEditorWidget::Rules::Exchange);
    if (auto* grid = m_lines->findChild<QTableView*>(u"DBGrid1"_s))
        SetTradeLineColumns(grid, {80, 270, 76, 40, 60, 49, 36, 60});
    AcceptAmount(ui->Edit21);
    AcceptAmount(ui->Edit22);
    ui->Edit21->installEventFilter(this);
    ui->Edit22->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_ChangeGoods::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_ChangeGoods::~TForm_ChangeGoods() { delete ui; }

void TForm_ChangeGoods::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadWhenShown(this, event, [this] { return FormShow(); });
}

bool TForm_ChangeGoods::FormShow()
{
    TitleWithTrade(this, u"换货、退换"_s, TradeNo);
    return guarded([this] { m_lines->model()->setLines(sales::ExchangeLinesOf(MainDb(), TradeNo)); });
}

bool TForm_ChangeGoods::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next amount and then to "确定", without pressing it.
            (watched == ui->Edit21 ? static_cast<QWidget*>(ui->Edit22) : ui->BitBtn1)->setFocus();
            // Consumes the key. Passed on, Enter would reach QDialog, which presses its default
            // button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_ChangeGoods::BitBtn1Click()
{
    // A line still open in the editor is not yet among the model's lines, so saving now would
    // leave it out; a "no" returns to the editor.
    if (m_lines->mode() != trade::GoodsLineEditorWidget::Mode::ReadOnly
        && !Msg::askYesNo(u"正在编辑的商品还没有保存，放弃它并保存换货吗？"_s))
        return;
    // A blank amount counts as zero: "  " becomes "0" here and then passes ParseAmount instead of
    // raising the message below.
    for (QLineEdit* e : {ui->Edit21, ui->Edit22})
        if (e->text().trimmed().isEmpty())
            e->setText(u"0"_s);
    const std::optional<Money> payment = trade::ParseAmount(ui->Edit21->text());
    if (!payment) {
        Msg::info(u"客户补款应该为数字！"_s);
        ui->Edit21->setFocus();
        return;
    }
    const std::optional<Money> costs = trade::ParseAmount(ui->Edit22->text());
    if (!costs) {
        Msg::info(u"费用应该为数字！"_s);
        ui->Edit22->setFocus();
        return;
    }
    sales::Exchange exchange;
    exchange.tradeNo = TradeNo;
    exchange.lines = m_lines->model()->lines();
    exchange.extraPayment = *payment;
    exchange.extraCosts = *costs;
    // The dialog closes only when the save went through; after a failure it stays open with the
    // operator's input.
    if (guarded([&] { sales::SaveExchange(MainDb(), CurrentSession(), exchange); }))
        accept();
}
