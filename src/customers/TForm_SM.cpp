#include "customers/TForm_SM.h"
#include "ui_TForm_SM.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "customers/SecretStore.h"
#include "customers/SmsGateway.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "html/BoundedDocument.h"

using namespace Qt::Literals::StringLiterals;
using namespace customers;

TForm_SM::TForm_SM(QWidget* parent, TextMessageRequest request)
    : QDialog(parent), ui(new Ui::TForm_SM), m_request(std::move(request)), m_gateway(new SmsGateway(this))
{
    ui->setupUi(this);
    // The service's answer is shown as the text it is; its document loads nothing should it ever be
    // given HTML.
    html::UseBoundedDocument(ui->WebBrowser1, {});
    ui->LabelTooLong->hide();
    ui->suiComboBox1->setCurrentText(QString());
    // The accounts are everyone's sender identity: only a super user sees and changes them (but see
    // showAccounts for the passwords without a keyring).
    ui->suiPageControl1->setTabEnabled(1, HasAllRights(CurrentSession()));

    const QUrl home = SmsServiceBase(SmsServiceKey);
    if (home.isEmpty())
        ui->Label12->setText(tr("（未设置短信服务的地址）"));
    else
        ui->Label12->setText(u"<a href=\"%1\">%2</a>"_s.arg(home.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                                          home.host().toHtmlEscaped()));
    // The settings page says so where the passwords are typed.
    ui->LabelInClear->setText(SmsInClearWarning);
    ui->LabelInClear->setVisible(SmsLoginInClear());
    connect(ui->Label12, &QLabel::linkActivated, this, [home] { guarded([&] { OpenInShell(home); }); });

    connect(ui->suiEdit1, &QLineEdit::textChanged, this, [this] { guarded([this] { numberChanged(); }); });
    connect(ui->suiMemo1, &QPlainTextEdit::textChanged, this, [this] { messageChanged(); });
    connect(ui->suiComboBox1, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { ui->suiMemo1->setPlainText(text); });
    connect(ui->suiButton1, &QPushButton::clicked, this, [this] { guarded([this] { suiButton1Click(); }); });
    connect(ui->suiButton2, &QPushButton::clicked, this, [this] { guarded([this] { suiButton2Click(); }); });
    connect(m_gateway, &SmsGateway::answered, this, [this](const QString& text) { ui->WebBrowser1->setPlainText(text); });
    connect(m_gateway, &SmsGateway::failed, this, [this](const QString& message) {
        // A failed login is tried again by the next number of that carrier.
        if (m_gateway->areaCode().isEmpty() && !m_gateway->loginPending())
            m_carrier = SmsCarrier::None;
        guarded([&] { Msg::info(message); });
    });

    guarded([this] { FormShow(); });
}

TForm_SM::~TForm_SM() { delete ui; }

void TForm_SM::FormShow()
{
    showAccounts();
    ui->suiEdit1->setText(m_request.mobileNumber);
    const TemplateValues values = SmsTradeValues(MainDb(), CurrentSession(), m_request.tradeNo);
    const QSignalBlocker block(ui->suiComboBox1);
    for (const QString& text : SmsTemplateTexts(MainDb(), m_request.templateCategories))
        ui->suiComboBox1->addItem(TranslateSmsTemplate(text, values));
    ui->suiComboBox1->setCurrentText(QString());
}

void TForm_SM::showAccounts()
{
    const bool superUser = HasAllRights(CurrentSession());
    // Reading the passwords is what finds out whether a keyring answers. Without a row there is no
    // account to type a password for.
    const std::optional<SmsAccounts> accounts = ReadSmsAccounts(MainDb(), Secrets());
    m_passwordsOnly = !superUser && accounts && MayReenterPasswords(CurrentSession(), Secrets());
    if (!superUser && !m_passwordsOnly)
        return; // the page is not usable: it shows nothing of the accounts
    if (m_passwordsOnly) {
        ui->suiPageControl1->setTabEnabled(1, true);
        for (QLineEdit* e : {ui->suiEdit2, ui->suiEdit4, ui->suiEdit5, ui->suiEdit7})
            e->setReadOnly(true);
    }
    if (!accounts)
        return;
    ui->suiEdit2->setText(accounts->unicom.number);
    ui->suiEdit3->setText(accounts->unicom.password);
    ui->suiEdit4->setText(accounts->unicom.areaCode);
    ui->suiEdit5->setText(accounts->mobile.number);
    ui->suiEdit6->setText(accounts->mobile.password);
    ui->suiEdit7->setText(accounts->mobile.areaCode);
}

void TForm_SM::numberChanged()
{
    const QString number = ui->suiEdit1->text().trimmed();
    if (number.size() != 11)
        return;
    const SmsCarrier carrier = CarrierOf(number);
    if (carrier == SmsCarrier::None) {
        Msg::info(tr("不可识别的手机号码"));
        ui->suiEdit1->setFocus();
        return;
    }
    if (carrier != m_carrier)
        loginSmsAccount(carrier);
}

void TForm_SM::loginSmsAccount(SmsCarrier carrier)
{
    const std::optional<SmsAccounts> accounts = ReadSmsAccounts(MainDb(), Secrets());
    if (!accounts) {
        m_gateway->reset(); // no area code now: sending is refused
        Msg::info(tr("请先正确设置您的手机帐号信息（163）！"));
        return;
    }
    const SmsAccount& account = accounts->of(carrier);
    if (!m_gateway->clearTextAllowed() && SmsLoginInClear()) {
        // Asked once per window: the operator's yes holds for the logins that follow here.
        if (!Msg::askYesNo(SmsInClearQuestion)) {
            m_gateway->reset();
            return;
        }
        m_gateway->setClearTextAllowed(true);
    }
    if (m_gateway->login(account.number, account.password, account.areaCode))
        m_carrier = carrier;
}

void TForm_SM::messageChanged()
{
    // A warning beside the field rather than a box at every keystroke, which would stop the typing.
    ui->LabelTooLong->setVisible(GbkByteLength(ui->suiMemo1->toPlainText()) > SmsTextLimit);
}

void TForm_SM::suiButton1Click()
{
    const QString number = ui->suiEdit1->text();
    const QString text = ui->suiMemo1->toPlainText();
    if (!IsMobileNumber(number)) {
        Msg::info(tr("手机号码不正确,请重新输入!"));
        ui->suiEdit1->setFocus();
        return;
    }
    if (GbkByteLength(text) > SmsTextLimit) {
        Msg::info(tr("发送内容不能超过120个字符,请重新输入!"));
        ui->suiMemo1->setFocus();
        return;
    }
    if (m_gateway->areaCode().isEmpty()) {
        Msg::info(tr("区域码不能为空,请确认您正确设置! "));
        return;
    }
    m_gateway->send(number, text);
}

void TForm_SM::suiButton2Click()
{
    if (m_passwordsOnly) {
        SaveSmsPasswords(MainDb(), CurrentSession(), Secrets(), ui->suiEdit3->text(), ui->suiEdit6->text());
    } else {
        SmsAccounts accounts;
        accounts.unicom = {ui->suiEdit2->text(), ui->suiEdit3->text(), ui->suiEdit4->text()};
        accounts.mobile = {ui->suiEdit5->text(), ui->suiEdit6->text(), ui->suiEdit7->text()};
        if (const auto refusal = CheckSmsAccounts(accounts)) {
            Msg::info(refusal->message);
            (refusal->field == SmsAccountField::UnicomNumber ? ui->suiEdit2 : ui->suiEdit5)->setFocus();
            return;
        }
        SaveSmsAccounts(MainDb(), CurrentSession(), Secrets(), accounts);
    }
    Msg::info(tr("设置成功！"));
    // The rows are saved; a keyring that did not take the passwords is said so.
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
}
