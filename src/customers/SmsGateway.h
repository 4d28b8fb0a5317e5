#pragma once
// The outside text-message web service: a login with the sender's account, then the send of one
// message. One gateway per text-message window: its cookie jar keeps the login for the sends that
// follow. Requests run on the HTTP client's workers; the window is told by signals.
// The service's two base addresses are settings (config.ini [Web] SmsAccount for the login,
// SmsService for the sending pages), empty by default.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class HttpFetch;
struct HttpAnswer;

namespace customers {

// The base address of a [Web] key when it is an http or https address with a host; else empty.
QUrl SmsServiceBase(const QString& key);
inline const QString SmsAccountKey = QStringLiteral("SmsAccount");
inline const QString SmsServiceKey = QStringLiteral("SmsService");
// The login carries the account's password in its address: over plain http it crosses the network
// readable by anyone on the way. True when the login address is http to another machine (loopback
// never leaves this one).
bool SmsLoginInClear();
inline const QString SmsInClearWarning =
    QStringLiteral("注意：短信服务的地址以 http:// 开头，手机帐号的密码将以明文在网络上传送。请改用 https:// 地址。");
inline const QString SmsInClearQuestion =
    QStringLiteral("短信服务的地址以 http:// 开头：登录时手机帐号的密码将以明文在网络上传送，途中的任何人都能看到。\n仍然要登录吗？");
inline const QString SmsInClearRefusedText = QStringLiteral("短信服务的地址不是 https://，没有登录：密码不以明文传送。");
// What the operator is told when a base address is not set.
QString SmsAddressMissingText(const QString& key);

// A value for a query of the service: its GB18030 bytes (GBK for every GBK character), every byte
// other than an unreserved one percent-encoded.
QByteArray SmsQueryValue(const QString& value);

// The service's answer page as plain text: HTML is reduced to its text (no link followed, no picture
// or style fetched, no script run, no table built).
QString SmsAnswerText(const QByteArray& body, const QByteArray& contentType);
// The most of an answer that is taken, headers included: the service answers a line or two. An answer
// is given up when it has not come whole within the time.
constexpr qint64 SmsAnswerLimit = 64 * 1024;
constexpr int SmsAnswerTimeMs = 30000;

class SmsGateway : public QObject {
    Q_OBJECT

public:
    explicit SmsGateway(QObject* parent = nullptr);

    // Starts the login of one account; a login still running is dropped together with the sends
    // waiting on it. The area code counts as current from here on (the send waits for the answer).
    // False, with failed() emitted, when the base addresses are not set, or when the login would go
    // in clear and that is not allowed.
    bool login(const QString& number, const QString& password, const QString& areaCode);
    // Drops the login in progress and the sends waiting on it; no area code afterwards.
    void reset();
    // The area code of the login in progress or done; empty before one and after a failed one.
    QString areaCode() const { return m_areaCode; }
    bool loginPending() const { return m_login != 0; }
    // Whether a login may go over plain http (SmsLoginInClear); off until the operator agreed.
    void setClearTextAllowed(bool allowed) { m_clearTextAllowed = allowed; }
    bool clearTextAllowed() const { return m_clearTextAllowed; }
    // Sends one message with the current area code, after the login's answer when it is still running.
    void send(const QString& number, const QString& text);

Q_SIGNALS:
    void loggedIn();
    // The service's answer to a send, as plain text.
    void answered(const QString& text);
    // A failure in the operator's words; no address holding a password is part of it.
    void failed(const QString& message);

private:
    void startSend(const QString& number, const QString& text);
    void loginEnded(const HttpAnswer& answer);
    quint64 get(const QUrl& url, std::function<void(const HttpAnswer&)> done);

    HttpFetch* m_http;
    quint64 m_login = 0; // the login's request while it runs
    QString m_areaCode;
    bool m_clearTextAllowed = false;
    struct Waiting {
        QString number;
        QString text;
    };
    QList<Waiting> m_waiting;
};

inline const QString SmsLoginFailedText = QStringLiteral("短信帐号登录失败：");

} // namespace customers
