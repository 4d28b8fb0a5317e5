#include "admin/TForm_feedback.h"

#include "admin/TForm_netset.h"
#include "common/DialogWidget.h"
#include "common/Msg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TForm_feedback::TForm_feedback(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(this)), Edit2(new QLineEdit(this)), Edit3(new QLineEdit(this)),
      Memo1(new QPlainTextEdit(this)), BitBtn3(new QPushButton(u"设置代理"_s, this)),
      BitBtn1(new QPushButton(u"发送[&S]"_s, this)), BitBtn2(new QPushButton(u"关闭[&C]"_s, this)),
      m_sender(new feedback::FeedbackSender(this))
{
    setObjectName(u"TForm_feedback"_s);
    setWindowTitle(u"用户反馈"_s);
    Edit1->setObjectName(u"Edit1"_s);
    Edit2->setObjectName(u"Edit2"_s);
    Edit3->setObjectName(u"Edit3"_s);
    Memo1->setObjectName(u"Memo1"_s);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    for (QPushButton* b : {BitBtn3, BitBtn1, BitBtn2})
        b->setAutoDefault(false);

    const auto label = [this](const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    auto* form = new QFormLayout;
    form->addRow(label("Label1", u"您的姓名："_s, Edit1), Edit1);
    form->addRow(label("Label2", u"地区："_s, Edit3), Edit3);
    form->addRow(label("Label3", u"电子邮件："_s, Edit2), Edit2);
    form->addRow(label("Label4", u"您的建议："_s, Memo1), Memo1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(Edit1, &QLineEdit::returnPressed, Edit3, [this] { Edit3->setFocus(); });
    connect(Edit3, &QLineEdit::returnPressed, Edit2, [this] { Edit2->setFocus(); });
    connect(Edit2, &QLineEdit::returnPressed, Memo1, [this] { Memo1->setFocus(); });
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_feedback::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_feedback::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_sender, &feedback::FeedbackSender::finished, this, &TForm_feedback::sent);
    Edit1->setFocus();
}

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
    const QString suggestion = Memo1->toPlainText().trimmed();
    if (suggestion.isEmpty()) {
        Msg::info(u"您的建议内容不能为空，请重新输入！"_s);
        Memo1->setFocus();
        return;
    }
    const QUrl address = feedback::FeedbackAddress();
    if (address.isEmpty()) {
        Msg::info(u"没有设置意见反馈的地址（config.ini 的 [Web] Feedback）。"_s);
        return;
    }
    const feedback::Proxy proxy{UseProxy == u"true"_s, ProxyServer, ServerPort};
    BitBtn1->setEnabled(false);
    m_sender->send(address,
                   feedback::FeedbackBody(Edit1->text().trimmed(), Edit2->text().trimmed(), suggestion,
                                          Edit3->text().trimmed()),
                   proxy);
}

bool TForm_feedback::sending() const { return m_sender->busy(); }

void TForm_feedback::sent(feedback::SendResult result)
{
    BitBtn1->setEnabled(true);
    Msg::info(feedback::ResultMessage(result));
    Q_EMIT sendFinished();
}
