#include "common/BoundedReply.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* CutProperty = "quorvelCutReply";

// The bytes of the status line and headers that arrived: what Qt holds of them once it has parsed them.
qint64 HeaderBytes(const QNetworkReply* reply)
{
    qint64 bytes = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().size() + 16;
    for (const QNetworkReply::RawHeaderPair& header : reply->rawHeaderPairs())
        bytes += header.first.size() + header.second.size() + 4;
    return bytes;
}

void Cut(QNetworkReply* reply, const QString& why)
{
    if (reply->isFinished() || !reply->property(CutProperty).isNull())
        return;
    reply->setProperty(CutProperty, why);
    reply->abort();
}

} // namespace

void BoundReply(QNetworkReply* reply, ReplyBounds bounds)
{
    if (!reply || reply->isFinished())
        return;
    const qint64 limit = std::max<qint64>(bounds.bytes, 0);
    // Qt stops reading from the peer once this much is waiting to be read, so that nothing more than
    // the limit is ever held between two looks at the reply.
    reply->setReadBufferSize(limit + 1);
    const QPointer<QNetworkReply> watched(reply);
    // The body counted twice over: as it came (downloadProgress) and as it waits to be read, which is
    // more when Qt unpacked a compressed body.
    const auto check = [watched, limit](qint64 received) {
        if (watched && std::max(received, HeaderBytes(watched) + watched->bytesAvailable()) > limit)
            Cut(watched, u"对方的答复超过 %1 字节，已中止。"_s.arg(limit));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [check] { check(0); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [check] { check(0); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [check](qint64 received, qint64) { check(received); });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [watched, seconds = (bounds.totalMs + 999) / 1000] {
        if (watched)
            Cut(watched, u"对方在 %1 秒内没有答复完毕，已中止。"_s.arg(seconds));
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(std::max(bounds.totalMs, 0));
}

QString CutReplyText(const QNetworkReply* reply) { return reply ? reply->property(CutProperty).toString() : QString(); }
