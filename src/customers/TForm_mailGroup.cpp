#include "customers/TForm_mailGroup.h"

#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Session.h"
#include "common/ShellWidget.h"
#include "customers/MailHistory.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"
#include "customers/TForm_notify.h"
#include "data/Db.h"
#include "trade/TForm_selCustomer.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
constexpr int IdRole = Qt::UserRole + 1;

QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}
} // namespace

TForm_mailGroup::TForm_mailGroup(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"TForm_mailGroup"_s);
    setWindowTitle(tr("新建邮件"));
    m_dns = new QLineEdit(this);
    m_dns->setObjectName(u"Edit_DNS"_s);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(u"ComboBox1"_s);
    m_mode->addItems({ModeDirect, ModeMailClient, ModeSmtp});
    m_subject = new QLineEdit(this);
    m_subject->setObjectName(u"Edit_subject"_s);
    m_send = new QPushButton(tr("发送[&S]"), this);
    m_send->setObjectName(u"SpeedButton7"_s);
    m_send->setAutoDefault(false);
    m_stop = new QPushButton(tr("停止"), this);
    m_stop->setObjectName(u"SpeedButton_stop"_s);
    m_stop->setAutoDefault(false);
    m_stop->setEnabled(false);
    auto* attach = new QPushButton(tr("附件"), this);
    attach->setObjectName(u"SpeedButton1"_s);
    attach->setToolTip(tr("添加附件"));
    attach->setAutoDefault(false);
    m_attachments = new QListWidget(this);
    m_attachments->setObjectName(u"ListBox1"_s);
    m_attachments->setMaximumHeight(60);
    m_body = new QPlainTextEdit(this);
    m_body->setObjectName(u"RichEdit1"_s);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* pick = Tool(this, "SpeedButton3", tr("从客户列表选择"), tr("选择邮件地址"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(u"Edit_address"_s);
    auto* add = Tool(this, "SpeedButton4", tr("增加"), tr("确定"));
    auto* del = Tool(this, "SpeedButton5", tr("删除"), tr("删除"));
    auto* clear = Tool(this, "SpeedButton6", tr("清空"), tr("清空"));
    m_queue = new QStandardItemModel(0, 3, this);
    m_queue->setHorizontalHeaderLabels({tr("序号"), tr("地址"), tr("状态")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_grid->setModel(m_queue);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(1, 240);
    m_progressText = new QLabel(tr("当前进度：0/0"), this);
    m_progressText->setObjectName(u"Label_progress"_s);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setValue(0);

    auto* settings = new QHBoxLayout;
    auto* left = new QFormLayout;
    left->addRow(tr("DNS服务器IP:"), m_dns);
    left->addRow(tr("发送方式："), m_mode);
    left->addRow(tr("邮件标题:"), m_subject);
    settings->addLayout(left, 1);
    settings->addWidget(m_send);
    settings->addWidget(m_stop);
    settings->addWidget(attach);
    settings->addWidget(m_attachments, 1);
    auto* addressBar = new QHBoxLayout;
    addressBar->addWidget(pick);
    addressBar->addWidget(m_address, 1);
    addressBar->addWidget(add);
    addressBar->addWidget(del);
    addressBar->addWidget(clear);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(addressBar);
    lowerLayout->addWidget(m_grid, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_body);
    split->addWidget(lower);
    auto* progress = new QHBoxLayout;
    progress->addWidget(m_progressText);
    progress->addWidget(m_progress, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(split, 1);
    layout->addLayout(progress);
    resize(720, 560);
    m_lockWhileSending = {m_dns, m_mode, m_subject, m_send, attach, m_attachments, m_body, pick, m_address, add, del, clear};

    m_attachments->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_attachments, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        connect(menu.addAction(tr("添加")), &QAction::triggered, this, &TForm_mailGroup::addAttachment);
        connect(menu.addAction(tr("删除")), &QAction::triggered, this, [this] { delete m_attachments->currentItem(); });
        connect(menu.addAction(tr("清空")), &QAction::triggered, m_attachments, &QListWidget::clear);
        menu.exec(m_attachments->mapToGlobal(at));
    });
    connect(attach, &QPushButton::clicked, this, &TForm_mailGroup::addAttachment);
    connect(pick, &QToolButton::clicked, this, [this] { guarded([this] { chooseCustomer(); }); });
    connect(add, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(m_address, &QLineEdit::returnPressed, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(m_subject, &QLineEdit::returnPressed, m_body, [this] { m_body->setFocus(); });
    connect(del, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton5Click(); }); });
    connect(clear, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton6Click(); }); });
    connect(m_send, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton7Click(); }); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
}

void TForm_mailGroup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    bool ok = false;
    guarded([&] { ok = FormShow(); });
    if (!ok)
        QTimer::singleShot(0, this, [this] { QDialog::reject(); });
}

bool TForm_mailGroup::FormShow()
{
    reloadQueue();
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return false;
    }
    m_opened = true;
    m_dns->setText(ReadMailSettings(MailIniPath(AppDir), Secrets()).dns);
    m_address->setFocus();
    return true;
}

void TForm_mailGroup::reloadQueue(qint64 selectId)
{
    m_queue->removeRows(0, m_queue->rowCount());
    int select = -1;
    for (const MailQueueRow& r : MailQueueRows(MainDb())) {
        auto* number = new QStandardItem(QString::number(r.number));
        number->setTextAlignment(Qt::AlignCenter);
        number->setData(r.id, IdRole);
        m_queue->appendRow({number, new QStandardItem(r.address), new QStandardItem()});
        showState(m_queue->rowCount() - 1, r.state);
        if (r.id == selectId)
            select = m_queue->rowCount() - 1;
    }
    if (m_queue->rowCount() > 0)
        m_grid->setCurrentIndex(m_queue->index(select >= 0 ? select : 0, 0));
}

void TForm_mailGroup::showState(int row, const QString& state)
{
    m_queue->item(row, 2)->setText(state);
    static const QStringList failures{u"解析失败"_s, u"连接失败"_s, u"地址无效"_s, u"发送失败"_s};
    QVariant background, foreground;
    if (failures.contains(state)) {
        background = QColor(255, 0, 0);
        foreground = QColor(Qt::white);
    } else if (state == u"发送成功"_s) {
        background = QColor(0, 128, 0);
        foreground = QColor(Qt::white);
    }
    for (int c = 0; c < 3; ++c) {
        m_queue->item(row, c)->setData(background, Qt::BackgroundRole);
        m_queue->item(row, c)->setData(foreground, Qt::ForegroundRole);
    }
}

void TForm_mailGroup::SpeedButton4Click()
{
    const QString address = m_address->text().trimmed();
    if (!IsValidMailAddress(address)) {
        Msg::info(tr("邮件地址有误！"));
        m_address->setFocus();
        return;
    }
    AddToMailQueue(MainDb(), address);
    reloadQueue(MailQueueRows(MainDb()).isEmpty() ? 0 : MailQueueRows(MainDb()).last().id);
    m_address->clear();
    m_address->setFocus();
}

void TForm_mailGroup::SpeedButton5Click()
{
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_queue->rowCount())
        return;
    DeleteFromMailQueue(MainDb(), m_queue->item(row, 0)->data(IdRole).toLongLong());
    reloadQueue();
    if (m_queue->rowCount() > 0)
        m_grid->setCurrentIndex(m_queue->index(std::min(row, m_queue->rowCount() - 1), 0));
}

void TForm_mailGroup::SpeedButton6Click()
{
    if (!Msg::askOkCancel(tr("确定清空全部邮件吗？")))
        return;
    ClearMailQueue(MainDb());
    reloadQueue();
}

void TForm_mailGroup::addAttachment()
{
    const QString path = Msg::openFileName(tr("附件"));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_attachments->addItem(QFileInfo(path).absoluteFilePath());
}

void TForm_mailGroup::chooseCustomer()
{
    TForm_selCustomer picker(this);
    picker.exec();
    if (!picker.NetName.isEmpty()) {
        m_address->setText(picker.Email);
        m_address->setFocus();
    }
}

void TForm_mailGroup::setBusy(bool busy)
{
    m_sending = busy;
    for (QWidget* w : m_lockWhileSending)
        w->setEnabled(!busy);
    m_stop->setEnabled(busy);
}

void TForm_mailGroup::SpeedButton7Click()
{
    if (!PrepareMailIni(AppDir)) {
        Msg::info(MailIniMissingText);
        return;
    }
    const MailSettings settings = ReadMailSettings(MailIniPath(AppDir), Secrets());
    if (const QString notice = TakeSessionOnlyNotice(); !notice.isEmpty())
        Msg::info(notice);
    const QString subject = m_subject->text().trimmed();
    const QString body = m_body->toPlainText().trimmed();
    const QString dns = m_dns->text().trimmed();
    const QString mode = m_mode->currentText();
    if (mode == ModeDirect && !IsValidDnsServer(dns)) {
        Msg::info(tr("DNS服务器IP地址有误！"));
        m_dns->setFocus();
        return;
    }
    m_progressText->setText(tr("请梢等，准备发送中..."));
    const QList<MailQueueRow> rows = MailQueueRows(MainDb());

    if (mode == ModeMailClient) {
        QStringList addresses;
        for (const MailQueueRow& r : rows) {
            if (IsValidMailAddress(r.address))
                addresses << r.address.trimmed();
        }
        // In bcc: the customers do not see one another's addresses.
        OpenInShell(QUrl::fromEncoded(MailtoLink({}, subject, body, addresses).toLatin1(), QUrl::StrictMode));
        m_progress->setValue(0);
        return;
    }
    if (mode != ModeDirect && mode != ModeSmtp)
        return;

    QList<MailQueueRow> todo = rows;
    const qsizetype done = std::count_if(rows.begin(), rows.end(), [](const MailQueueRow& r) {
        return r.state == QueueStateText(MailOutcome::Sent);
    });
    if (done > 0 && !Msg::askYesNo(tr("有%1个地址已经发送成功，是否再次发送？").arg(done))) {
        todo.removeIf([](const MailQueueRow& r) { return r.state == QueueStateText(MailOutcome::Sent); });
    }

    QStringList paths;
    for (int i = 0; i < m_attachments->count(); ++i)
        paths << m_attachments->item(i)->text();
    OutgoingMail mail;
    mail.fromName = settings.name;
    mail.fromAddr = settings.senderAddr;
    mail.subject = subject;
    mail.body = body;
    SmtpEndpoint endpoint = SmtpEndpointFor(settings);
    endpoint.caFile = smtpCaFile;
    DirectOptions direct = directOptions;
    direct.dnsServer = dns;
    const QDateTime now = CurrentSession().now();
    const int total = int(todo.size());

    m_progress->setRange(0, std::max(1, total));
    m_progress->setValue(0);
    m_stopRequested = false;
    setBusy(true);
    int finished = 0;
    // Each outcome is written on this thread as soon as the worker reports it.
    auto report = [this, &finished, total](qint64 id, const QString& state) {
        guarded([&] { SetMailQueueState(MainDb(), id, state); });
        for (int r = 0; r < m_queue->rowCount(); ++r) {
            if (m_queue->item(r, 0)->data(IdRole).toLongLong() == id)
                showState(r, state);
        }
        ++finished;
        m_progressText->setText(u"当前进度:%1/%2"_s.arg(finished).arg(total));
        m_progress->setValue(finished);
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QString failed;
        const auto files = LoadAttachments(paths, &failed);
        for (const MailQueueRow& row : todo) {
            if (m_stopRequested)
                break;
            MailResult r;
            if (!IsValidMailAddress(row.address)) {
                r = {MailOutcome::BadAddress, {}};
            } else if (!files) {
                r = {MailOutcome::SendFailed, failed};
            } else {
                OutgoingMail one = mail;
                one.to = {row.address.trimmed()};
                one.attachments = *files;
                const QByteArray message = BuildMimeMessage(one, now);
                r = mode == ModeSmtp ? SendSmtp(endpoint, mail.fromAddr, one.to, message)
                                     : SendDirect(direct, mail.fromAddr, row.address, message);
            }
            const QString state = QueueStateText(r.outcome);
            const qint64 id = row.id;
            QMetaObject::invokeMethod(this, [report, id, state] { report(id, state); }, Qt::BlockingQueuedConnection);
        }
    }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    worker->wait();
    setBusy(false);
    m_progressText->setText(tr("发送完毕！"));
    m_progress->setValue(0);
}

void TForm_mailGroup::closeEvent(QCloseEvent* event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // goes on to reject(), which keeps the DNS field
}

void TForm_mailGroup::reject()
{
    if (m_sending)
        return;
    if (m_opened) {
        guarded([this] {
            if (PrepareMailIni(AppDir))
                WriteMailDns(MailIniPath(AppDir), m_dns->text());
            else
                Msg::info(MailIniMissingText);
        });
        m_opened = false; // written once, whichever way the window closes
    }
    QDialog::reject();
}
