/*
 * Gathers the operator's texts, checks them and passes them to a FeedbackSender, which works on
 * after the click has returned and reports through its finished signal. BitBtn1Click starts a post
 * and sent() closes it, so the send button is off between the two. The proxy values are public
 * fields, edited by a second dialog and read when the post starts.
 */
#include "admin/TForm_feedback.h"
#include "ui_TForm_feedback.h"

#include "common/FormUi.h"

#include "admin/TForm_netset.h"
#include "common/DialogWidget.h"
#include "common/Msg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

TForm_feedback::TForm_feedback(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_feedback), m_sender(new feedback::FeedbackSender(this))
{
    // Edit1 holds the name, Edit3 the region, Edit2 the e-mail address, Memo1 the suggestion.
    ui->setupUi(this);
    EnterPressesOnlyTheFocusedButton(this);
    connect(ui->Edit1, &QLineEdit::returnPressed, ui->Edit3, [this] { ui->Edit3->setFocus(); });
    connect(ui->Edit3, &QLineEdit::returnPressed, ui->Edit2, [this] { ui->Edit2->setFocus(); });
    connect(ui->Edit2, &QLineEdit::returnPressed, ui->Memo1, [this] { ui->Memo1->setFocus(); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_feedback::BitBtn3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_feedback::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_sender, &feedback::FeedbackSender::finished, this, &TForm_feedback::sent);
    ui->Edit1->setFocus();
}

TForm_feedback::~TForm_feedback() { delete ui; }

// The three values are copied in and, whichever way the dialog ends, copied back, as the result of
// ExecDialog is not looked at. What a cancel keeps therefore depends on the fields TForm_netset
// leaves behind.
void TForm_feedback::BitBtn3Click()
{
    TForm_netset dialog(this);
    dialog.UseProxy = UseProxy;
    dialog.ProxyServer = ProxyServer;
    dialog.ServerPort = ServerPort;
    ExecDialog(dialog);
    UseProxy = dialog.UseProxy;
    ProxyServer = dialog.ProxyServer;
    ServerPort = dialog.ServerPort;
}

void TForm_feedback::BitBtn1Click()
{
    if (m_sender->busy())
        return;
    const QString suggestion = ui->Memo1->toPlainText().trimmed();
    if (suggestion.isEmpty()) {
        Msg::info(u"您的建议内容不能为空，请重新输入！"_s);
        ui->Memo1->setFocus();
        return;
    }
    const QUrl address = feedback::FeedbackAddress();
    if (address.isEmpty()) {
        Msg::info(u"没有设置意见反馈的地址（config.ini 的 [Web] Feedback）。"_s);
        return;
    }
    // UseProxy is a text, and just the exact "true" turns the proxy on; "True" or "1" would count
    // as off.
    const feedback::Proxy proxy{UseProxy == u"true"_s, ProxyServer, ServerPort};
    // Switched off before send(), so that a finish reported from within send() could still switch
    // it on again in sent().
    ui->BitBtn1->setEnabled(false);
    m_sender->send(address,
                   feedback::FeedbackBody(ui->Edit1->text().trimmed(), ui->Edit2->text().trimmed(), suggestion,
                                          ui->Edit3->text().trimmed()),
                   proxy);
}

bool TForm_feedback::sending() const { return m_sender->busy(); }

void TForm_feedback::sent(feedback::SendResult result)
{
    ui->BitBtn1->setEnabled(true);
    Msg::info(feedback::ResultMessage(result));
    Q_EMIT sendFinished();
}
