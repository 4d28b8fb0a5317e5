#include "customers/TForm_notify.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "common/TForm_waiting.h"
#include "customers/MailHistory.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"
#include "data/Db.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {

// A context menu of named actions on a widget.
void AddMenu(QWidget* w, const QList<std::pair<QString, std::function<void()>>>& items)
{
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, items](const QPoint& at) {
        QMenu menu(w);
        for (const auto& [text, action] : items)
            QObject::connect(menu.addAction(text), &QAction::triggered, w, action);
        menu.exec(w->mapToGlobal(at));
    });
}

} // namespace

TForm_notify::TForm_notify(const MailRequest& request, QWidget* parent)
    : QDialog(parent), MailKind(request.kind), Subject(request.subject), Recipient(request.recipient),
      TradeNo(request.tradeNo)
{
    setObjectName(u"TForm_notify"_s);
    setWindowTitle(tr("通知"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(u"Edit_address"_s);
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(u"Edit_subject"_s);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(u"ComboBox_mode"_s);
    m_mode->addItems({ModeDirect, ModeMailClient, ModeSmtp});
    m_template = new QComboBox(this);
    m_template->setObjectName(u"ComboBox_template"_s);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(u"Memo1"_s);
    m_body->setTabChangesFocus(false);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_attachments = new QListWidget(this);
    m_attachments->setObjectName(u"ListBox_attachments"_s);
    m_attachments->setMaximumHeight(60);
    auto* attach = new QPushButton(tr("附件"), this);
    attach->setObjectName(u"Bit_attach"_s);
    attach->setToolTip(tr("添加附件"));
    m_send = new QPushButton(tr("发送[&S]"), this);
    m_send->setObjectName(u"Bit_send"_s);
    auto* close = new QPushButton(tr("关闭[&C]"), this);
    close->setObjectName(u"Bit_close"_s);

    auto* form = new QFormLayout;
    form->addRow(tr("地址："), m_address);
    form->addRow(tr("标题："), m_subject);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("发送方式："), this));
    row->addWidget(m_mode);
    row->addWidget(new QLabel(tr("选择模板："), this));
    row->addWidget(m_template, 1);
    auto* files = new QHBoxLayout;
    files->addWidget(attach);
    files->addWidget(m_attachments, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    layout->addWidget(m_body, 1);
    layout->addLayout(files);
    layout->addLayout(buttons);
    resize(560, 460);

    AddMenu(m_body, {{tr("复制"), [this] { m_body->copy(); }},
                     {tr("粘贴"), [this] { m_body->paste(); }},
                     {tr("全选"), [this] { m_body->selectAll(); }},
                     {tr("清空"), [this] { m_body->clear(); }}});
    AddMenu(m_attachments, {{tr("添加"), [this] { addAttachment(); }},
                            {tr("删除"), [this] { delete m_attachments->currentItem(); }},
                            {tr("清空"), [this] { m_attachments->clear(); }}});
    connect(attach, &QPushButton::clicked, this, &TForm_notify::addAttachment);
    connect(m_send, &QPushButton::clicked, this, [this] { guarded([this] { send(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool TForm_notify::FormShow()
{
    m_address->setText(Recipient);
    m_subject->setText(Subject);
    m_body->setPlainText(Body);
    const QString category = MailKindCategory(MailKind);
    {
        const QSignalBlocker block(m_template);
        m_template->clear();
        if (!category.isEmpty())
            m_template->addItems(MailTemplateNames(MainDb(), category));
    }
    const CollectedValues collected = CollectTemplateValues(MainDb(), CurrentSession(), TradeNo);
    m_values = collected.values;
    for (const QString& message : collected.messages)
        Msg::info(message);
    applyTemplate();
    // Choosing a template reloads subject and body; changing the way out keeps what was typed.
    connect(m_template, &QComboBox::currentTextChanged, this, [this] { guarded([this] { applyTemplate(); }); });

    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return false;
    }
    const MailSettings settings = ReadMailSettings(MailIniPath(AppDir), Secrets());
    m_mode->setCurrentText(settings.defaultMailClient ? ModeMailClient : ModeSmtp);
    m_send->setFocus();
    return true;
}

void TForm_notify::applyTemplate()
{
    const QString name = m_template->currentText();
    if (name.isEmpty())
        return;
    const auto text = FindMailTemplate(MainDb(), name);
    if (!text)
        return;
    m_body->setPlainText(TranslateTemplate(text->body, m_values));
    m_subject->setText(TranslateTemplate(text->subject, m_values));
}

void TForm_notify::addAttachment()
{
    const QString path = Msg::openFileName(tr("附件"));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_attachments->addItem(QFileInfo(path).absoluteFilePath());
}

void TForm_notify::send()
{
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return;
    }
    const MailSettings settings = ReadMailSettings(MailIniPath(AppDir), Secrets());
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
    const QString recipient = m_address->text().trimmed();
    const QString subject = m_subject->text().trimmed();
    const QString body = m_body->toPlainText().trimmed();
    if (recipient.isEmpty()) {
        Msg::info(tr("收件人地址不能为空！"));
        return;
    }
    QStringList paths;
    for (int i = 0; i < m_attachments->count(); ++i)
        paths << m_attachments->item(i)->text();
    const QStringList recipients = SplitRecipients(recipient);
    const QString mode = m_mode->currentText();

    if (mode == ModeMailClient) {
        OpenInShell(QUrl::fromEncoded(MailtoLink(recipients, subject, body).toLatin1(), QUrl::StrictMode));
        return;
    }
    if (mode != ModeDirect && mode != ModeSmtp)
        return;

    OutgoingMail mail;
    mail.fromName = settings.name;
    mail.fromAddr = settings.senderAddr;
    mail.to = recipients;
    mail.subject = subject;
    mail.body = body;
    const QDateTime now = CurrentSession().now();
    SmtpEndpoint endpoint = SmtpEndpointFor(settings);
    endpoint.caFile = smtpCaFile;
    DirectOptions direct = directOptions;
    direct.dnsServer = settings.dns;

    m_send->setEnabled(false);
    MailResult result;
    {
        PleaseWait wait;
        result = RunOffThread([&]() -> MailResult {
            QString failed;
            const auto files = LoadAttachments(paths, &failed);
            if (!files)
                return {MailOutcome::SendFailed, tr("附件无法读取：%1").arg(failed)};
            mail.attachments = *files;
            const QByteArray message = BuildMimeMessage(mail, now);
            if (mode == ModeSmtp)
                return SendSmtp(endpoint, settings.senderAddr, recipients, message);
            for (const QString& to : recipients) {
                const MailResult r = SendDirect(direct, settings.senderAddr, to, message);
                if (!r.sent())
                    return r;
            }
            return {};
        });
    }
    m_send->setEnabled(true);
    if (!result.sent()) {
        Msg::info(ComposerFailureText(result));
        return;
    }
    if (settings.backUp) {
        AppendMailHistory(MainDb(), CurrentSession(),
                          {recipient,
                           m_values.value(u"客户姓名"_s) + u'(' + m_values.value(u"客户网名"_s) + u')',
                           subject, body, MailKind});
    }
}
