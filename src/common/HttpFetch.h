#pragma once
// The program's own small HTTP client, for the few pages it asks of a peer (the text-message service,
// the news page, the feedback): libcurl on a worker thread, so the window never waits. A peer's answer
// is cut while it arrives: once more than its limit has come (status line, headers and body counted
// together, the body as unpacked) the transfer stops at once, and so it does when the request as a
// whole has run longer than its time, however slowly the peer keeps sending. The answer comes back on
// the owner's thread; a request dropped (a new one took its place, the owner went away) reports nothing.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QThread;

struct HttpRequest {
    QUrl url; // http or https; a redirect is followed, but never from https to anything else
    // Set: POSTed as a form (application/x-www-form-urlencoded); unset: a GET.
    std::optional<QByteArray> form;
    // The most bytes the answer may carry, its status line and headers counted too.
    qint64 limit = 64 * 1024;
    // The most time the request may take as a whole.
    int totalMs = 30000;
    // An HTTP proxy to go through; without one no proxy is used, not even the environment's.
    QString proxyHost;
    int proxyPort = 0;
};

struct HttpAnswer {
    enum class End { Done, TooBig, TooSlow, Failed };
    End end = End::Failed;
    int status = 0; // the final answer's HTTP status once its headers came whole; else 0
    QByteArray body;
    QByteArray contentType;
    QUrl finalUrl; // where the redirects led
    // Unless Done, why, in the operator's words; it names the peer by its host only (an address may
    // hold a password).
    QString why;

    bool done() const { return end == End::Done; }
    bool cut() const { return end == End::TooBig || end == End::TooSlow; }
};

// A host as it stands in a URL: an IPv6 address in brackets, anything else as it is.
QString HostForUrl(const QString& host);

// The reasons of a cut answer, as the operator reads them.
QString AnswerTooBigText(qint64 limit);
QString AnswerTooSlowText(int totalMs);
// A peer not reached within the connect timeout, its name's lookup included.
QString NotConnectedText(int seconds, const QString& peer);

class HttpFetch : public QObject {
    Q_OBJECT

public:
    explicit HttpFetch(QObject* parent = nullptr);
    // Drops every request and waits for the workers, which stop within moments, also while a host
    // name is still being looked up.
    ~HttpFetch() override;

    using Done = std::function<void(const HttpAnswer&)>;
    // Starts a request beside any running; done is called on this object's thread when it ends,
    // unless the request was dropped first. Answers the request's number.
    quint64 fetch(const HttpRequest& request, Done done);
    void drop(quint64 id);
    void dropAll();
    bool running(quint64 id) const { return m_jobs.contains(id); }
    bool busy() const { return !m_jobs.isEmpty(); }

    // Cookies a peer sets are kept for this client's later requests (a login's session); off: no
    // cookie is sent or kept.
    void setKeepCookies(bool keep) { m_keepCookies = keep; }

    // Tests run https peers on loopback under a certificate of their own: the certificates (PEM) given
    // here are trusted in place of the system's by every client from now on; empty: the system's again.
    // The program itself never sets any.
    static void setTrustedCertificatesForTests(const QByteArray& pem);

private:
    struct Job;
    void ended(QThread* thread, quint64 id);

    struct Running {
        std::shared_ptr<Job> job;
        Done done;
    };
    QHash<quint64, Running> m_jobs;
    QList<QThread*> m_threads;
    quint64 m_nextId = 1;
    bool m_keepCookies = false;
    QList<QByteArray> m_cookies; // in curl's cookie-file lines
};
