/*
 * Edits the mail settings: the first showing loads them into the fields, and the OK button checks
 * them, gathers them into one MailSettings and writes it. FormShow decides whether the operator
 * may change everything or only the two passwords, and keeps that in m_passwordsOnly, which later
 * picks the way of saving. All checks come before the first write, so refused input leaves the
 * stored settings as they were. An event filter on the text fields makes Enter move the focus
 * along m_next.
 */
#include "customers/TForm_mailset.h"
#include "ui_TForm_mailset.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "customers/MailSendingUi.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
// Reads a port from 1 to 65535, ignoring spaces around it. " 25 " gives 25, while an empty text,
// "25a", "0" and "70000" give nothing.
std::optional<int> PortOf(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

} // namespace

TForm_mailset::TForm_mailset(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm_mailset>())
{
    ui->setupUi(this);
    // Has to follow setupUi, which creates the fields.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->installEventFilter(this);
    QWidget* ok = ui->suitempBitBtn1;
    // Where Enter leads from each field. The server field goes on to the user name and passes over
    // the port. Edit_DNS has no entry, so Enter there leaves the focus where it is.
    m_next = {{ui->Edit_SMTPServer, ui->Edit_UserID},   {ui->Edit_UserID, ui->Edit_PWD},
              {ui->Edit_PWD, ui->Edit_CertFingerprint}, {ui->Edit_CertFingerprint, ui->Edit_Name},
              {ui->Edit_Name, ui->Edit_SenderAddr},
              {ui->Edit_SenderAddr, ui->Edit_ReplayAddr}, {ui->Edit_ReplayAddr, ok},
              {ui->Edit_Port, ui->Edit_UserID},         {ui->Edit_AgentIP, ui->Edit_AgentPort},
              {ui->Edit_AgentPort, ui->Edit_AgentUser}, {ui->Edit_AgentUser, ui->Edit_AgentPWD},
              {ui->Edit_AgentPWD, ok}};
    connect(ui->suitempBitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { suitempBitBtn1Click(); }); });
    connect(ui->suitempBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_mailset::~TForm_mailset() = default;

void TForm_mailset::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    bool ok = false;
    guarded([&] { ok = FormShow(); });
    // Without settings the dialog closes again, but only once the event loop runs, as it is still
    // being shown here.
    if (!ok)
        QTimer::singleShot(0, this, &QDialog::reject);
}

bool TForm_mailset::FormShow()
{
    // All passwords are wanted here because the dialog shows and writes back every one of them; a
    // password not read would be saved as empty.
    const auto read = LoadMailSettings(PasswordsWanted::All, true);
    if (!read)
        return false;
    const MailSettings& s = *read;
    ui->Edit_SMTPServer->setText(s.smtpServer);
    ui->Edit_Port->setText(QString::number(s.port));
    ui->CheckBox_Authentication->setChecked(s.authenticate);
    ui->Edit_UserID->setText(s.userId);
    ui->Edit_PWD->setText(s.password);
    ui->Edit_CertFingerprint->setText(s.certFingerprint);
    ui->Edit_Name->setText(s.name);
    ui->Edit_SenderAddr->setText(s.senderAddr);
    ui->Edit_ReplayAddr->setText(s.replyAddr);
    ui->Edit_DNS->setText(s.dns);
    ui->CheckBox_UseAgent->setChecked(s.useProxy);
    ui->Edit_AgentPort->setText(QString::number(s.proxyPort));
    ui->Edit_AgentIP->setText(s.proxyHost);
    ui->Edit_AgentUser->setText(s.proxyUser);
    ui->Edit_AgentPWD->setText(s.proxyPassword);
    ui->CheckBox_NeedAuthentication->setChecked(s.proxyNeedsAuth);
    ui->CheckBox_DefaultMailClient->setChecked(s.defaultMailClient);
    ui->CheckBox_BackUp->setChecked(s.backUp);
    ui->PageControl1->setCurrentIndex(0);
    ui->suitempBitBtn1->setFocus();
    // Known only now: reading the passwords is what finds out whether a keyring answers.
    m_passwordsOnly = !HasAllRights(CurrentSession()) && MayReenterPasswords(CurrentSession(), Secrets());
    if (m_passwordsOnly) {
        // Read-only rather than disabled, so the operator can still read and copy the other
        // values. A check box has no such state and is disabled instead.
        for (QLineEdit* e : findChildren<QLineEdit*>())
            e->setReadOnly(e != ui->Edit_PWD && e != ui->Edit_AgentPWD);
        for (QCheckBox* c : findChildren<QCheckBox*>())
            c->setEnabled(false);
        ui->Edit_PWD->setFocus();
    }
    return true;
}

void TForm_mailset::suitempBitBtn1Click()
{
    // This way writes the two passwords alone and returns before the full MailSettings is built.
    if (m_passwordsOnly) {
        // The other fields are not written, so their checks do not stand in the way.
        if (!PrepareMailIni(AppDir)) {
            Msg::info(MailIniMissingText);
            return;
        }
        if (!WriteMailPasswords(CurrentSession(), MailIniPath(AppDir), ui->Edit_PWD->text().trimmed(),
                                ui->Edit_AgentPWD->text().trimmed(), Secrets()))
            Msg::info(tr("无法写入邮件设置文件：%1").arg(MailIniPath(AppDir)));
        accept();
        return;
    }
    const auto port = PortOf(ui->Edit_Port->text());
    const auto proxyPort = PortOf(ui->Edit_AgentPort->text());
    // Both ports must be valid, even when the proxy is switched off. The focus goes to the wrong
    // one: with 25 and 0 it is the proxy port, and with both wrong the SMTP port comes first.
    if (!port || !proxyPort) {
        Msg::info(tr("请输入数字！"));
        (port ? ui->Edit_AgentPort : ui->Edit_Port)->setFocus();
        return;
    }
    // Checked whatever way of sending is used, so a wrong DNS entry always holds up the saving.
    if (!IsValidDnsServer(ui->Edit_DNS->text())) {
        Msg::info(tr("DNS服务器IP地址有误！"));
        ui->Edit_DNS->setFocus();
        return;
    }
    const auto fingerprint = CertificateFingerprint(ui->Edit_CertFingerprint->text());
    if (!fingerprint) {
        Msg::info(tr("证书指纹应为64位十六进制数字（SHA-256）！"));
        ui->Edit_CertFingerprint->setFocus();
        return;
    }
    // A value here means the sender address was refused, and it carries the text to show.
    if (const auto refused = RefusedSender(ui->Edit_SenderAddr->text())) {
        Msg::info(refused->error);
        ui->Edit_SenderAddr->setFocus();
        return;
    }
    // Comes after the checks, so the settings file is not touched for input that is going to be
    // refused.
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return;
    }
    // Every field of the form is copied, as the whole set is written at once. Texts lose the
    // spaces around them, the passwords included.
    MailSettings s;
    s.smtpServer = ui->Edit_SMTPServer->text().trimmed();
    s.port = *port;
    s.authenticate = ui->CheckBox_Authentication->isChecked();
    s.userId = ui->Edit_UserID->text().trimmed();
    s.password = ui->Edit_PWD->text().trimmed();
    // The value the check returned is stored, not the text as typed.
    s.certFingerprint = *fingerprint;
    s.name = ui->Edit_Name->text().trimmed();
    s.senderAddr = ui->Edit_SenderAddr->text().trimmed();
    s.replyAddr = ui->Edit_ReplayAddr->text().trimmed();
    s.backUp = ui->CheckBox_BackUp->isChecked();
    s.defaultMailClient = ui->CheckBox_DefaultMailClient->isChecked();
    s.dns = ui->Edit_DNS->text().trimmed();
    s.useProxy = ui->CheckBox_UseAgent->isChecked();
    s.proxyPort = *proxyPort;
    s.proxyHost = ui->Edit_AgentIP->text().trimmed();
    s.proxyUser = ui->Edit_AgentUser->text().trimmed();
    s.proxyPassword = ui->Edit_AgentPWD->text().trimmed();
    s.proxyNeedsAuth = ui->CheckBox_NeedAuthentication->isChecked();
    if (!WriteMailSettings(CurrentSession(), MailIniPath(AppDir), s, Secrets()))
        Msg::info(tr("无法写入邮件设置文件：%1").arg(MailIniPath(AppDir)));
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
    accept();
}

// Sees the keys of the text fields before they do. Both Enter keys, the main one and the one on
// the number pad, are taken here; otherwise a QDialog would answer them by pressing its default
// button.
bool TForm_mailset::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A field without an entry gives a null pointer, and the focus stays.
            if (QWidget* next = m_next.value(watched))
                next->setFocus();
            return true; // Enter in a field never closes the dialog
        }
    }
    return QDialog::eventFilter(watched, event);
}
