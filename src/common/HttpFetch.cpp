#include "common/HttpFetch.h"

#include <QHostAddress>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <mutex>

#include <curl/curl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// curl keeps a header line of at most this much (CURL_MAX_HTTP_HEADER) and fails past it; and it
// fails past this much of headers in all.
constexpr qint64 CurlHeaderLineCap = 100 * 1024;
constexpr qint64 CurlHeadersCap = 300 * 1024;
constexpr int MaxRedirects = 10;
constexpr int ConnectMs = 15000;

QMutex trustedMutex;
QByteArray& TrustedPem()
{
    static QByteArray pem;
    return pem;
}

// What a transfer has taken so far; written by curl's callbacks on the worker.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    qint64 limit = 0;
    qint64 headerBytes = 0;
    qint64 bodyBytes = 0;
    bool inHeaders = true; // between a status line and the blank line after its headers
    bool tooBig = false;
    QByteArray body;

    bool over(qint64 more) const { return headerBytes + more > limit; }

    // Counts n more bytes into `taken` (the headers' or the body's); false when the transfer is to
    // stop: dropped, or past its limit.
    bool take(qint64& taken, size_t n)
    {
        if (cancel->load())
            return false;
        taken += qint64(n);
        if (over(bodyBytes)) {
            tooBig = true;
            return false;
        }
        return true;
    }
};

size_t TakeHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->take(t->headerBytes, n))
        return 0;
    const QByteArrayView line(data, qsizetype(n));
    if (line.startsWith("HTTP/"))
        t->inHeaders = true;
    else if (line == "\r\n" || line == "\n")
        t->inHeaders = false;
    return n;
}

size_t TakeBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->take(t->bodyBytes, n))
        return 0;
    t->body.append(data, qsizetype(n));
    return n;
}

// curl asks often while it works, also while it connects or waits: a dropped request ends here, and
// so does a body that curl reads only to throw away (a redirect's), counted as it came.
int Watch(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel->load())
        return 1;
    if (t->over(qint64(received))) {
        t->tooBig = true;
        return 1;
    }
    return 0;
}

struct Failure {
    HttpAnswer::End end = HttpAnswer::End::Failed;
    QString why;
    Failure(QString text) : why(std::move(text)) {}
    Failure(HttpAnswer::End e, QString text) : end(e), why(std::move(text)) {}
};

Failure Failed(CURLcode code, const HttpRequest& r, const Transfer& t, bool connected)
{
    const QString host = r.url.host();
    const QString proxy = r.proxyHost.isEmpty() ? QString() : u"%1:%2"_s.arg(r.proxyHost).arg(r.proxyPort);
    // A header line past curl's own cap: more than our limit arrived when the limit lies below it.
    if (t.inHeaders && t.bodyBytes == 0 && (code == CURLE_OUT_OF_MEMORY || (code == CURLE_RECV_ERROR && t.headerBytes >= CurlHeadersCap)))
        return r.limit < CurlHeaderLineCap ? Failure(HttpAnswer::End::TooBig, AnswerTooBigText(t.limit))
                                           : Failure(u"对方答复的状态行或头部太长，已中止。"_s);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (!connected)
            return NotConnectedText((std::min(r.totalMs, ConnectMs) + 999) / 1000, proxy.isEmpty() ? host : proxy);
        return {HttpAnswer::End::TooSlow, AnswerTooSlowText(r.totalMs)};
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"找不到服务器 %1。"_s.arg(host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return u"找不到代理服务器 %1。"_s.arg(proxy);
    case CURLE_COULDNT_CONNECT:
        return proxy.isEmpty() ? u"无法连接到 %1：对方拒绝连接或不可达。"_s.arg(host)
                               : u"无法通过代理服务器 %1 连接到 %2。"_s.arg(proxy, host);
    case CURLE_PROXY:
        return u"代理服务器 %1 拒绝了连接。"_s.arg(proxy);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return u"与 %1 的加密连接失败：对方的证书不可信或握手出错。"_s.arg(host);
    case CURLE_TOO_MANY_REDIRECTS:
        return u"%1 的转向次数太多，已中止。"_s.arg(host);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return u"%1 把请求转到了不安全或不支持的地址，已中止。"_s.arg(host);
    case CURLE_GOT_NOTHING:
        return u"%1 没有答复就断开了连接。"_s.arg(host);
    case CURLE_WEIRD_SERVER_REPLY:
        return u"%1 的答复不是 HTTP 答复。"_s.arg(host);
    case CURLE_BAD_CONTENT_ENCODING:
        return u"%1 的答复无法解压。"_s.arg(host);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return u"与 %1 的连接中断。"_s.arg(host);
    default:
        return u"访问 %1 失败（curl 错误 %2）。"_s.arg(host).arg(int(code));
    }
}

struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
};

} // namespace

QString HostForUrl(const QString& host)
{
    // An IPv6 address stands in brackets in a URL.
    const QHostAddress address(host);
    if (!address.isNull() && address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + host + u']';
    return host;
}

QString AnswerTooBigText(qint64 limit) { return u"对方的答复超过 %1 字节，已中止。"_s.arg(limit); }
QString NotConnectedText(int seconds, const QString& peer)
{
    return u"在 %1 秒内没有连上 %2，已中止。"_s.arg(seconds).arg(peer);
}
QString AnswerTooSlowText(int totalMs) { return u"对方在 %1 秒内没有答复完毕，已中止。"_s.arg((totalMs + 999) / 1000); }

struct HttpFetch::Job {
    HttpRequest request;
    QByteArray trusted;
    bool keepCookies = false;
    QList<QByteArray> cookies; // sent along, then those the peer left
    std::atomic<bool> cancel{false};
    HttpAnswer answer;

    void run();
};

void HttpFetch::Job::run()
{
    CurlHandle h;
    HttpRequest& r = request;
    if (!h.curl) {
        answer.why = u"访问 %1 失败（curl 无法启动）。"_s.arg(r.url.host());
        return;
    }
    Transfer t;
    t.cancel = &cancel;
    t.limit = std::max<qint64>(r.limit, 0);
    const QByteArray url = r.url.toEncoded();
    const bool fromHttps = r.url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    CURL* c = h.curl;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // The system's lookup of a host name cannot be interrupted, and a DNS server that never answers
    // holds it for as long as the system's resolver waits (a minute and more). A request dropped or
    // timed out meanwhile ends at once all the same: curl leaves the lookup's thread behind, to end and
    // free itself when the resolver gives up, instead of waiting for it.
    curl_easy_setopt(c, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(MaxRedirects));
    // A redirect may not leave https.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, fromHttps ? "https" : "http,https");
    // Every byte the peer sends is one counted below: plain HTTP/1.1 lines, no second framing.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!trusted.isEmpty()) {
        curl_blob blob{trusted.data(), size_t(trusted.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::max(r.totalMs, 1)));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::clamp(r.totalMs, 1, ConnectMs)));
    // No size limit of curl's own: it refuses a Content-Length past it in the midst of the headers, so
    // the status of a peer that answered would be lost. The body is cut by the count as it comes.
    // Packed answers are unpacked as they come; the unpacked bytes are what is counted.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Watch);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const QByteArray proxy = r.proxyHost.isEmpty()
                                 ? QByteArray()
                                 : (u"http://"_s + HostForUrl(r.proxyHost) + u':' + QString::number(r.proxyPort)).toUtf8();
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData()); // "": no proxy from the environment either
    if (r.form) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.form->size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, r.form->constData());
        // The body goes at once: no wait for a "100 Continue" that a plain form reader never sends.
        h.headers = curl_slist_append(h.headers, "Expect:");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
    }
    if (keepCookies) {
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, ""); // the cookie engine, in memory only
        for (const QByteArray& line : std::as_const(cookies))
            curl_easy_setopt(c, CURLOPT_COOKIELIST, line.constData());
    }

    const CURLcode code = curl_easy_perform(c);

    // A status counts once its headers came whole: a peer that never ends them has not answered.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    answer.status = t.inHeaders ? 0 : int(status);
    if (char* effective = nullptr; curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        answer.finalUrl = QUrl::fromEncoded(QByteArray(effective));
    if (char* type = nullptr; curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        answer.contentType = QByteArray(type);
    if (keepCookies) {
        cookies.clear();
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_COOKIELIST, &list) == CURLE_OK)
            for (curl_slist* at = list; at; at = at->next)
                cookies << QByteArray(at->data);
        curl_slist_free_all(list);
    }
    answer.body = std::move(t.body);
    if (code == CURLE_OK) {
        answer.end = HttpAnswer::End::Done;
    } else if (t.tooBig) {
        answer.end = HttpAnswer::End::TooBig;
        answer.why = AnswerTooBigText(t.limit);
    } else {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
        const Failure failure = Failed(code, r, t, connectTime > 0);
        answer.end = failure.end;
        answer.why = failure.why;
    }
}

HttpFetch::HttpFetch(QObject* parent) : QObject(parent)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpFetch::~HttpFetch()
{
    dropAll();
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void HttpFetch::setTrustedCertificatesForTests(const QByteArray& pem)
{
    const QMutexLocker lock(&trustedMutex);
    TrustedPem() = pem;
}

quint64 HttpFetch::fetch(const HttpRequest& request, Done done)
{
    auto job = std::make_shared<Job>();
    job->request = request;
    {
        const QMutexLocker lock(&trustedMutex);
        job->trusted = TrustedPem();
    }
    job->keepCookies = m_keepCookies;
    if (m_keepCookies)
        job->cookies = m_cookies;
    const quint64 id = m_nextId++;
    m_jobs.insert(id, {job, std::move(done)});
    QThread* thread = QThread::create([job] { job->run(); });
    m_threads << thread;
    connect(thread, &QThread::finished, this, [this, thread, id] { ended(thread, id); });
    thread->start();
    return id;
}

void HttpFetch::drop(quint64 id)
{
    if (const auto it = m_jobs.constFind(id); it != m_jobs.cend()) {
        it->job->cancel = true;
        m_jobs.erase(it);
    }
}

void HttpFetch::dropAll()
{
    for (const Running& running : std::as_const(m_jobs))
        running.job->cancel = true;
    m_jobs.clear();
}

void HttpFetch::ended(QThread* thread, quint64 id)
{
    m_threads.removeOne(thread);
    thread->deleteLater();
    if (!m_jobs.contains(id))
        return; // dropped
    const Running running = m_jobs.take(id);
    const std::shared_ptr<Job> job = running.job;
    const Done done = running.done;
    if (m_keepCookies)
        m_cookies = job->cookies;
    // The last thing done here: the owner may start another request, or go away.
    if (done)
        done(job->answer);
}
