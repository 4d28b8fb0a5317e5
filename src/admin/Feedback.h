#pragma once
// "用户反馈": a suggestion posted to the feedback address of config.ini ([Web] Feedback, empty by
// default), optionally through an HTTP proxy that lives only as long as the feedback form.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class HttpFetch;
struct HttpAnswer;

namespace feedback {

// The form body "Name=…&Tel=…&Content=…&Zip=…" (Tel carries the e-mail address, Zip the region), each
// value percent-encoded as UTF-8, so that "&", "=", "+" and line breaks typed by the operator arrive
// as typed.
QByteArray FeedbackBody(const QString& name, const QString& email, const QString& suggestion,
                        const QString& region);

// The feedback address from config.ini; an empty URL when it is not set or is not http or https.
QUrl FeedbackAddress();

// The proxy dialog's port: a number, and for a proxy in use one from 1 to 65535.
enum class PortCheck { Ok, NotInteger, OutOfRange };
PortCheck CheckPort(const QString& text, bool proxyUsed, int* port);

struct Proxy {
    bool use = false;
    QString server;
    int port = 0;
};

enum class SendResult { Sent, Refused, NetworkError };
// "发送成功", "发送失败！" (the server answered outside 2xx) or "网路故障，发送失败！".
QString ResultMessage(SendResult result);

// One post at a time, without blocking the window: the answer comes back by finished(). Redirects are
// followed; a post that has not finished within the timeout is abandoned as a network failure.
class FeedbackSender : public QObject {
    Q_OBJECT

public:
    explicit FeedbackSender(QObject* parent = nullptr);

    void send(const QUrl& address, const QByteArray& body, const Proxy& proxy, int timeoutMs = 30000);
    bool busy() const;

Q_SIGNALS:
    void finished(feedback::SendResult result);

private:
    void replied(const HttpAnswer& answer);

    HttpFetch* m_http;
};

} // namespace feedback
