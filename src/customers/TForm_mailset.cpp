#include "customers/TForm_mailset.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
std::optional<int> PortOf(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QLabel* Note(const QString& text, QWidget* parent, bool red = false)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (red)
        l->setStyleSheet(u"color: red"_s);
    return l;
}
} // namespace

QLineEdit* TForm_mailset::edit(const char* name, bool password)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    if (password)
        e->setEchoMode(QLineEdit::Password);
    e->installEventFilter(this);
    return e;
}

TForm_mailset::TForm_mailset(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_mailset"_s);
    setWindowTitle(tr("邮件设置"));
    m_server = edit("Edit_SMTPServer");
    m_port = edit("Edit_Port");
    m_user = edit("Edit_UserID");
    m_password = edit("Edit_PWD", true);
    m_name = edit("Edit_Name");
    m_sender = edit("Edit_SenderAddr");
    m_reply = edit("Edit_ReplayAddr");
    m_dns = edit("Edit_DNS");
    m_proxyHost = edit("Edit_AgentIP");
    m_proxyPort = edit("Edit_AgentPort");
    m_proxyUser = edit("Edit_AgentUser");
    m_proxyPassword = edit("Edit_AgentPWD", true);
    m_auth = new QCheckBox(tr("SMTP服务器需要身份验证"), this);
    m_auth->setObjectName(u"CheckBox_Authentication"_s);
    m_useProxy = new QCheckBox(tr("使用代理服务器"), this);
    m_useProxy->setObjectName(u"CheckBox_UseAgent"_s);
    m_proxyAuth = new QCheckBox(tr("代理服务器需要验证"), this);
    m_proxyAuth->setObjectName(u"CheckBox_NeedAuthentication"_s);
    m_defaultClient = new QCheckBox(tr("使用系统默认的邮件客户端(Foxmail、outlook等)，强烈建议使用Outlook。"), this);
    m_defaultClient->setObjectName(u"CheckBox_DefaultMailClient"_s);
    m_backUp = new QCheckBox(tr("备份发送邮件"), this);
    m_backUp->setObjectName(u"CheckBox_BackUp"_s);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    auto* mailPage = new QWidget;
    auto* server = new QGroupBox(tr("邮件服务器"), mailPage);
    auto* serverForm = new QFormLayout(server);
    serverForm->addRow(tr("发送邮件服务器（SMTP）："), m_server);
    serverForm->addRow(tr("端口："), m_port);
    serverForm->addRow(m_auth);
    serverForm->addRow(tr("账号："), m_user);
    serverForm->addRow(tr("密码："), m_password);
    auto* extra = new QGroupBox(tr("附加信息"), mailPage);
    auto* extraForm = new QFormLayout(extra);
    extraForm->addRow(tr("显示称呼："), m_name);
    extraForm->addRow(tr("邮件地址："), m_sender);
    extraForm->addRow(tr("回复地址："), m_reply);
    auto* dns = new QGroupBox(tr("本地DNS服务器IP"), mailPage);
    auto* dnsLayout = new QHBoxLayout(dns);
    dnsLayout->addWidget(m_dns);
    dnsLayout->addWidget(Note(tr("* 邮件群发、特快专递需设置"), dns, true));
    auto* mailLayout = new QVBoxLayout(mailPage);
    mailLayout->addWidget(server);
    mailLayout->addWidget(extra);
    mailLayout->addWidget(dns);
    m_pages->addTab(mailPage, tr("邮件设置"));

    auto* proxyPage = new QWidget;
    auto* proxy = new QGroupBox(tr("代理服务器"), proxyPage);
    auto* proxyForm = new QFormLayout(proxy);
    proxyForm->addRow(tr("IP地址："), m_proxyHost);
    proxyForm->addRow(tr("端口："), m_proxyPort);
    proxyForm->addRow(tr("用户名："), m_proxyUser);
    proxyForm->addRow(tr("密码："), m_proxyPassword);
    auto* proxyLayout = new QVBoxLayout(proxyPage);
    proxyLayout->addWidget(proxy);
    proxyLayout->addWidget(m_useProxy);
    proxyLayout->addWidget(m_proxyAuth);
    proxyLayout->addWidget(Note(tr("*只有当本地计算机通过代理上网时才设置该项目。"), proxyPage));
    proxyLayout->addWidget(Note(tr("*支持流行的socket5代理，可参照foxmail的相关设置。"), proxyPage));
    proxyLayout->addStretch();
    m_pages->addTab(proxyPage, tr("代理设置"));

    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(u"suitempBitBtn1"_s);
    auto* cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(u"suitempBitBtn2"_s);
    m_ok = ok;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_defaultClient);
    layout->addWidget(m_backUp);
    layout->addLayout(buttons);

    m_next = {{m_server, m_user}, {m_user, m_password}, {m_password, m_name}, {m_name, m_sender},
              {m_sender, m_reply}, {m_reply, ok}, {m_port, m_user}, {m_proxyHost, m_proxyPort},
              {m_proxyPort, m_proxyUser}, {m_proxyUser, m_proxyPassword}, {m_proxyPassword, ok}};
    connect(ok, &QPushButton::clicked, this, [this] { guarded([this] { suitempBitBtn1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_mailset::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    bool ok = false;
    guarded([&] { ok = FormShow(); });
    if (!ok)
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TForm_mailset::FormShow()
{
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return false;
    }
    const MailSettings s = ReadMailSettings(MailIniPath(AppDir), Secrets());
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
    m_server->setText(s.smtpServer);
    m_port->setText(QString::number(s.port));
    m_auth->setChecked(s.authenticate);
    m_user->setText(s.userId);
    m_password->setText(s.password);
    m_name->setText(s.name);
    m_sender->setText(s.senderAddr);
    m_reply->setText(s.replyAddr);
    m_dns->setText(s.dns);
    m_useProxy->setChecked(s.useProxy);
    m_proxyPort->setText(QString::number(s.proxyPort));
    m_proxyHost->setText(s.proxyHost);
    m_proxyUser->setText(s.proxyUser);
    m_proxyPassword->setText(s.proxyPassword);
    m_proxyAuth->setChecked(s.proxyNeedsAuth);
    m_defaultClient->setChecked(s.defaultMailClient);
    m_backUp->setChecked(s.backUp);
    m_pages->setCurrentIndex(0);
    m_ok->setFocus();
    return true;
}

void TForm_mailset::suitempBitBtn1Click()
{
    const auto port = PortOf(m_port->text());
    const auto proxyPort = PortOf(m_proxyPort->text());
    if (!port || !proxyPort) {
        Msg::info(tr("请输入数字！"));
        (port ? m_proxyPort : m_port)->setFocus();
        return;
    }
    if (!IsValidDnsServer(m_dns->text())) {
        Msg::info(tr("DNS服务器IP地址有误！"));
        m_dns->setFocus();
        return;
    }
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return;
    }
    MailSettings s;
    s.smtpServer = m_server->text().trimmed();
    s.port = *port;
    s.authenticate = m_auth->isChecked();
    s.userId = m_user->text().trimmed();
    s.password = m_password->text().trimmed();
    s.name = m_name->text().trimmed();
    s.senderAddr = m_sender->text().trimmed();
    s.replyAddr = m_reply->text().trimmed();
    s.backUp = m_backUp->isChecked();
    s.defaultMailClient = m_defaultClient->isChecked();
    s.dns = m_dns->text().trimmed();
    s.useProxy = m_useProxy->isChecked();
    s.proxyPort = *proxyPort;
    s.proxyHost = m_proxyHost->text().trimmed();
    s.proxyUser = m_proxyUser->text().trimmed();
    s.proxyPassword = m_proxyPassword->text().trimmed();
    s.proxyNeedsAuth = m_proxyAuth->isChecked();
    if (!WriteMailSettings(CurrentSession(), MailIniPath(AppDir), s, Secrets()))
        Msg::info(tr("无法写入邮件设置文件：%1").arg(MailIniPath(AppDir)));
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
    accept();
}

bool TForm_mailset::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QWidget* next = m_next.value(watched))
                next->setFocus();
            return true; // Enter in a field never closes the dialog
        }
    }
    return QDialog::eventFilter(watched, event);
}
