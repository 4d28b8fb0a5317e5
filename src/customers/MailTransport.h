#pragma once
// Sending one mail: through the shop's SMTP server (optionally over a SOCKS5 proxy), or straight to
// the mail exchanger of the recipient's domain. Both block until the server has answered; windows run
// them on a worker thread. Every outcome comes back as one result with the error text.

#include "customers/MailMessage.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace customers {

struct MailSettings;

enum class MailOutcome { Sent, BadAddress, NoExchanger, ConnectFailed, SendFailed };

struct MailResult {
    MailOutcome outcome = MailOutcome::Sent;
    // The server's own reply when it refused ("554 5.7.1 message rejected as spam"), else the
    // transport's words; empty when sent.
    QString error;
    // The server's refusal of the mail itself (its sender, a recipient, the message), 400 to 599; 0 when
    // it never got that far or the connection failed on the way.
    int refusalCode = 0;
    // The operator stopped the send before this recipient had the mail.
    bool cancelled = false;
    bool sent() const { return outcome == MailOutcome::Sent; }
};

// The sender of mail.ini, refused where it would change MAIL FROM or the From: header: the refusal
// ("发件人地址无效：…"); nothing for a plain address or none at all (the null sender).
std::optional<MailResult> RefusedSender(const QString& envelopeFrom);

// The composer's message for a failed send ("网络连接失败！\n…" or "邮件发送失败，请检查是否正确设置邮件
// 信息!\n…"); empty when the mail was sent.
QString ComposerFailureText(const MailResult& result);
// The queue's 状态 for an outcome: "发送成功", "地址无效", "解析失败", "连接失败", "发送失败".
QString QueueStateText(MailOutcome outcome);

struct SmtpEndpoint {
    QString host;
    int port = 25;
    bool implicitTls = false; // TLS from the first byte (the settings' port 465)
    // Authentication needs TLS (STARTTLS, or TLS from the start on 465) with a verified certificate or
    // the trusted one: a password never travels in clear. Without it TLS is used whenever the server
    // offers it, its certificate unchecked (nothing secret to protect).
    bool authenticate = false;
    QString user;
    QString password;
    bool verifyPeer = true;
    QString caFile; // extra trusted certificates; empty: the system's
    QString trustedFingerprint; // with a login: SHA-256 of one more certificate trusted as it is, as typed
    // SOCKS5 proxy; the proxy resolves the server's name.
    QString proxyHost;
    int proxyPort = 1080;
    QString proxyUser;
    QString proxyPassword;
    int connectTimeoutSeconds = 30;
    int timeoutSeconds = 300;
};

// A SHA-256 fingerprint as an operator types it ("AB:cd:…", colons or blanks between the bytes or
// none): its 64 hex digits in upper case; the empty text for an empty one; nothing when it is not one.
std::optional<QString> CertificateFingerprint(const QString& typed);

// The shop's SMTP server as the settings name it.
SmtpEndpoint SmtpEndpointFor(const MailSettings& settings);

// Sends the message to each recipient through the server. The sender (when not empty) and each
// recipient are checked first: an address that would change a command is refused, nothing is sent.
MailResult SendSmtp(const SmtpEndpoint& endpoint, const QString& envelopeFrom, const QStringList& recipients,
                    const QByteArray& message);

// The exchangers of a domain that takes no mail at all (a null MX, "MX 0 ."): the one empty name.
inline const QStringList NoMailExchanger{QString()};

// The mail exchangers of a domain.
class MailExchangerLookup {
public:
    virtual ~MailExchangerLookup() = default;
    // The exchangers in preference order; for a domain without MX record its own address (an empty
    // list: the domain's name itself); NoMailExchanger for a domain that takes no mail; nothing when
    // the name does not exist or cannot be resolved.
    virtual std::optional<QStringList> exchangers(const QString& domain, const QString& dnsServer) = 0;
    // The addresses of an exchanger's name, from the same server as its MX record: an operator who
    // names a DNS server may have a system resolver that does not work. An empty list leaves the name
    // to the system's resolver; nothing when it cannot be resolved.
    virtual std::optional<QStringList> addressesOf(const QString& host, const QString& dnsServer)
    {
        Q_UNUSED(host);
        Q_UNUSED(dnsServer);
        return QStringList();
    }
};

// Asks DNS: the given server, or the system's resolver when it is empty. Blocks (a worker's call).
class DnsMailExchangerLookup final : public MailExchangerLookup {
public:
    // How long one question may wait for its answer; the given server's ports (tests run one on a free
    // port; tcpPort 0: the same as port).
    explicit DnsMailExchangerLookup(int timeoutMs = 10000, quint16 port = 53, quint16 tcpPort = 0)
        : m_timeoutMs(timeoutMs), m_port(port), m_tcpPort(tcpPort)
    {
    }
    std::optional<QStringList> exchangers(const QString& domain, const QString& dnsServer) override;
    std::optional<QStringList> addressesOf(const QString& host, const QString& dnsServer) override;

private:
    int m_timeoutMs;
    quint16 m_port;
    quint16 m_tcpPort;
};

struct DirectOptions {
    QString dnsServer;
    int port = 25;
    MailExchangerLookup* lookup = nullptr; // nullptr: DNS
    int connectTimeoutSeconds = 30;
    // A domain's answer may name thousands of exchangers, each of which may take its full time-outs:
    // the most preferred few are tried, all of them within one deadline for the recipient.
    int maxExchangers = 5;
    int recipientSeconds = 600;
    // Set from another thread (the window's 取消): the attempt under way ends at once.
    const std::atomic<bool>* cancel = nullptr;
};

// Delivers to the exchangers of the recipient's domain, the next one when one cannot be reached or
// refuses for now (4xx); a permanent refusal of the mail (5xx) is the domain's answer. TLS when an
// exchanger offers it, unverified as between mail servers. The sender and the recipient are checked as
// for SendSmtp. Cancelled: the result says so (cancelled), sent to nobody.
MailResult SendDirect(const DirectOptions& options, const QString& envelopeFrom, const QString& recipient,
                      const QByteArray& message);

} // namespace customers

namespace customers {
// Runs the blocking work on a thread of its own while this thread's events go on (windows repaint,
// timers fire); returns its result.
MailResult RunOffThread(const std::function<MailResult()>& work);
} // namespace customers
