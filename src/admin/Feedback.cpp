/*
 * Turns the operator's typed feedback into one HTTP form post and its outcome into a message.
 * FeedbackAddress and FeedbackBody supply the target and the form data, and CheckPort vets the
 * proxy port before a Proxy is filled. FeedbackSender hands all of it to its HttpFetch child,
 * whose answer comes back through replied() and leaves as the finished signal. ResultMessage words
 * that result for the operator.
 */
#include "admin/Feedback.h"

#include "common/Globals.h"
#include "common/HttpFetch.h"
#include "common/IniFile.h"

#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace feedback {

QByteArray FeedbackBody(const QString& name, const QString& email, const QString& suggestion,
                        const QString& region)
{
    // Every value is encoded beforehand: QUrlQuery alone would leave "+" as it is, which a form reader
    // takes for a blank.
    QUrlQuery query;
    const auto add = [&query](const QString& key, const QString& value) {
        // Percent-encoded text is pure ASCII, so the Latin-1 conversion loses nothing: "a+b" goes
        // in as "a%2Bb".
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(u"Name"_s, name);
    add(u"Tel"_s, email);
    add(u"Content"_s, suggestion);
    add(u"Zip"_s, region);
    return query.query(QUrl::FullyEncoded).toLatin1();
}

QUrl FeedbackAddress()
{
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    const QUrl url(config.value(u"Web"_s, u"Feedback"_s).trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An unset value gives an empty URL, which is not valid, so it ends here like a mistyped one.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return {};
    return url;
}

PortCheck CheckPort(const QString& text, bool proxyUsed, int* port)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return PortCheck::NotInteger;
    // Without a proxy the range is not checked: 70000 passes then, while blank text is still
    // NotInteger. The caller's port is written only on Ok.
    if (proxyUsed && (value < 1 || value > 65535))
        return PortCheck::OutOfRange;
    if (port)
        *port = value;
    return PortCheck::Ok;
}

QString ResultMessage(SendResult result)
{
    switch (result) {
    case SendResult::Sent:
        return u"发送成功"_s;
    case SendResult::Refused:
        return u"发送失败！"_s;
    case SendResult::NetworkError:
        break;
    }
    return u"网路故障，发送失败！"_s;
}

namespace {
constexpr qint64 FeedbackAnswerLimit = 64 * 1024;
} // namespace

FeedbackSender::FeedbackSender(QObject* parent) : QObject(parent), m_http(new HttpFetch(this)) {}

bool FeedbackSender::busy() const { return m_http->busy(); }

void FeedbackSender::send(const QUrl& address, const QByteArray& body, const Proxy& proxy, int timeoutMs)
{
    // A second send during a running post is dropped and gets no finished signal of its own.
    if (busy())
        return;
    HttpRequest request;
    request.url = address;
    request.form = body;
    // Only the answer's status is read; a page of its own is cut as it arrives.
    request.limit = FeedbackAnswerLimit;
    request.totalMs = timeoutMs;
    if (proxy.use) {
        request.proxyHost = proxy.server;
        request.proxyPort = proxy.port;
    }
    m_http->fetch(request, [this](const HttpAnswer& answer) { replied(answer); });
}

void FeedbackSender::replied(const HttpAnswer& answer)
{
    SendResult result = SendResult::NetworkError;
    // Status 204 gives Sent and 404 gives Refused; without a positive status the result stays
    // NetworkError.
    if (answer.status > 0) {
        // The server answered: only its final status counts, whatever became of the rest.
        result = answer.status >= 200 && answer.status < 300 ? SendResult::Sent : SendResult::Refused;
    }
    Q_EMIT finished(result);
}

} // namespace feedback
