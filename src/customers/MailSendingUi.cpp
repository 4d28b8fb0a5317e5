/*
 * Carries a mail from the stored settings to the text that reports failures. LoadMailSettings
 * comes first, PrepareMailJob then fixes sender, subject, body, route and time in a MailJob, and
 * SendMailToEach builds the message and sends it. Recipients and files are not part of the job but
 * come with each send, so one job can serve several. The attachment list holds plain paths as item
 * texts, which AttachmentPaths reads back.
 */
#include "customers/MailSendingUi.h"

#include "common/Globals.h"
#include "common/MenuWidget.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "customers/SecretStore.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QUrl>

namespace customers {

// Wherever this returns nothing, the operator has already been shown the reason, so the caller can
// simply stop.
std::optional<MailSettings> LoadMailSettings(PasswordsWanted wanted, bool sayIfSessionOnly)
{
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return std::nullopt;
    }
    MailSettings settings = ReadMailSettings(MailIniPath(AppDir), Secrets(), wanted);
    // Not with empty passwords: a send would fail as a refused login, and the settings window would
    // store the empty ones over those the keyring keeps.
    if (settings.keyringLocked) {
        Msg::info(KeyringLockedText);
        return std::nullopt;
    }
    // One message at most: a pending notice takes the place of the general session-only text.
    const QString notice = TakeSessionOnlyNotice();
    if (!notice.isEmpty())
        Msg::info(notice);
    else if (sayIfSessionOnly && !Secrets().keptAfterExit())
        Msg::info(SessionOnlySecretsText);
    return settings;
}

PasswordsWanted PasswordsFor(const QString& mode)
{
    return mode == ModeSmtp ? PasswordsWanted::ForSmtp : PasswordsWanted::None;
}

void AddContextMenu(QWidget* w, const QList<std::pair<QString, std::function<void()>>>& items)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The items are copied into the handler, so the caller's list need not outlive this call. With
    // w as context object the connection ends when w is destroyed.
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, items](const QPoint& at) {
        QMenu menu(w);
        for (const auto& [text, action] : items)
            QObject::connect(menu.addAction(text), &QAction::triggered, w, action);
        ExecMenu(menu, w->mapToGlobal(at));
    });
}

void SetUpAttachmentList(QListWidget* list, QAbstractButton* add)
{
    const auto addFile = [list] {
        const QString path = Msg::openFileName(QObject::tr("附件"));
        // isFile() turns away folders and paths that do not exist. The absolute path keeps the
        // entry valid if the working directory changes before the file is read.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            list->addItem(QFileInfo(path).absoluteFilePath());
    };
    // Deleting an item also takes it out of its list; with no current item the pointer is null and
    // delete does nothing.
    AddContextMenu(list, {{QObject::tr("添加"), addFile},
                          {QObject::tr("删除"), [list] { delete list->currentItem(); }},
                          {QObject::tr("清空"), [list] { list->clear(); }}});
    QObject::connect(add, &QAbstractButton::clicked, list, addFile);
}

QStringList AttachmentPaths(const QListWidget* list)
{
    QStringList paths;
    for (int i = 0; i < list->count(); ++i)
        paths << list->item(i)->text();
    return paths;
}

MailJob PrepareMailJob(const MailSettings& settings, const QString& subject, const QString& body, bool smtp,
                       const QString& smtpCaFile, DirectOptions direct, const QString& dns)
{
    MailJob job;
    job.mail.fromName = settings.name;
    job.mail.fromAddr = settings.senderAddr;
    job.mail.subject = subject;
    job.mail.body = body;
    job.smtp = smtp;
    job.endpoint = SmtpEndpointFor(settings);
    job.endpoint.caFile = smtpCaFile;
    job.direct = std::move(direct);
    // Has to follow the move, which would otherwise overwrite it; the dns argument thus replaces
    // any server set in direct.
    job.direct.dnsServer = dns;
    job.now = CurrentSession().now();
    return job;
}

QList<RecipientResult> SendMailToEach(const MailJob& job, const QStringList& to, const QList<MailAttachment>& files)
{
    OutgoingMail mail = job.mail;
    mail.to = to;
    mail.attachments = files;
    // Built once for everybody, so the To header of every copy names the whole list.
    const QByteArray message = BuildMimeMessage(mail, job.now);
    QList<RecipientResult> results;
    if (job.smtp) {
        // SMTP takes the list in one call and gives one result, which is repeated for each
        // recipient; the direct route below sends one by one, and its results can differ.
        const MailResult r = SendSmtp(job.endpoint, mail.fromAddr, to, message);
        for (const QString& recipient : to)
            results.append({recipient, r});
        return results;
    }
    for (const QString& recipient : to)
        results.append({recipient, SendDirect(job.direct, mail.fromAddr, recipient, message)});
    return results;
}

MailResult SendMailJob(const MailJob& job, const QStringList& to, const QList<MailAttachment>& files)
{
    // The loop starts after SendMailToEach has finished, so the first failure is only what gets
    // reported; it does not keep later recipients from being tried.
    for (const RecipientResult& r : SendMailToEach(job, to, files))
        if (!r.result.sent())
            return r.result;
    return {};
}

QString FailedRecipientsText(const QList<RecipientResult>& results)
{
    QStringList lines;
    for (const RecipientResult& r : results)
        if (!r.result.sent())
            lines << QObject::tr("%1：%2 %3").arg(r.address, QueueStateText(r.result.outcome), r.result.error).trimmed();
    // Empty text means that no recipient failed, so a caller can test it before showing anything.
    if (lines.isEmpty())
        return {};
    return QObject::tr("以下%1个地址发送失败：\n").arg(lines.size()) + lines.join(u'\n');
}

void OpenMailtoLink(const QStringList& to, const QString& subject, const QString& body, const QStringList& bcc)
{
    // The link is already percent-encoded and pure ASCII, so it is parsed as encoded; encoding it
    // again would turn "%" into "%25".
    OpenInShell(QUrl::fromEncoded(MailtoLink(to, subject, body, bcc).toLatin1(), QUrl::StrictMode));
}

} // namespace customers
