#pragma once
// "用户反馈": the operator's name, region, e-mail address and suggestion, posted to the feedback
// address of config.ini; the proxy set through "设置代理" holds only while the form is open.

#include "admin/Feedback.h"

#include <QDialog>

namespace Ui {
class TForm_feedback;
}

class TForm_feedback : public QDialog {
    Q_OBJECT

public:
    explicit TForm_feedback(QWidget* parent = nullptr);
    ~TForm_feedback() override;

    QString UseProxy = QStringLiteral("false");
    QString ProxyServer;
    int ServerPort = 0;

    void BitBtn3Click(); // 设置代理
    void BitBtn1Click(); // 发送[&S]
    bool sending() const;

Q_SIGNALS:
    // A post has ended and its outcome has been told.
    void sendFinished();

private:
    void sent(feedback::SendResult result);

    Ui::TForm_feedback* ui;
    feedback::FeedbackSender* m_sender;
};
