/*
 * Builds one mail from a request and a template, then delivers it and reports who did not get it.
 * FormShow() fills the fields and collects the trade's values into m_values once; the first fill
 * and each later template choice translate from that copy. send() reads the fields and the
 * settings anew on each click, so edits and changed settings count at once. The delivery runs on
 * another thread behind a wait window, and its results per recipient decide between history and
 * messages.
 */
#include "customers/TForm_notify.h"
#include "ui_TForm_notify.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/TForm_waiting.h"
#include "customers/MailHistory.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"
#include "data/Db.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

// Body is not taken from the request and starts empty. The opener may set it, or change the other
// public fields, until FormShow() copies them into the widgets.
TForm_notify::TForm_notify(const MailRequest& request, QWidget* parent)
    : QDialog(parent), MailKind(request.kind), Subject(request.subject), Recipient(request.recipient),
      TradeNo(request.tradeNo), ui(std::make_unique<Ui::TForm_notify>())
{
    ui->setupUi(this);
    AddContextMenu(ui->Memo1, {{tr("复制"), [this] { ui->Memo1->copy(); }},
                               {tr("粘贴"), [this] { ui->Memo1->paste(); }},
                               {tr("全选"), [this] { ui->Memo1->selectAll(); }},
                               {tr("清空"), [this] { ui->Memo1->clear(); }}});
    SetUpAttachmentList(ui->ListBox_attachments, ui->Bit_attach);
    connect(ui->Bit_send, &QPushButton::clicked, this, [this] { guarded([this] { send(); }); });
    connect(ui->Bit_close, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_notify::~TForm_notify() = default;

// Meant for one call per dialog: a second call would connect the template box again, and one
// choice would then apply the template twice.
bool TForm_notify::FormShow()
{
    ui->Edit_address->setText(Recipient);
    ui->Edit_subject->setText(Subject);
    ui->Memo1->setPlainText(Body);
    const QString category = MailKindCategory(MailKind);
    {
        // Adding the first item makes it current and would signal a change. The template is
        // applied by the explicit call further down, once m_values is filled.
        const QSignalBlocker block(ui->ComboBox_template);
        ui->ComboBox_template->clear();
        if (!category.isEmpty())
            ui->ComboBox_template->addItems(MailTemplateNames(MainDb(), category));
    }
    // Must come before applyTemplate(), which replaces the placeholders from m_values.
    const CollectedValues collected = CollectTemplateValues(MainDb(), CurrentSession(), TradeNo);
    m_values = collected.values;
    for (const QString& message : collected.messages)
        Msg::info(message);
    // With no template on offer this changes nothing, and the Subject and Body set above stay in
    // the fields.
    applyTemplate();
    // Choosing a template reloads subject and body; changing the way out keeps what was typed.
    connect(ui->ComboBox_template, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { applyTemplate(); }); });

    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return false;
    }
    // Only the default way of sending is needed here, so no password is asked for; send() loads
    // those its chosen way needs.
    const MailSettings settings = ReadMailSettings(MailIniPath(AppDir), Secrets(), PasswordsWanted::None);
    ui->ComboBox_mode->setCurrentText(settings.defaultMailClient ? ModeMailClient : ModeSmtp);
    ui->Bit_send->setFocus();
    return true;
}

// Replaces both subject and body, typed text included. An empty choice, or a template no longer in
// the table, leaves the fields as they are.
void TForm_notify::applyTemplate()
{
    const QString name = ui->ComboBox_template->currentText();
    if (name.isEmpty())
        return;
    const auto text = FindMailTemplate(MainDb(), name);
    if (!text)
        return;
    ui->Memo1->setPlainText(TranslateTemplate(text->body, m_values));
    ui->Edit_subject->setText(TranslateTemplate(text->subject, m_values));
}

void TForm_notify::send()
{
    const QString mode = ui->ComboBox_mode->currentText();
    const auto settings = LoadMailSettings(PasswordsFor(mode));
    if (!settings)
        return;
    const QString recipient = ui->Edit_address->text().trimmed();
    const QString subject = ui->Edit_subject->text().trimmed();
    const QString body = ui->Memo1->toPlainText().trimmed();
    // Only separators typed: no recipient either.
    if (SplitRecipients(recipient).isEmpty()) {
        Msg::info(tr("收件人地址不能为空！"));
        return;
    }
    // The paths are taken from the list here, on the window's thread; the worker below gets plain
    // strings and touches no widget.
    const QStringList paths = AttachmentPaths(ui->ListBox_attachments);
    const QStringList recipients = SplitRecipients(recipient);

    // The mail program takes over from here and reports no outcome to this method, so no history
    // row is written.
    if (mode == ModeMailClient) {
        OpenMailtoLink(recipients, subject, body);
        return;
    }
    if (mode != ModeDirect && mode != ModeSmtp)
        return;

    MailJob job =
        PrepareMailJob(*settings, subject, body, mode == ModeSmtp, smtpCaFile, directOptions, settings->dns);
    // Delivery straight to the exchangers may wait on them for minutes: 取消 ends it.
    std::atomic<bool> cancelled{false};
    // The job holds a pointer to a local variable. That works because RunOffThread() gives back
    // its result before this method goes on, so the flag outlives the delivery.
    job.direct.cancel = &cancelled;
    ui->Bit_send->setEnabled(false);
    MailResult result;
    QList<RecipientResult> each;
    {
        // SMTP gets an empty handler and so no way to cancel; direct delivery gets one that sets
        // the flag. The inner block closes the wait window before any message below appears.
        PleaseWait wait({}, job.smtp ? std::function<void()>() : [&cancelled] { cancelled = true; });
        // Attachments are read before the first recipient is tried, so one unreadable file means
        // nobody gets the mail. The returned result carries only such an early failure; the
        // outcome for each address is in "each".
        result = RunOffThread([&]() -> MailResult {
            QString failed;
            const auto files = LoadAttachments(paths, &failed);
            if (!files)
                return {MailOutcome::SendFailed, tr("附件无法读取：%1").arg(failed)};
            each = SendMailToEach(job, recipients, *files);
            return {};
        });
    }
    ui->Bit_send->setEnabled(true);
    QStringList accepted;
    for (const RecipientResult& r : each)
        if (r.result.sent())
            accepted << r.address;
    // The operator stopped it before anybody had the mail: nothing to tell.
    if (accepted.isEmpty() && cancelled)
        return;
    // One recipient, or one transaction for all: the failure as the transport words it.
    const bool oneOutcome = job.smtp || each.size() == 1;
    // Example: three recipients, none accepted. Over SMTP the first result speaks for all three
    // and is shown here; by direct delivery each may have failed for its own reason, so the list
    // below is shown instead.
    if (!result.sent() || (accepted.isEmpty() && oneOutcome)) {
        Msg::info(ComposerFailureText(result.sent() ? each.constFirst().result : result));
        return;
    }
    if (accepted.isEmpty()) {
        Msg::info(FailedRecipientsText(each));
        return;
    }
    // The history keeps the mail for those who have it; the operator learns who does not, and why.
    if (settings->backUp) {
        // When everybody accepted, the recipient field is stored as typed. If two of three did,
        // only those two addresses are stored, joined by "; ".
        AppendMailHistory(MainDb(), CurrentSession(),
                          {accepted.size() == each.size() ? recipient : accepted.join(u"; "_s),
                           m_values.value(u"客户姓名"_s) + u'(' + m_values.value(u"客户网名"_s) + u')',
                           subject, body, MailKind});
    }
    // The text is empty when nobody failed, so a full success shows no message. The window stays
    // open in either case.
    if (const QString failed = FailedRecipientsText(each); !failed.isEmpty())
        Msg::info(failed);
}
