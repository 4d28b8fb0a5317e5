#pragma once
// A peer's answer is cut while it arrives. QNetworkAccessManager keeps every byte of a reply until it is
// read, and the program reads its replies once they are finished: a peer streaming an endless answer
// would have it all held in memory first. Every reply is watched from the moment it is made: once more
// than its limit has arrived (status line, headers and body together) it is aborted, and so it is when
// the whole request has run longer than its time (a peer sending a byte now and then never falls
// silent long enough for the transfer timeout).

#include <QString>
#include <QtGlobal>

class QNetworkReply;

struct ReplyBounds {
    // The most bytes an answer may carry, its status line and headers counted too.
    qint64 bytes = 0;
    // The most time the request may take as a whole, from now.
    int totalMs = 0;
};

// Watches reply (just made by a QNetworkAccessManager) until it finishes. A reply cut by its bounds
// finishes as aborted (OperationCanceledError); CutReplyText then says why.
void BoundReply(QNetworkReply* reply, ReplyBounds bounds);

// Why a reply was cut, in the operator's words; empty when it was not cut by its bounds.
QString CutReplyText(const QNetworkReply* reply);
