#pragma once
// What the composer "通知" and the mass mail "新建邮件" share on the way out: the settings read at
// the moment of sending, the attachment list with its pop-up items, and one mail built from the form
// and handed to the chosen way out.

#include "customers/MailMessage.h"
#include "customers/MailSettings.h"
#include "customers/MailTransport.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <optional>

class QAbstractButton;
class QListWidget;
class QWidget;

// The three ways out, as the mode boxes list them.
inline const QString ModeDirect = QStringLiteral("特快专递");
inline const QString ModeMailClient = QStringLiteral("默认客户端");
inline const QString ModeSmtp = QStringLiteral("内置SMTP客户端");

namespace customers {

// mail.ini, laid out when it is missing, then read with the passwords wanted; nothing after saying
// "配置文件不存在！". The keyring's notice that passwords last for this session only is shown once;
// with `sayIfSessionOnly` (the settings window, where passwords are typed) whenever no keyring keeps
// them. A locked keyring that holds a wanted password is named, and nothing follows.
std::optional<MailSettings> LoadMailSettings(PasswordsWanted wanted, bool sayIfSessionOnly = false);
// The passwords a way out of the mode boxes logs in with.
PasswordsWanted PasswordsFor(const QString& mode);

// A pop-up menu of named items on a widget.
void AddContextMenu(QWidget* w, const QList<std::pair<QString, std::function<void()>>>& items);
// The attachment list: the button and the item "添加" ask for a file, "删除" and "清空" take files off.
void SetUpAttachmentList(QListWidget* list, QAbstractButton* add);
QStringList AttachmentPaths(const QListWidget* list);

// One mail as the form and the settings give it; the recipients and the files come per send.
struct MailJob {
    OutgoingMail mail;
    bool smtp = false; // through the shop's server; otherwise straight to each recipient's exchanger
    SmtpEndpoint endpoint;
    DirectOptions direct;
    QDateTime now;
};
MailJob PrepareMailJob(const MailSettings& settings, const QString& subject, const QString& body, bool smtp,
                       const QString& smtpCaFile, DirectOptions direct, const QString& dns);
// What became of each recipient of one send.
struct RecipientResult {
    QString address;
    MailResult result;
};
// Runs on a worker. Through the shop's server one transaction carries every recipient, so its one
// outcome is each recipient's; direct delivery takes the recipients one after the other and goes on
// after one that fails (those before it already have the mail).
QList<RecipientResult> SendMailToEach(const MailJob& job, const QStringList& to, const QList<MailAttachment>& files);
// The same, as one outcome: the first failure, or sent.
MailResult SendMailJob(const MailJob& job, const QStringList& to, const QList<MailAttachment>& files);
// One message for a send of several recipients of which some failed: each failed address with the
// reason and the server's words; empty when none failed.
QString FailedRecipientsText(const QList<RecipientResult>& results);

// The desktop's mail program with a new mail.
void OpenMailtoLink(const QStringList& to, const QString& subject, const QString& body, const QStringList& bcc = {});

} // namespace customers
