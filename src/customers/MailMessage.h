#pragma once
// One mail as it leaves the shop: addresses, the MIME text (UTF-8 throughout: customers' names are
// not all in GBK, and every current reader shows UTF-8), and the "mailto:" link for the desktop's
// mail program.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace customers {

struct MailAttachment {
    QString fileName; // shown to the reader; the folder is not part of it
    QByteArray data;
};

struct OutgoingMail {
    QString fromName;
    QString fromAddr;
    QStringList to;
    QString subject;
    QString body;
    QList<MailAttachment> attachments;
};

// The recipients of a recipient text: "," or ";" between them, blanks around them dropped.
QStringList SplitRecipients(const QString& text);

// What the queue takes: a trimmed text that is not empty and holds "@".
bool IsValidMailAddress(const QString& address);
// What a mail server is given: one "@" with something on both sides, no blanks, no control
// characters, none of <>()[],;:" (each would change the command it stands in).
bool IsDeliverableAddress(const QString& address);

// The domain of an address: the text after the first "@" when the "@" is not the first character
// and the address has at least 5 characters; otherwise empty.
QString MailDomainOf(const QString& address);

// A header value: line breaks become blanks, so no text can start a header of its own.
QString HeaderSafe(const QString& text);

// The whole message: headers (Date, Message-ID, From, To, Subject encoded where not plain ASCII), the
// body in base64, each attachment in base64 with its file name in RFC 2231 form. CRLF line ends.
QByteArray BuildMimeMessage(const OutgoingMail& mail, const QDateTime& now);

// Reads the attachment files; nothing, with the path in *failedPath, when one cannot be read.
std::optional<QList<MailAttachment>> LoadAttachments(const QStringList& paths, QString* failedPath = nullptr);

// A "mailto:" link with every part percent-encoded (a raw "&" or "#" would cut it short). Line feeds
// of the body travel as CRLF. The bcc addresses go into the bcc field, so that a mail to many customers
// does not show each of them every other's address.
QString MailtoLink(const QStringList& to, const QString& subject, const QString& body, const QStringList& bcc = {});

} // namespace customers
