/*
 * Runs the order-registration window. The buyer's fields are typed, looked up by net name, taken
 * from the picker or filled from analysed text; suitempBitBtn1Click then gathers them with the
 * goods lines into one RegistrationInput and registers it. FormShow builds the starting state on
 * showing, after a discard and after a registration, but leaves the buyer's text fields to
 * clearFields. The level in ComboBox4 sets the pricing that ApplyMemberLevel hands to m_lines.
 * eventFilter passes Enter to enterPressed, which fixes the typing order.
 */
#include "trade/TForm_reg.h"
#include "ui_TForm_reg.h"

#include "admin/AdminDirectories.h"
#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "common/FormUi.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "customers/CustomerRecords.h"
#include "customers/MemberLevels.h"
#include "customers/TForm_selCustomer.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/GoodsCatalogue.h"
#include "trade/GoodsLineEditorWidget.h"
#include "trade/OrderTextAnalysis.h"
#include "trade/Registration.h"
#include "trade/TradeDialogUi.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

// The constructor does not set this pointer; the destructor clears it when it points at the window
// being destroyed.
TForm_reg* Form_reg = nullptr;

namespace {
// Used until the trade-method directory has rows.
const QStringList BuiltInTradeMethods{u"款到发货"_s, u"先货后款"_s, u"支付宝交易"_s, u"安付通交易"_s, u"其它"_s};
} // namespace

// Borderless, as the window always was: it is closed from the keyboard (Esc, Ctrl+W) and places itself
// in the middle of the screen.
TForm_reg::TForm_reg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ui(new Ui::TForm_reg)
{
    ui->setupUi(this);
    AddCloseKeys(this);
    AcceptAmount(ui->Edit18);
    m_lines = new trade::GoodsLineEditorWidget(this);
    ui->LineEditorHost->addWidget(m_lines);
    ui->ComboBox3->addItems(BuiltInTradeMethods);
    ui->ComboBox3->setCurrentIndex(0);
    ui->Edit18->setText(u"0"_s);
    ui->RichEdit1->setPlainText(trade::OrderTextHint());

    // textChanged also fires on setText, so filling Edit6 from the picker or the analysis reprices
    // the lines as typing does.
    connect(ui->Edit6, &QLineEdit::textChanged, this, [this] { guarded([this] { ApplyMemberLevel(); }); });
    connect(ui->ComboBox4, &QComboBox::currentTextChanged, this, [this] { guarded([this] { ApplyMemberLevel(); }); });
    connect(ui->Button2, &QToolButton::clicked, this, &TForm_reg::Button2Click);
    connect(ui->suiButton1, &QToolButton::clicked, this, &TForm_reg::openLink);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_reg::suitempBitBtn1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &TForm_reg::suiButton2Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TForm_reg::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, [this] {
        ui->RichEdit1->clear();
        // Set before the text goes in; otherwise the next focus would take the pasted text for the
        // hint and wipe it.
        m_hintCleared = true;
        ui->RichEdit1->setPlainText(QGuiApplication::clipboard()->text());
    });
    connect(ui->SpeedButton4, &QToolButton::clicked, this, [this] {
        ui->RichEdit1->clear();
        m_hintCleared = true;
    });
    // RichEdit1 is watched only for its first focus; the others are here for the Enter order, and
    // Edit6 also for Ctrl+C.
    for (QWidget* w : QList<QWidget*>{ui->Edit6, ui->Edit7, ui->ComboBox2, ui->Edit9, ui->Edit10, ui->Edit11,
                                      ui->Edit14, ui->Edit15, ui->ComboBox4, ui->Edit18, ui->ComboBox3, ui->ComboBox1,
                                      ui->Edit13, ui->RichEdit1})
        w->installEventFilter(this);
    // Created once at start, not through the main window's function table: the Enter rule is set here.
    EnterPressesOnlyTheFocusedButton(this);
}

TForm_reg::~TForm_reg()
{
    if (Form_reg == this)
        Form_reg = nullptr;
    delete ui;
}

void TForm_reg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must not reset a half-typed order.
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        guarded([this] { FormShow(); });
    }
}

void TForm_reg::closeEvent(QCloseEvent* event)
{
    // The window lives for the whole run; closing it (after the question) only hides it.
    event->ignore();
    // Hiding keeps the buyer's text and the postage: the next show runs FormShow, which does not
    // clear them.
    if (Msg::askOkCancel(u"确定退出吗？"_s))
        hide();
}

// Replaces the items of a box. With setFirst the first name is selected, otherwise the earlier
// text is put back: for the names A and B with B showing, true gives A and false gives B.
void TForm_reg::fillList(QComboBox* box, const QStringList& names, bool setFirst)
{
    if (names.isEmpty())
        return; // the list keeps its items
    // Must be read before clear(), which drops the current text.
    const QString text = box->currentText();
    box->clear();
    box->addItems(names);
    box->setCurrentText(setFirst ? names.first() : text);
}

void TForm_reg::FormShow()
{
    // The hint is put back below, so the next focus on RichEdit1 may clear it again.
    m_hintCleared = false;
    m_lines->reset();
    Db& db = MainDb();
    fillList(ui->ComboBox1, DirectoryNames(db, ShopDirectory()), true);
    fillList(ui->ComboBox2, DirectoryNames(db, CustomerClassDirectory()), true);
    fillList(ui->ComboBox3, DirectoryNames(db, TradeMethodDirectory()), true);
    // The level is kept rather than reset to the first name, because it belongs to the buyer's
    // fields, which can outlive a hide and show.
    fillList(ui->ComboBox4, customers::MemberLevelNames(db), false);
    ui->Edit21->setText(trade::NewTradeNumber(db));
    ui->RichEdit1->setPlainText(trade::OrderTextHint());
    ui->suiEdit1->setDate(Today());
    // Non-member pricing with discount 1 comes first, so the lines already have a defined price
    // basis if the level lookup below throws.
    m_lines->setPricing(false, Money::fromUnits(1));
    ApplyMemberLevel();
}

// Reads only the level text, not the net name, so it must run after ComboBox4 has its final value.
void TForm_reg::ApplyMemberLevel()
{
    const customers::MemberPricing pricing = customers::PricingForLevel(MainDb(), ui->ComboBox4->currentText());
    ui->Label13->setText(pricing.priceText());
    m_lines->setPricing(pricing.basis == customers::PriceBasis::Member, pricing.discount);
}

// An unknown net name leaves the other fields as typed, for a new customer. Either way the focus
// goes on to Edit7.
void TForm_reg::lookUpNetName()
{
    if (const auto c = customers::FindCustomer(MainDb(), ui->Edit6->text().trimmed())) {
        const customers::CustomerDetails& d = c->details;
        ui->Edit7->setText(d.name);
        ui->Edit9->setText(d.email);
        ui->Edit10->setText(d.city);
        ui->Edit11->setText(d.phone);
        ui->Edit14->setText(d.address);
        ui->Edit15->setText(d.postCode);
        ui->ComboBox2->setCurrentText(d.customerClass);
        ui->ComboBox4->setCurrentText(d.memberLevel);
        // setCurrentText emits no signal when the level stays the same, so the pricing is applied
        // explicitly.
        ApplyMemberLevel();
    }
    ui->Edit7->setFocus();
}

void TForm_reg::Button2Click()
{
    guarded([this] {
        TForm_selCustomer picker(this);
        ExecDialog(picker);
        // Closing the picker without choosing a row leaves NetName empty, and the form stays
        // untouched.
        if (picker.NetName.isEmpty())
            return;
        ui->Edit6->setText(picker.NetName);
        ui->Edit7->setText(picker.RealName);
        ui->Edit9->setText(picker.Email);
        ui->Edit10->setText(picker.City);
        ui->Edit11->setText(picker.Phone);
        ui->Edit14->setText(picker.Address);
        ui->Edit15->setText(picker.PostCode);
        ui->ComboBox2->setCurrentText(picker.CustomerClass);
        ui->ComboBox4->setCurrentText(picker.MemberLevel);
        ApplyMemberLevel();
        // The buyer is complete at this point, so the focus skips straight to the postage.
        ui->Edit18->setFocus();
    });
}

void TForm_reg::openLink() { OpenTradeLink(ui->Edit22->text()); }

// Leaves the trade number, the date, the lists and the goods lines alone; both callers run
// FormShow afterwards to reset those.
void TForm_reg::clearFields()
{
    for (QLineEdit* e : {ui->Edit6, ui->Edit7, ui->Edit9, ui->Edit10, ui->Edit11, ui->Edit13, ui->Edit14, ui->Edit15,
                         ui->Edit22})
        e->clear();
    ui->Edit18->setText(u"0"_s);
}

void TForm_reg::suiButton2Click()
{
    // Done before the database work, so the fields are emptied even if reloading the lists fails.
    clearFields();
    guarded([this] { FormShow(); });
}

// Works in a fixed order: collect the input, parse the postage, check the whole, ask the
// questions, write. Each early return comes before RegisterTrade and keeps what the operator
// typed.
void TForm_reg::suitempBitBtn1Click()
{
    guarded([this] {
        Db& db = MainDb();
        ui->Edit21->setText(trade::NewTradeNumber(db)); // fresh, even when a check fails

        trade::RegistrationInput in;
        in.buyer.netName = ui->Edit6->text().trimmed();
        in.buyer.name = ui->Edit7->text().trimmed();
        in.buyer.email = ui->Edit9->text().trimmed();
        in.buyer.city = ui->Edit10->text().trimmed();
        in.buyer.phone = ui->Edit11->text().trimmed();
        in.buyer.address = ui->Edit14->text().trimmed();
        in.buyer.postCode = ui->Edit15->text().trimmed();
        in.buyer.customerClass = ui->ComboBox2->currentText().trimmed();
        in.buyer.memberLevel = ui->ComboBox4->currentText().trimmed();
        in.shop = ui->ComboBox1->currentText();
        in.tradeMethod = ui->ComboBox3->currentText();
        in.dealDate = DateText(ui->suiEdit1->date());
        in.remark = ui->Edit13->text().trimmed();
        in.link = ui->Edit22->text().trimmed();
        in.lines = m_lines->model()->lines();

        const auto postage = Money::parse(ui->Edit18->text());
        if (!postage) {
            Msg::info(u"应收邮资应该为数字！"_s);
            ui->Edit18->setFocus();
            return;
        }
        in.postage = *postage;
        // A failure names the field at fault, which picks where the focus goes; names other than
        // the two below lead to Edit6.
        if (const auto failure = trade::CheckRegistration(db, in)) {
            Msg::info(failure->message);
            if (failure->field == u"lines"_s)
                m_lines->findChild<QLineEdit*>(u"Edit1"_s)->setFocus();
            else if (failure->field == u"dealDate"_s)
                ui->suiEdit1->setFocus();
            else
                ui->Edit6->setFocus();
            return;
        }
        // The questions come before anything is written.
        if (const auto existing = customers::FindCustomer(db, in.buyer.netName)) {
            if (!Msg::askYesNo(u"客户目录已存在一个同网名客户。\n姓名为："_s + existing->details.name
                               + u"。确认他们是同一客户吗？"_s)) {
                Msg::info(u"网名不能重复，请重新输入！"_s);
                ui->Edit6->setFocus();
                return;
            }
            // Asked only once the operator has confirmed that it is the same customer; declining
            // returns to the net name with nothing written.
            if (existing->blacklisted && !Msg::askYesNo(customers::BlacklistQuestion)) {
                ui->Edit6->setFocus();
                return;
            }
        }
        // If this throws, the lines below are skipped and the order stays on screen.
        trade::RegisterTrade(db, CurrentSession(), in);
        Msg::info(u"登记完成！"_s);
        clearFields();
        // Also takes the number for the next trade and empties the goods lines.
        FormShow();
    });
}

// Text that cannot be analysed changes nothing. Otherwise the text fields set below are
// overwritten, and a part that was not found empties its field; postage, customer class and member
// level are not touched.
void TForm_reg::SpeedButton2Click()
{
    const trade::OrderText t = trade::AnalyzeOrderText(ui->RichEdit1->toPlainText());
    if (!t.analysed()) {
        Msg::info(t.message);
        return;
    }
    guarded([&] {
        // Looked up before the first field is set, so a failing query leaves the form as it was.
        // Without a goods name there is no lookup and the code is empty.
        const QString code = t.goodsName.isEmpty() ? QString() : stock::GoodsCodeOfName(MainDb(), t.goodsName);
        ui->Edit6->setText(t.netName.trimmed());
        ui->Edit7->setText(t.name.trimmed());
        ui->Edit9->setText(t.email.trimmed());
        ui->Edit10->setText(t.city.trimmed());
        ui->Edit11->setText(t.phones.trimmed());
        ui->Edit22->setText(t.link.trimmed());
        ui->ComboBox1->setCurrentText(t.marketplace.trimmed());
        ui->Edit15->setText(t.postcode.trimmed());
        ui->Edit14->setText(t.address.trimmed());
        m_lines->startLine(t.goodsName.trimmed(), t.quantity.trimmed(), t.price.trimmed(), code);
    });
}

// Returns true when Enter has been dealt with. From Edit6 the path is Edit7, ComboBox2, Edit9,
// Edit10, ComboBox4, Edit18, ComboBox3, ComboBox1 and the register button; Edit11, Edit14 and
// Edit15 form a side path that joins at ComboBox4.
bool TForm_reg::enterPressed(QObject* w)
{
    auto focus = [](QWidget* next) {
        next->setFocus();
        return true;
    };
    if (w == ui->Edit6) {
        guarded([this] { lookUpNetName(); });
        return true;
    }
    if (w == ui->Edit7)
        return focus(ui->ComboBox2);
    if (w == ui->ComboBox2)
        return focus(ui->Edit9);
    if (w == ui->Edit9)
        return focus(ui->Edit10);
    if (w == ui->Edit10 || w == ui->Edit15)
        return focus(ui->ComboBox4);
    if (w == ui->Edit11)
        return focus(ui->Edit14);
    if (w == ui->Edit14)
        return focus(ui->Edit15);
    if (w == ui->ComboBox4)
        return focus(ui->Edit18);
    if (w == ui->Edit18) {
        // Catches a bad amount while the operator is still in the field; registering parses it
        // again, since the field can also be left by mouse or Tab.
        if (!Money::parse(ui->Edit18->text())) {
            Msg::info(u"邮资应该为数字！"_s);
            return focus(ui->Edit18);
        }
        return focus(ui->ComboBox3);
    }
    if (w == ui->ComboBox3)
        return focus(ui->ComboBox1);
    if (w == ui->ComboBox1)
        return focus(ui->BitBtn1);
    if (w == ui->Edit13)
        return focus(ui->Edit22);
    return false;
}

bool TForm_reg::eventFilter(QObject* watched, QEvent* event)
{
    // The flag limits this to the first focus after each FormShow, so text entered later survives
    // leaving and re-entering the box.
    if (watched == ui->RichEdit1 && event->type() == QEvent::FocusIn && !m_hintCleared) {
        ui->RichEdit1->clear();
        m_hintCleared = true;
    }
    // RichEdit1 is left out so that Enter still starts a new line there.
    if (event->type() == QEvent::KeyPress && watched != ui->RichEdit1) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In the net name field Ctrl+C opens the customer picker instead of copying.
        if (watched == ui->Edit6 && key->matches(QKeySequence::Copy)) {
            Button2Click();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && enterPressed(watched))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
