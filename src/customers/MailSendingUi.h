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

// mail.ini, laid out when it is missing, then read; nothing after saying "配置文件不存在！". The
// keyring's notice that passwords last for this session only is shown once.
std::optional<MailSettings> LoadMailSettings();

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
// Runs on a worker. Direct delivery takes the recipients one after the other and stops at the first
// that fails.
MailResult SendMailJob(const MailJob& job, const QStringList& to, const QList<MailAttachment>& files);

// The desktop's mail program with a new mail.
void OpenMailtoLink(const QStringList& to, const QString& subject, const QString& body, const QStringList& bcc = {});

} // namespace customers
