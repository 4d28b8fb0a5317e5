/*
 * Keeps a queue of mail addresses in the database and sends one mail to them. m_queue is only the
 * copy on show: adding, deleting and clearing write to the database first and then rebuild it
 * through reloadQueue. Sending reads the queue anew, runs the deliveries one after another on a
 * worker thread, and hands each outcome back to the window's thread, which stores it and colours
 * the row. Meanwhile the window runs a nested event loop, so it stays responsive; m_sending keeps
 * it from closing, and m_stopRequested is the flag both threads share.
 */
#include "customers/TForm_mailGroup.h"
#include "ui_TForm_mailGroup.h"

#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/NestedLoop.h"
#include "common/Session.h"
#include "customers/MailHistory.h"
#include "customers/MailSendingUi.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"
#include "customers/TForm_selCustomer.h"
#include "data/Db.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace customers;

namespace {
// The first cell of a row carries the queue entry's database id under this role. Deleting and
// reporting find the entry by it, not by the number on show.
constexpr int IdRole = Qt::UserRole + 1;
} // namespace

TForm_mailGroup::TForm_mailGroup(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_mailGroup>()), m_queue(new QStandardItemModel(0, 3, this))
{
    ui->setupUi(this);
    m_queue->setHorizontalHeaderLabels({tr("序号"), tr("地址"), tr("状态")});
    ui->DBGrid1->setModel(m_queue);
    ui->DBGrid1->setColumnWidth(1, 240);
    // Locked because the nested loop still delivers clicks during sending: a second send could
    // start, or rows could be deleted while their mails are on the way.
    m_lockWhileSending = {ui->Edit_DNS,    ui->ComboBox1,    ui->Edit_subject, ui->SpeedButton7,
                          ui->SpeedButton1, ui->ListBox1,     ui->RichEdit1,    ui->SpeedButton3,
                          ui->Edit_address, ui->SpeedButton4, ui->SpeedButton5, ui->SpeedButton6};

    SetUpAttachmentList(ui->ListBox1, ui->SpeedButton1);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, [this] { guarded([this] { chooseCustomer(); }); });
    connect(ui->SpeedButton4, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(ui->Edit_address, &QLineEdit::returnPressed, this, [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(ui->Edit_subject, &QLineEdit::returnPressed, ui->RichEdit1, [this] { ui->RichEdit1->setFocus(); });
    connect(ui->SpeedButton5, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton5Click(); }); });
    connect(ui->SpeedButton6, &QToolButton::clicked, this, [this] { guarded([this] { SpeedButton6Click(); }); });
    connect(ui->SpeedButton7, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButton7Click(); }); });
    // Only raises the flag. The worker reads it between two mails, and the direct delivery holds a
    // pointer to it.
    connect(ui->SpeedButton_stop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
}

TForm_mailGroup::~TForm_mailGroup() = default;

void TForm_mailGroup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    bool ok = false;
    guarded([&] { ok = FormShow(); });
    // Deferred until the event loop runs, since the dialog is still being shown here. The base
    // class's reject is called on purpose: the override could write the DNS field, which may not
    // have been filled.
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
    // From here on the DNS field belongs to the settings file, and reject writes it back.
    m_opened = true;
    ui->Edit_DNS->setText(ReadMailSettings(MailIniPath(AppDir), Secrets(), PasswordsWanted::None).dns);
    ui->Edit_address->setFocus();
    return true;
}

void TForm_mailGroup::reloadQueue(qint64 selectId)
{
    // Removing the rows keeps the headers and the column count, which clearing the whole model
    // would drop.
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
    // Without a match the first row becomes current; the default selectId of 0 is meant for that.
    if (m_queue->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_queue->index(select >= 0 ? select : 0, 0));
}

// Writes the state text and colours the whole row: red for the four failures, green for a mail
// sent. Any other text leaves both variants invalid, which takes away a colour set earlier.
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
    const QString address = ui->Edit_address->text().trimmed();
    if (!IsValidMailAddress(address)) {
        Msg::info(tr("邮件地址有误！"));
        ui->Edit_address->setFocus();
        return;
    }
    AddToMailQueue(MainDb(), address);
    // Reads the queue back and selects its last entry after adding. The address field is then
    // emptied and focused, so several addresses can be typed one after another with Enter.
    reloadQueue(MailQueueRows(MainDb()).isEmpty() ? 0 : MailQueueRows(MainDb()).last().id);
    ui->Edit_address->clear();
    ui->Edit_address->setFocus();
}

void TForm_mailGroup::SpeedButton5Click()
{
    const int row = ui->DBGrid1->currentIndex().row();
    if (row < 0 || row >= m_queue->rowCount())
        return;
    DeleteFromMailQueue(MainDb(), m_queue->item(row, 0)->data(IdRole).toLongLong());
    reloadQueue();
    // Keeps the cursor near the deleted row, as reloadQueue has just moved it to the top. With
    // five rows and index 4 deleted, four remain and min(4, 3) selects index 3; deleting index 1
    // selects the row that moved up into its place.
    if (m_queue->rowCount() > 0)
        ui->DBGrid1->setCurrentIndex(m_queue->index(std::min(row, m_queue->rowCount() - 1), 0));
}

void TForm_mailGroup::SpeedButton6Click()
{
    if (!Msg::confirmDestructive(tr("确定清空全部邮件吗？")))
        return;
    ClearMailQueue(MainDb());
    reloadQueue();
}

void TForm_mailGroup::chooseCustomer()
{
    TForm_selCustomer picker(this);
    ExecDialog(picker);
    // An empty NetName means no customer was picked, and the address typed so far stays.
    if (!picker.NetName.isEmpty()) {
        ui->Edit_address->setText(picker.Email);
        ui->Edit_address->setFocus();
    }
}

// Switches between editing and sending. The stop button is the one control enabled only while
// sending, and m_sending makes closeEvent and reject refuse.
void TForm_mailGroup::setBusy(bool busy)
{
    m_sending = busy;
    for (QWidget* w : m_lockWhileSending)
        w->setEnabled(!busy);
    ui->SpeedButton_stop->setEnabled(busy);
}

// Sends the mail in the mode chosen in the box. The checks come first, then the mail program's
// mode ends early with a link. The two other modes run the worker and return only after it has
// ended, so the locals it uses stay alive that long.
void TForm_mailGroup::SpeedButton7Click()
{
    const QString mode = ui->ComboBox1->currentText();
    const auto settings = LoadMailSettings(PasswordsFor(mode));
    if (!settings)
        return;
    const QString subject = ui->Edit_subject->text().trimmed();
    const QString body = ui->RichEdit1->toPlainText().trimmed();
    const QString dns = ui->Edit_DNS->text().trimmed();
    // The DNS server matters only to direct delivery, so a wrong entry does not hold up the other
    // modes.
    if (mode == ModeDirect && !IsValidDnsServer(dns)) {
        Msg::info(tr("DNS服务器IP地址有误！"));
        ui->Edit_DNS->setFocus();
        return;
    }
    ui->Label_progress->setText(tr("请梢等，准备发送中..."));
    const QList<MailQueueRow> rows = MailQueueRows(MainDb());

    // The desktop's program takes over from here, so no outcome is known and the rows keep their
    // states. Invalid addresses are left out without a message.
    if (mode == ModeMailClient) {
        QStringList addresses;
        for (const MailQueueRow& r : rows) {
            if (IsValidMailAddress(r.address))
                addresses << r.address.trimmed();
        }
        // In bcc: the customers do not see one another's addresses.
        OpenMailtoLink({}, subject, body, addresses);
        ui->ProgressBar1->setValue(0);
        return;
    }
    if (mode != ModeDirect && mode != ModeSmtp)
        return;

    QList<MailQueueRow> todo = rows;
    const qsizetype done = std::count_if(rows.begin(), rows.end(), [](const MailQueueRow& r) {
        return r.state == QueueStateText(MailOutcome::Sent);
    });
    // With five rows of which two are sent, answering no leaves three to send and the progress
    // counts to 3; answering yes sends to all five again. When nothing has been sent yet, no
    // question is asked.
    if (done > 0 && !Msg::askYesNo(tr("有%1个地址已经发送成功，是否再次发送？").arg(done))) {
        todo.removeIf([](const MailQueueRow& r) { return r.state == QueueStateText(MailOutcome::Sent); });
    }

    const QStringList paths = AttachmentPaths(ui->ListBox1);
    MailJob job = PrepareMailJob(*settings, subject, body, mode == ModeSmtp, smtpCaFile, directOptions, dns);
    // 停止 also ends the delivery under way, which may wait on an exchanger for minutes.
    job.direct.cancel = &m_stopRequested;
    const int total = int(todo.size());

    // The maximum is at least 1 because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator.
    ui->ProgressBar1->setRange(0, std::max(1, total));
    ui->ProgressBar1->setValue(0);
    // Cleared before the worker starts; a stop left over from the last run would end this one at
    // once.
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
        ui->Label_progress->setText(u"当前进度:%1/%2"_s.arg(finished).arg(total));
        ui->ProgressBar1->setValue(finished);
    };
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QString failed;
        // The attachments are read once, on the worker, and reused for each mail. If that fails,
        // every valid address still to be handled gets the failed state, while a bad address keeps
        // its own.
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
                r = SendMailJob(job, {row.address.trimmed()}, *files);
            }
            if (r.cancelled)
                break; // the row stays as it was: the mail did not go

            const QString state = QueueStateText(r.outcome);
            const qint64 id = row.id;
            // Blocks the worker until the window's thread has run the report, so the database and
            // the widgets are touched on that thread alone and the outcomes arrive in order. It
            // needs that thread to be running an event loop; waiting for the worker without one
            // would lock both threads.
            QMetaObject::invokeMethod(this, [report, id, state] { report(id, state); }, Qt::BlockingQueuedConnection);
        }
    }));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // With nothing to send, the worker may have ended already and the loop is not needed. If it
    // ends just after this test, the quit is queued to this thread and ends the loop once it runs.
    if (!worker->isFinished())
        RunNestedLoop(loop, windowTitle());
    // The finished signal comes shortly before the thread has really ended, and destroying a
    // QThread that still runs aborts the program.
    worker->wait();
    setBusy(false);
    ui->Label_progress->setText(tr("发送完毕！"));
    ui->ProgressBar1->setValue(0);
}

void TForm_mailGroup::closeEvent(QCloseEvent* event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event); // goes on to reject(), which keeps the DNS field
}

// Escape and the window's close button both arrive here. While sending nothing happens, since the
// worker still uses this window.
void TForm_mailGroup::reject()
{
    if (m_sending)
        return;
    if (m_opened) {
        guarded([this] {
            if (PrepareMailIni(AppDir))
                WriteMailDns(MailIniPath(AppDir), ui->Edit_DNS->text());
            else
                Msg::info(MailIniMissingText);
        });
        m_opened = false; // written once, whichever way the window closes
    }
    QDialog::reject();
}
