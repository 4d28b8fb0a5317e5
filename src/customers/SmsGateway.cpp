#include "customers/SmsGateway.h"

#include "common/Globals.h"
#include "common/HttpFetch.h"
#include "common/IniFile.h"
#include "html/HtmlSource.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QStringEncoder>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace customers {

QUrl SmsServiceBase(const QString& key)
{
    IniFile config(AppPath(u"config.ini"_s));
    config.load();
    QString text = config.value(u"Web"_s, key).trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return {};
    return url;
}

bool SmsLoginInClear()
{
    const QUrl account = SmsServiceBase(SmsAccountKey);
    if (account.isEmpty() || account.scheme().compare(u"http"_s, Qt::CaseInsensitive) != 0)
        return false;
    const QString host = account.host();
    return host.compare(u"localhost"_s, Qt::CaseInsensitive) != 0 && !QHostAddress(host).isLoopback();
}

QString SmsAddressMissingText(const QString& key)
{
    return u"没有设置短信服务的地址（config.ini 的 [Web] %1）。"_s.arg(key);
}

QByteArray SmsQueryValue(const QString& value)
{
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(value);
    return bytes.toPercentEncoding();
}

QString SmsAnswerText(const QByteArray& body, const QByteArray& contentType)
{
    QString text;
    const qsizetype at = contentType.toLower().indexOf("charset=");
    QByteArray charset = at >= 0 ? contentType.mid(at + 8).trimmed() : QByteArray();
    if (charset.startsWith('"'))
        charset = charset.mid(1, charset.indexOf('"', 1) - 1);
    if (const qsizetype end = charset.indexOf(';'); end >= 0)
        charset = charset.left(end);
    QStringDecoder named(charset.constData());
    if (!charset.isEmpty() && named.isValid()) {
        text = named.decode(body);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(body);
        if (utf8.hasError())
            text = QStringDecoder("GB18030").decode(body);
    }
    if (!contentType.toLower().contains("html") && !text.contains(u'<'))
        return text;
    // Its text read by our own reader, in one pass: Qt's importer would build the page's tables (a
    // few KB of spans make hundreds of MB) only to throw them away.
    return html::HtmlSource(text).plainText();
}

SmsGateway::SmsGateway(QObject* parent) : QObject(parent), m_http(new HttpFetch(this))
{
    m_http->setKeepCookies(true);
}

quint64 SmsGateway::get(const QUrl& url, std::function<void(const HttpAnswer&)> done)
{
    HttpRequest request;
    request.url = url;
    request.limit = SmsAnswerLimit;
    request.totalMs = SmsAnswerTimeMs;
    return m_http->fetch(request, std::move(done));
}

void SmsGateway::reset()
{
    m_http->drop(std::exchange(m_login, 0));
    m_waiting.clear();
    m_areaCode.clear();
}

bool SmsGateway::login(const QString& number, const QString& password, const QString& areaCode)
{
    reset();
    const QUrl account = SmsServiceBase(SmsAccountKey);
    const QUrl service = SmsServiceBase(SmsServiceKey);
    if (account.isEmpty() || service.isEmpty()) {
        Q_EMIT failed(SmsAddressMissingText(account.isEmpty() ? SmsAccountKey : SmsServiceKey));
        return false;
    }
    if (!m_clearTextAllowed && SmsLoginInClear()) {
        Q_EMIT failed(SmsInClearRefusedText);
        return false;
    }
    const QByteArray query = "username=" + SmsQueryValue(number) + "&url=" +
                             SmsQueryValue(service.toString() + u"/index.php"_s) +
                             "&password=" + SmsQueryValue(password);
    QUrl url = account;
    url.setPath(account.path() + u"/in.jsp"_s);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    m_areaCode = areaCode;
    m_login = get(url, [this](const HttpAnswer& answer) { loginEnded(answer); });
    return true;
}

void SmsGateway::loginEnded(const HttpAnswer& answer)
{
    m_login = 0;
    // Once the service answered, its final status alone says whether the login went, whatever became
    // of the page after it (cut past the limit, or too slow), as the feedback sender reads its own
    // answer: a 200 is a login, a 500 is named a 500.
    if (answer.status == 0 || answer.status >= 400) {
        m_areaCode.clear();
        m_waiting.clear();
        // The client's texts name the host only: the login's address holds the password.
        Q_EMIT failed(SmsLoginFailedText + (answer.status > 0 ? u"HTTP %1"_s.arg(answer.status) : answer.why));
        return;
    }
    Q_EMIT loggedIn();
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting& w : waiting)
        startSend(w.number, w.text);
}

void SmsGateway::send(const QString& number, const QString& text)
{
    if (m_login) {
        m_waiting.append({number, text});
        return;
    }
    startSend(number, text);
}

void SmsGateway::startSend(const QString& number, const QString& text)
{
    const QUrl service = SmsServiceBase(SmsServiceKey);
    if (service.isEmpty()) {
        Q_EMIT failed(SmsAddressMissingText(SmsServiceKey));
        return;
    }
    const QByteArray query = "phone=" + SmsQueryValue(number) + "&message=" + SmsQueryValue(text) +
                             "&send=1&hebeisend=&linkid=" + SmsQueryValue(m_areaCode);
    QUrl url = service;
    url.setPath(service.path() + u"/service/sendmsg_pop.php"_s);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    get(url, [this](const HttpAnswer& answer) {
        // A page that came, even one the connection broke off, is shown; a cut one is not.
        if (answer.cut() || (!answer.done() && answer.body.isEmpty())) {
            Q_EMIT failed(u"短信发送失败："_s + answer.why);
            return;
        }
        Q_EMIT answered(SmsAnswerText(answer.body, answer.contentType));
    });
}

} // namespace customers
