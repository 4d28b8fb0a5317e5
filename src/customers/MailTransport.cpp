#include "customers/MailTransport.h"

#include "common/NestedLoop.h"
#include "customers/MailSettings.h"

#include <QDnsLookup>
#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <curl/curl.h>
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
// first refusal (4xx or 5xx) the server gave after that, which ended it; a QUIT may still follow.
struct Conversation {
    bool mailSent = false;
    int refusal = 0;
};

int Trace(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* c = static_cast<Conversation*>(user);
    const QByteArrayView line(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && line.startsWith("MAIL FROM:"))
        c->mailSent = true;
    else if (type == CURLINFO_HEADER_IN && c->mailSent && size >= 3) {
        bool ok = false;
        const int code = QByteArrayView(data, 3).toInt(&ok);
        if (ok && code >= 400 && code < 600 && c->refusal == 0)
            c->refusal = code;
    }
    return 0;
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
    CurlHandle() : curl(curl_easy_init()) {}
    ~CurlHandle()
    {
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;
};

QString HostForUrl(const QString& host)
{
    // An IPv6 address stands in brackets in a URL.
    const QHostAddress address(host);
    if (!address.isNull() && address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + host + u']';
    return host;
}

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
};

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
    TrustedCertificate trusted{a.trustedFingerprint, a.host.toUtf8()};
    if (a.verifyPeer && !trusted.fingerprint.isEmpty()) {
        // The verify step checks the name of any other certificate itself (VerifyCertificate).
        curl_easy_setopt(h.curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(h.curl, CURLOPT_SSL_CTX_FUNCTION, SetUpTrustedCertificate);
        curl_easy_setopt(h.curl, CURLOPT_SSL_CTX_DATA, &trusted);
    }
    if (!caFile.isEmpty())
        curl_easy_setopt(h.curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h.curl, CURLOPT_CONNECTTIMEOUT, long(a.connectTimeout));
    curl_easy_setopt(h.curl, CURLOPT_TIMEOUT, long(a.timeout));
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
        return {MailOutcome::SendFailed, text, conversation.refusal};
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

// One question to the resolver: its error, or nothing when no answer came in time.
std::optional<QDnsLookup::Error> Ask(QDnsLookup& lookup, const QHostAddress& server, int timeoutMs)
{
    if (!server.isNull())
        lookup.setNameserver(server);
    QEventLoop loop;
    QObject::connect(&lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    lookup.lookup();
    if (!lookup.isFinished())
        RunNestedLoop(loop, u"DNS"_s);
    if (!lookup.isFinished()) {
        lookup.abort();
        return std::nullopt;
    }
    return lookup.error();
}

// The domain's own address records (A, then AAAA); nothing when it has none or cannot be resolved.
std::optional<QStringList> AddressesOf(const QString& domain, const QHostAddress& server, int timeoutMs)
{
    for (const QDnsLookup::Type type : {QDnsLookup::A, QDnsLookup::AAAA}) {
        QDnsLookup lookup(type, domain);
        const std::optional<QDnsLookup::Error> error = Ask(lookup, server, timeoutMs);
        if (!error || (*error != QDnsLookup::NoError && *error != QDnsLookup::InvalidReplyError))
            return std::nullopt;
        QStringList addresses;
        for (const QDnsHostAddressRecord& r : lookup.hostAddressRecords())
            addresses << r.value().toString();
        if (!addresses.isEmpty())
            return addresses;
    }
    return std::nullopt;
}

} // namespace

std::optional<QStringList> DnsMailExchangerLookup::exchangers(const QString& domain, const QString& dnsServer)
{
    const QHostAddress server(dnsServer.trimmed());
    QDnsLookup lookup(QDnsLookup::MX, domain);
    const std::optional<QDnsLookup::Error> error = Ask(lookup, server, m_timeoutMs);
    // No answer, no such domain, or a server that failed or refused: the name cannot be resolved.
    if (!error || (*error != QDnsLookup::NoError && *error != QDnsLookup::InvalidReplyError))
        return std::nullopt;
    QList<QDnsMailExchangeRecord> records = lookup.mailExchangeRecords();
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& x, const auto& y) { return x.preference() < y.preference(); });
    QStringList hosts;
    for (const QDnsMailExchangeRecord& r : records) {
        QString name = r.exchange();
        if (name.endsWith(u'.'))
            name.chop(1);
        if (!name.isEmpty())
            hosts << name;
    }
    if (!hosts.isEmpty())
        return hosts;
    // No MX record: the domain's own address takes the mail. Qt's resolver reports such an answer
    // (NODATA) like a reply it cannot read, so the address records decide whether the domain exists.
    return AddressesOf(domain, server, m_timeoutMs);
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
    DnsMailExchangerLookup dns;
    MailExchangerLookup& lookup = options.lookup ? *options.lookup : dns;
    const std::optional<QStringList> found = lookup.exchangers(domain, options.dnsServer);
    if (!found)
        return {MailOutcome::NoExchanger, u"无法解析%1的邮件服务器"_s.arg(domain)};
    const QStringList hosts = found->isEmpty() ? QStringList{domain} : *found;

    MailResult last;
    for (const QString& host : hosts) {
        Attempt a;
        a.host = host;
        a.port = options.port;
        a.tls = CURLUSESSL_TRY;
        a.verifyPeer = false;
        a.connectTimeout = options.connectTimeoutSeconds;
        last = Perform(a, envelopeFrom, {address}, message);
        if (last.sent() || last.refusalCode >= 500)
            return last;
    }
    return last;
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
