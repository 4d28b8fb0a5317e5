#include "customers/MailTransport.h"

#include "common/HttpFetch.h"
#include "common/NestedLoop.h"
#include "customers/MailSettings.h"

#include <QEventLoop>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <ares.h>
#include <arpa/nameser.h>
#include <cstring>
#include <curl/curl.h>
#include <poll.h>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

using namespace Qt::Literals::StringLiterals;

namespace customers {

QString ComposerFailureText(const MailResult& result)
{
    switch (result.outcome) {
    case MailOutcome::Sent:
        return {};
    case MailOutcome::NoExchanger:
    case MailOutcome::ConnectFailed:
        return u"网络连接失败！\n"_s + result.error;
    case MailOutcome::BadAddress:
    case MailOutcome::SendFailed:
        break;
    }
    return u"邮件发送失败，请检查是否正确设置邮件信息!\n"_s + result.error;
}

QString QueueStateText(MailOutcome outcome)
{
    switch (outcome) {
    case MailOutcome::Sent:
        return u"发送成功"_s;
    case MailOutcome::BadAddress:
        return u"地址无效"_s;
    case MailOutcome::NoExchanger:
        return u"解析失败"_s;
    case MailOutcome::ConnectFailed:
        return u"连接失败"_s;
    case MailOutcome::SendFailed:
        break;
    }
    return u"发送失败"_s;
}

std::optional<QString> CertificateFingerprint(const QString& typed)
{
    QString hex;
    for (const QChar c : typed) {
        if (c == u':' || c.isSpace())
            continue;
        const QChar u = c.toUpper();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return std::nullopt;
        hex += u;
    }
    if (!hex.isEmpty() && hex.size() != 64)
        return std::nullopt;
    return hex;
}

SmtpEndpoint SmtpEndpointFor(const MailSettings& s)
{
    SmtpEndpoint e;
    e.host = s.smtpServer.trimmed();
    e.port = s.port;
    e.implicitTls = s.port == 465;
    e.authenticate = s.authenticate;
    e.user = s.userId;
    e.password = s.password;
    e.trustedFingerprint = s.certFingerprint.trimmed();
    if (s.useProxy) {
        e.proxyHost = s.proxyHost.trimmed();
        e.proxyPort = s.proxyPort;
        if (s.proxyNeedsAuth) {
            e.proxyUser = s.proxyUser;
            e.proxyPassword = s.proxyPassword;
        }
    }
    return e;
}

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype left = up->data->size() - up->pos;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    if (n > 0)
        std::memcpy(buffer, up->data->constData() + up->pos, size_t(n));
    up->pos += n;
    return size_t(n);
}

// What the conversation reached: whether the mail transaction began (MAIL FROM went out), and the
// first refusal (4xx or 5xx) the server gave after that, which ended it; a QUIT may still follow. The
// server's own words go to the operator: those of that refusal, or of the refusal before the
// transaction that ended the conversation (a greeting, a login turned down).
struct Conversation {
    bool mailSent = false;
    int refusal = 0;
    QByteArray refusalWords;
    int lastRefused = 0;
    QByteArray lastRefusedWords;
    QByteArray reply; // the reply being read, its lines joined
};

// A reply is shown, never parsed further: a server that talks on is cut short.
constexpr qsizetype MaxReplyBytes = 512;

void TakeReplyLine(Conversation& c, QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    if (line.size() < 3)
        return;
    bool ok = false;
    const int code = line.first(3).toInt(&ok);
    if (!ok)
        return;
    // "550-first line", "550-…", "550 last line": one reply, its code once.
    const QByteArrayView text = line.size() > 4 ? line.sliced(4).trimmed() : QByteArrayView();
    if (c.reply.isEmpty())
        c.reply = line.first(3).toByteArray();
    if (!text.isEmpty() && c.reply.size() < MaxReplyBytes)
        c.reply += ' ' + text.toByteArray();
    if (line.size() > 3 && line[3] == '-')
        return; // more lines follow
    const QByteArray reply = std::exchange(c.reply, QByteArray()).left(MaxReplyBytes);
    if (code < 400 || code >= 600)
        return;
    c.lastRefused = code;
    c.lastRefusedWords = reply;
    if (c.mailSent && c.refusal == 0) {
        c.refusal = code;
        c.refusalWords = reply;
    }
}

int Trace(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* c = static_cast<Conversation*>(user);
    const QByteArrayView line(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && line.startsWith("MAIL FROM:"))
        c->mailSent = true;
    else if (type == CURLINFO_HEADER_IN)
        TakeReplyLine(*c, line);
    return 0;
}

// What a server wrote, fit for a message box: UTF-8 (a server may speak it), without control
// characters.
QString ServerWords(const QByteArray& reply)
{
    QString text = QString::fromUtf8(reply);
    text.removeIf([](QChar ch) { return ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format; });
    return text.simplified();
}

// Failures before the server took the sender: the connection, the proxy, TLS, the login.
bool IsConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
    case CURLE_PROXY:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

struct CurlHandle {
    CURL* curl = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* resolve = nullptr;
    CurlHandle() : curl(curl_easy_init()) {}
    ~CurlHandle()
    {
        curl_slist_free_all(resolve);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;
};

// One certificate the operator trusts by its fingerprint, besides the CAs.
struct TrustedCertificate {
    QString fingerprint; // 64 upper-case hex digits
    QByteArray host;     // the server's name or address, checked for any other certificate
};

// OpenSSL's verify step: the trusted certificate passes as it is (its issuer and its names do not
// matter: the operator chose it); any other is verified against the CAs, its name included.
int VerifyCertificate(X509_STORE_CTX* ctx, void* arg)
{
    const auto* trusted = static_cast<const TrustedCertificate*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (leaf && X509_digest(leaf, EVP_sha256(), digest, &length) == 1 &&
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex().toUpper()) ==
            trusted->fingerprint) {
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
    if (QHostAddress(QString::fromUtf8(trusted->host)).isNull())
        X509_VERIFY_PARAM_set1_host(param, trusted->host.constData(), size_t(trusted->host.size()));
    else
        X509_VERIFY_PARAM_set1_ip_asc(param, trusted->host.constData());
    return X509_verify_cert(ctx);
}

CURLcode SetUpTrustedCertificate(CURL*, void* sslContext, void* arg)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), VerifyCertificate, arg);
    return CURLE_OK;
}

struct Attempt {
    QString host;
    QStringList addresses; // the host's addresses, found already; empty: curl resolves it
    int port = 25;
    bool implicitTls = false;
    curl_usessl tls = CURLUSESSL_TRY;
    bool verifyPeer = true;
    QString caFile;
    QString trustedFingerprint; // with verifyPeer: one more certificate trusted as it is
    QString user;
    QString password;
    QString proxy; // socks5h://host:port
    QString proxyUser;
    QString proxyPassword;
    int connectTimeout = 30;
    int timeout = 300;
    qint64 timeoutMs = 0; // when set, in place of timeout
    const std::atomic<bool>* cancel = nullptr;
};

// curl asks at least once a second, also while it connects: a cancelled send ends there.
int StopWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

const QString Cancelled = QStringLiteral("已取消");

MailResult Perform(const Attempt& a, const QString& envelopeFrom, const QStringList& recipients,
                   const QByteArray& message)
{
    GlobalInit();
    CurlHandle h;
    if (!h.curl)
        return {MailOutcome::ConnectFailed, u"curl_easy_init"_s};
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray url = ((a.implicitTls ? u"smtps://"_s : u"smtp://"_s) + HostForUrl(a.host) + u':' +
                            QString::number(a.port))
                               .toUtf8();
    const QByteArray from = ('<' + envelopeFrom.trimmed() + '>').toUtf8();
    const QByteArray user = a.user.toUtf8();
    const QByteArray password = a.password.toUtf8();
    const QByteArray proxy = a.proxy.toUtf8();
    const QByteArray proxyUser = a.proxyUser.toUtf8();
    const QByteArray proxyPassword = a.proxyPassword.toUtf8();
    const QByteArray caFile = a.caFile.toUtf8();
    QList<QByteArray> rcpts;
    for (const QString& r : recipients) {
        rcpts << ('<' + r + '>').toUtf8();
        h.recipients = curl_slist_append(h.recipients, rcpts.last().constData());
    }
    Upload up{&message};

    curl_easy_setopt(h.curl, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h.curl, CURLOPT_NOSIGNAL, 1L);
    // The system's lookup of the server's name cannot be interrupted, and a DNS server that never
    // answers holds it for as long as the system's resolver waits (a minute and more). curl gives up at
    // the connect timeout all the same and leaves the lookup's thread behind, to end and free itself
    // when the resolver gives up, instead of waiting for it.
    curl_easy_setopt(h.curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h.curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(h.curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h.curl, CURLOPT_MAIL_RCPT, h.recipients);
    curl_easy_setopt(h.curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h.curl, CURLOPT_READFUNCTION, ReadChunk);
    curl_easy_setopt(h.curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(h.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(h.curl, CURLOPT_USE_SSL, long(a.tls));
    curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYPEER, a.verifyPeer ? 1L : 0L);
    curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYHOST, a.verifyPeer ? 2L : 0L);
    // A certificate names a server in its ASCII (ACE) form.
    TrustedCertificate trusted{a.trustedFingerprint,
                               QHostAddress(a.host).isNull() ? QUrl::toAce(a.host) : a.host.toLatin1()};
    if (a.verifyPeer && !trusted.fingerprint.isEmpty()) {
        // The verify step checks the name of any other certificate itself (VerifyCertificate).
        curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h.curl, CURLOPT_SSL_CTX_FUNCTION, SetUpTrustedCertificate);
        curl_easy_setopt(h.curl, CURLOPT_SSL_CTX_DATA, &trusted);
    }
    if (!caFile.isEmpty())
        curl_easy_setopt(h.curl, CURLOPT_CAINFO, caFile.constData());
    if (!a.addresses.isEmpty()) {
        QStringList addresses;
        for (const QString& address : a.addresses)
            addresses << HostForUrl(address);
        const QByteArray entry = (a.host + u':' + QString::number(a.port) + u':' + addresses.join(u',')).toUtf8();
        h.resolve = curl_slist_append(h.resolve, entry.constData());
        curl_easy_setopt(h.curl, CURLOPT_RESOLVE, h.resolve);
    }
    curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, long(a.connectTimeout));
    if (a.timeoutMs > 0)
        curl_easy_setopt(h.curl, CURLOPT_TIMEOUT_MS, long(a.timeoutMs));
    else
        curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, long(a.timeout));
    if (a.cancel) {
        curl_easy_setopt(h.curl, CURLOPT_XFERINFOFUNCTION, StopWhenCancelled);
        curl_easy_setopt(h.curl, CURLOPT_XFERINFODATA, a.cancel);
        curl_easy_setopt(h.curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (!user.isEmpty() || !password.isEmpty()) {
        curl_easy_setopt(h.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h.curl, CURLOPT_PASSWORD, password.constData());
    }
    if (!proxy.isEmpty()) {
        curl_easy_setopt(h.curl, CURLOPT_PROXY, proxy.constData());
        if (!proxyUser.isEmpty() || !proxyPassword.isEmpty()) {
            curl_easy_setopt(h.curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h.curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    } else {
        curl_easy_setopt(h.curl, CURLOPT_PROXY, ""); // no proxy from the environment either
    }
    // The reply codes tell a refused mail from a failed connection; the trace carries them.
    Conversation conversation;
    curl_easy_setopt(h.curl, CURLOPT_DEBUGFUNCTION, Trace);
    curl_easy_setopt(h.curl, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(h.curl, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(h.curl);
    if (code == CURLE_OK)
        return {};
    if (code == CURLE_ABORTED_BY_CALLBACK && a.cancel && a.cancel->load())
        return {MailOutcome::SendFailed, Cancelled, 0, true};
    // Not connected within the connect timeout, the name's lookup included: said in the words the
    // HTTP client uses.
    curl_off_t connectTime = 0;
    curl_easy_getinfo(h.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (code == CURLE_OPERATION_TIMEDOUT && connectTime == 0)
        return {MailOutcome::ConnectFailed,
                NotConnectedText(a.connectTimeout, a.proxy.isEmpty() ? a.host : a.proxy.mid(a.proxy.indexOf(u"//"_s) + 2))};
    QString text = QString::fromUtf8(errors).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    long response = 0;
    curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &response);
    if (response > 0 && !text.contains(QString::number(response)))
        text += u" (%1)"_s.arg(response);
    // Once the transaction began, a 4xx or 5xx reply is the server refusing the mail (at the message's
    // end content filters, size limits and spam checks answer): the connection worked, the sending
    // failed. Without such a reply the connection broke on the way.
    if (conversation.refusal != 0)
        return {MailOutcome::SendFailed, ServerWords(conversation.refusalWords), conversation.refusal};
    // Before it, the reply curl stopped at says why; a refusal curl got past (an EHLO it retried as
    // HELO) does not.
    if (conversation.lastRefused != 0 && response == conversation.lastRefused)
        text = ServerWords(conversation.lastRefusedWords);
    return {IsConnectionFailure(code) ? MailOutcome::ConnectFailed : MailOutcome::SendFailed, text};
}

} // namespace

// The sender comes from mail.ini, which anyone who can write the file shapes: it stands in MAIL FROM
// and in the From: header, so it passes the recipients' check. An empty one is the null sender "<>".
std::optional<MailResult> RefusedSender(const QString& envelopeFrom)
{
    const QString from = envelopeFrom.trimmed();
    if (from.isEmpty() || IsDeliverableAddress(from))
        return std::nullopt;
    return MailResult{MailOutcome::BadAddress, u"发件人地址无效：%1"_s.arg(HeaderSafe(from))};
}

namespace {

std::optional<QString> FirstUndeliverable(const QStringList& recipients)
{
    for (const QString& r : recipients) {
        if (!IsDeliverableAddress(r))
            return r;
    }
    return std::nullopt;
}

} // namespace

MailResult SendSmtp(const SmtpEndpoint& e, const QString& envelopeFrom, const QStringList& recipients,
                    const QByteArray& message)
{
    if (const auto refused = RefusedSender(envelopeFrom))
        return *refused;
    if (recipients.isEmpty())
        return {MailOutcome::BadAddress, u"收件人地址无效"_s};
    if (const auto bad = FirstUndeliverable(recipients))
        return {MailOutcome::BadAddress, u"收件人地址无效：%1"_s.arg(*bad)};
    Attempt a;
    a.host = e.host.trimmed();
    a.port = e.port;
    a.implicitTls = e.implicitTls;
    a.tls = e.authenticate ? CURLUSESSL_ALL : CURLUSESSL_TRY;
    // Without a login nothing secret travels: TLS is taken as mail servers take it, encrypted but
    // unverified, so a relay with a certificate of its own still takes the mail. A login is sent only
    // to a verified server, or to the one certificate the operator trusts by its fingerprint.
    a.verifyPeer = e.authenticate && e.verifyPeer;
    a.caFile = e.caFile;
    if (e.authenticate) {
        a.user = e.user;
        a.password = e.password;
        a.trustedFingerprint = CertificateFingerprint(e.trustedFingerprint).value_or(QString());
    }
    if (!e.proxyHost.trimmed().isEmpty()) {
        a.proxy = u"socks5h://"_s + HostForUrl(e.proxyHost.trimmed()) + u':' + QString::number(e.proxyPort);
        a.proxyUser = e.proxyUser;
        a.proxyPassword = e.proxyPassword;
    }
    a.connectTimeout = e.connectTimeoutSeconds;
    a.timeout = e.timeoutSeconds;
    return Perform(a, envelopeFrom, recipients, message);
}

namespace {

// One question to DNS through c-ares. Unlike Qt's lookup it tells "no such record" (NODATA) and "no
// such name" apart from an answer that failed: no reply, a server failure or refusal, a reply it
// cannot read, or one too long for UDP whose TCP retry failed.
struct DnsAnswer {
    enum State { Records, NoData, NoSuchName, Failed } state = Failed;
    QByteArray reply; // the whole reply, for Records
};

void AresInit()
{
    static std::once_flag once;
    std::call_once(once, [] { ares_library_init(ARES_LIB_INIT_ALL); });
}

void OnAnswer(void* arg, int status, int, unsigned char* buffer, int length)
{
    auto* answer = static_cast<std::optional<DnsAnswer>*>(arg);
    switch (status) {
    case ARES_SUCCESS:
        *answer = DnsAnswer{DnsAnswer::Records, QByteArray(reinterpret_cast<const char*>(buffer), length)};
        return;
    case ARES_ENODATA:
        *answer = DnsAnswer{DnsAnswer::NoData, {}};
        return;
    case ARES_ENOTFOUND:
        *answer = DnsAnswer{DnsAnswer::NoSuchName, {}};
        return;
    default:
        *answer = DnsAnswer{DnsAnswer::Failed, {}};
    }
}

// Blocks until the answer or the time-out (the calling worker has nothing else to do meanwhile).
DnsAnswer Ask(const QByteArray& name, int type, const QHostAddress& server, quint16 udpPort, quint16 tcpPort,
              int timeoutMs)
{
    AresInit();
    ares_options options{};
    options.timeout = std::max(100, timeoutMs / 3); // c-ares doubles it for the second try
    options.tries = 2;
    ares_channel channel = nullptr;
    if (ares_init_options(&channel, &options, ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES) != ARES_SUCCESS)
        return {};
    const auto destroy = qScopeGuard([&] { ares_destroy(channel); });
    if (!server.isNull()) {
        ares_addr_port_node node{};
        node.udp_port = udpPort;
        node.tcp_port = tcpPort;
        if (server.protocol() == QAbstractSocket::IPv6Protocol) {
            node.family = AF_INET6;
            const Q_IPV6ADDR a = server.toIPv6Address();
            std::memcpy(&node.addr.addr6, a.c, sizeof a.c);
        } else {
            node.family = AF_INET;
            node.addr.addr4.s_addr = htonl(server.toIPv4Address());
        }
        if (ares_set_servers_ports(channel, &node) != ARES_SUCCESS)
            return {};
    }
    std::optional<DnsAnswer> answer;
    ares_query(channel, name.constData(), ns_c_in, type, OnAnswer, &answer);
    while (!answer) {
        ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
        const int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
        pollfd fds[ARES_GETSOCK_MAXNUM];
        nfds_t count = 0;
        for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
            short events = 0;
            if (ARES_GETSOCK_READABLE(bits, i))
                events |= POLLIN;
            if (ARES_GETSOCK_WRITABLE(bits, i))
                events |= POLLOUT;
            if (events)
                fds[count++] = pollfd{sockets[i], events, 0};
        }
        timeval wait{};
        ares_timeout(channel, nullptr, &wait);
        const int ready = poll(fds, count, int(wait.tv_sec * 1000 + wait.tv_usec / 1000) + 1);
        if (ready <= 0) {
            ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD); // time-outs
            continue;
        }
        for (nfds_t i = 0; i < count && !answer; ++i) {
            const short r = fds[i].revents;
            ares_process_fd(channel, (r & (POLLIN | POLLERR | POLLHUP)) ? fds[i].fd : ARES_SOCKET_BAD,
                            (r & POLLOUT) ? fds[i].fd : ARES_SOCKET_BAD);
        }
    }
    return *answer;
}

// The domain's own address records (A, then AAAA); nothing when it has none or cannot be resolved.
std::optional<QStringList> AddressesOf(const QByteArray& domain, const QHostAddress& server, quint16 udpPort,
                                       quint16 tcpPort, int timeoutMs)
{
    for (const int type : {int(ns_t_a), int(ns_t_aaaa)}) {
        const DnsAnswer answer = Ask(domain, type, server, udpPort, tcpPort, timeoutMs);
        if (answer.state == DnsAnswer::NoData)
            continue;
        if (answer.state != DnsAnswer::Records)
            return std::nullopt;
        const auto* reply = reinterpret_cast<const unsigned char*>(answer.reply.constData());
        QStringList addresses;
        if (type == ns_t_a) {
            ares_addrttl found[32];
            int n = 32;
            if (ares_parse_a_reply(reply, int(answer.reply.size()), nullptr, found, &n) != ARES_SUCCESS)
                return std::nullopt;
            for (int i = 0; i < n; ++i)
                addresses << QHostAddress(ntohl(found[i].ipaddr.s_addr)).toString();
        } else {
            ares_addr6ttl found[32];
            int n = 32;
            if (ares_parse_aaaa_reply(reply, int(answer.reply.size()), nullptr, found, &n) != ARES_SUCCESS)
                return std::nullopt;
            for (int i = 0; i < n; ++i)
                addresses << QHostAddress(found[i].ip6addr._S6_un._S6_u8).toString();
        }
        if (!addresses.isEmpty())
            return addresses;
    }
    return std::nullopt;
}

// The MX records of an answer as received, in its order: each one's preference and exchanger name (the
// root as an empty name); nothing when the answer is cut short. c-ares's own MX parser refuses a whole
// answer for one exchanger name that is no host name; here such a name is kept for the caller to skip.
std::optional<QList<std::pair<int, QByteArray>>> MxRecords(const QByteArray& reply)
{
    const auto* base = reinterpret_cast<const unsigned char*>(reply.constData());
    const long size = long(reply.size());
    if (size < 12)
        return std::nullopt;
    const auto u16 = [&](long at) { return int(base[at]) << 8 | int(base[at + 1]); };
    long at = 12;
    // The name at `from`, and where it ends in the message (a compressed name ends at its pointer).
    const auto nameAt = [&](long from, long* end) -> std::optional<QByteArray> {
        char* name = nullptr;
        long length = 0;
        if (from >= size || ares_expand_name(base + from, base, int(size), &name, &length) != ARES_SUCCESS)
            return std::nullopt;
        QByteArray text(name);
        ares_free_string(name);
        *end = from + length;
        return text;
    };
    for (int i = 0, questions = u16(4); i < questions; ++i) {
        if (!nameAt(at, &at) || (at += 4) > size)
            return std::nullopt;
    }
    QList<std::pair<int, QByteArray>> records;
    for (int i = 0, answers = u16(6); i < answers; ++i) {
        if (!nameAt(at, &at) || at + 10 > size)
            return std::nullopt;
        const int type = u16(at);
        const long length = u16(at + 8);
        at += 10;
        if (at + length > size)
            return std::nullopt;
        if (type == ns_t_mx) {
            long end = 0;
            const std::optional<QByteArray> exchanger = length >= 3 ? nameAt(at + 2, &end) : std::nullopt;
            if (!exchanger || end > at + length)
                return std::nullopt;
            records.append({u16(at), *exchanger});
        }
        at += length;
    }
    return records;
}

} // namespace

std::optional<QStringList> DnsMailExchangerLookup::exchangers(const QString& domain, const QString& dnsServer)
{
    const QHostAddress server(dnsServer.trimmed());
    const QByteArray name = QUrl::toAce(domain);
    if (name.isEmpty())
        return std::nullopt;
    const quint16 tcpPort = m_tcpPort ? m_tcpPort : m_port;
    const DnsAnswer answer = Ask(name, ns_t_mx, server, m_port, tcpPort, m_timeoutMs);
    // No MX record: the domain's own address takes the mail.
    if (answer.state == DnsAnswer::NoData)
        return AddressesOf(name, server, m_port, tcpPort, m_timeoutMs);
    // No such domain, or an answer that failed (never taken for "no MX": the mail would go astray).
    if (answer.state != DnsAnswer::Records)
        return std::nullopt;
    const std::optional<QList<std::pair<int, QByteArray>>> records = MxRecords(answer.reply);
    if (!records)
        return std::nullopt;
    QList<std::pair<int, QString>> found;
    bool root = false;
    for (const auto& [preference, exchanger] : *records) {
        if (exchanger.isEmpty() || exchanger == ".") {
            root = true; // "MX 0 .": no exchanger
            continue;
        }
        QString host = QUrl::fromAce(exchanger);
        if (host.endsWith(u'.'))
            host.chop(1);
        // A name that is no host name (a colon in it, a label that does not decode) reaches nobody;
        // the exchangers beside it still may.
        if (!host.isEmpty())
            found.append({preference, host});
    }
    // A null MX is the one record of a domain that takes no mail; a root name beside real exchangers
    // is only a record that reaches nobody.
    if (root && records->size() == 1)
        return NoMailExchanger;
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QStringList hosts;
    for (const auto& [preference, host] : found)
        hosts << host;
    if (hosts.isEmpty())
        return std::nullopt;
    return hosts;
}

std::optional<QStringList> DnsMailExchangerLookup::addressesOf(const QString& host, const QString& dnsServer)
{
    const QHostAddress server(dnsServer.trimmed());
    // Without a server of its own the system resolves the name as it resolves any other.
    if (server.isNull() || !QHostAddress(host).isNull())
        return QStringList();
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        return std::nullopt;
    return AddressesOf(name, server, m_port, m_tcpPort ? m_tcpPort : m_port, m_timeoutMs);
}

MailResult SendDirect(const DirectOptions& options, const QString& envelopeFrom, const QString& recipient,
                      const QByteArray& message)
{
    if (const auto refused = RefusedSender(envelopeFrom))
        return *refused;
    const QString address = recipient.trimmed();
    if (!IsDeliverableAddress(address))
        return {MailOutcome::BadAddress, u"收件人地址无效：%1"_s.arg(address)};
    const QString domain = MailDomainOf(address);
    if (domain.isEmpty())
        return {MailOutcome::BadAddress, u"收件人地址无效：%1"_s.arg(address)};
    // The whole recipient, its DNS questions included.
    const QDeadlineTimer deadline(qint64(options.recipientSeconds) * 1000);
    DnsMailExchangerLookup dns;
    MailExchangerLookup& lookup = options.lookup ? *options.lookup : dns;
    const std::optional<QStringList> found = lookup.exchangers(domain, options.dnsServer);
    if (!found)
        return {MailOutcome::NoExchanger, u"无法解析%1的邮件服务器"_s.arg(domain)};
    if (*found == NoMailExchanger)
        return {MailOutcome::BadAddress, u"%1不接收邮件（空MX记录）"_s.arg(domain)};
    const QStringList hosts = found->isEmpty() ? QStringList{domain} : *found;

    std::optional<MailResult> last;
    for (const QString& host : hosts.mid(0, options.maxExchangers)) {
        if (options.cancel && options.cancel->load())
            return {MailOutcome::SendFailed, Cancelled, 0, true};
        // An attempt needs a second at least to say anything.
        if (deadline.remainingTime() < 1000)
            break;
        const std::optional<QStringList> addresses = lookup.addressesOf(host, options.dnsServer);
        if (!addresses) {
            last = {MailOutcome::ConnectFailed, u"无法解析邮件服务器%1的地址"_s.arg(host)};
            continue;
        }
        const qint64 left = deadline.remainingTime();
        if (left < 1000)
            break;
        Attempt a;
        // The name as DNS knows it, with the addresses found for it.
        a.host = addresses->isEmpty() ? host : QString::fromLatin1(QUrl::toAce(host));
        a.addresses = *addresses;
        a.port = options.port;
        a.tls = CURLUSESSL_TRY;
        a.verifyPeer = false;
        a.connectTimeout = int(std::min<qint64>((left + 999) / 1000, std::max(1, options.connectTimeoutSeconds)));
        a.timeoutMs = std::min<qint64>(left, qint64(a.timeout) * 1000);
        a.cancel = options.cancel;
        last = Perform(a, envelopeFrom, {address}, message);
        if (last->sent() || last->cancelled || last->refusalCode >= 500)
            return *last;
    }
    return last.value_or(MailResult{MailOutcome::ConnectFailed, u"%1秒内没有送达"_s.arg(options.recipientSeconds)});
}

} // namespace customers

namespace customers {
MailResult RunOffThread(const std::function<MailResult()>& work)
{
    MailResult result;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        RunNestedLoop(loop, u"邮件发送"_s);
    thread->wait();
    return result;
}
} // namespace customers
