/*
 * Turns addresses, subject, body and files into the bytes of a mail, or into a mailto link.
 * BuildMimeMessage puts the message together from the helpers in the unnamed namespace; text bound
 * for a header passes through HeaderSafe, and text outside plain ASCII then becomes encoded words.
 * Bodies and attachments travel as base64, so their content cannot disturb the structure around
 * them. LoadAttachments supplies the files beforehand; nothing here sends anything.
 */
#include "customers/MailMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace customers {

QStringList SplitRecipients(const QString& text)
{
    QStringList out;
    // Empty pieces are dropped, so "a; ,b" gives a and b.
    for (QString part : text.split(QRegularExpression(u"[,;]"_s))) {
        part = part.trimmed();
        if (!part.isEmpty())
            out << part;
    }
    return out;
}

bool IsValidMailAddress(const QString& address)
{
    const QString t = address.trimmed();
    return !t.isEmpty() && t.contains(u'@');
}

bool IsDeliverableAddress(const QString& address)
{
    const qsizetype at = address.indexOf(u'@');
    // The first test covers both a missing "@" (-1) and a leading one (0); the last looks for a
    // second "@".
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    // Nothing is trimmed here, so unlike in IsValidMailAddress a blank at either end is enough to
    // refuse the address.
    for (const QChar c : address) {
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"<>()[],;:\"\\").contains(c))
            return false;
    }
    return true;
}

QString MailDomainOf(const QString& address)
{
    // Being one past the "@", p is also the zero-based start of the domain. For "ab@cd" p is 3 and
    // n is 5, which gives "cd"; "a@b" has only 3 characters and gives an empty string.
    const qsizetype p = address.indexOf(u'@') + 1; // counted from 1, 0 when absent
    const qsizetype n = address.size();
    if (p >= 2 && n >= 5)
        return address.mid(p);
    return {};
}

QString HeaderSafe(const QString& text)
{
    QString t = text;
    // The pair goes first, so that a CRLF becomes one blank and not two.
    t.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
    return t;
}

namespace {

bool IsPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// RFC 2047 encoded words, each at most 75 characters, never splitting a character, folded onto
// continuation lines.
QByteArray EncodedWords(const QString& text)
{
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit; its halves converted separately would not give
        // valid UTF-8 for the character.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, len).toUtf8();
        // 45 bytes make 60 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring the word
        // to 72; the next full step, 48 bytes, would make 76 and pass the limit of 75. With three
        // bytes to a common Chinese character, 15 of them fill one word.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        i += len;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        // The blank after the line break marks a continuation line. Readers drop the white space
        // between neighbouring encoded words, so it does not show up in the text.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray HeaderText(const QString& text)
{
    const QString safe = HeaderSafe(text);
    // Plain text is written without folding, so a longer value takes the encoded form, which
    // folds.
    if (IsPlainAscii(safe) && safe.size() <= 200)
        return safe.toLatin1();
    return EncodedWords(safe);
}

QByteArray Mailbox(const QString& name, const QString& addr)
{
    const QString safeName = HeaderSafe(name).trimmed();
    const QByteArray a = HeaderSafe(addr).trimmed().toUtf8();
    if (safeName.isEmpty())
        return a;
    QByteArray shown;
    if (IsPlainAscii(safeName)) {
        QString quoted = safeName;
        // Backslashes are doubled before quotes are escaped; the other way round, the backslash
        // added for a quote would be doubled too. a"b becomes a\"b.
        quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
        shown = "\"" + quoted.toLatin1() + "\"";
    } else {
        // Left without quotes, because an encoded word inside a quoted string is not decoded.
        shown = EncodedWords(safeName);
    }
    return shown + " <" + a + ">";
}

QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // 76 characters is the longest base64 line MIME allows. Empty data gives no line at all.
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// RFC 5322 section 3.3: English day and month names whatever the desktop's language, and the zone as
// a sign and four digits.
QByteArray DateHeader(const QDateTime& now)
{
    // Seconds become minutes, and the sign is set apart from the digits: -12600 is -210 minutes,
    // written "-0330".
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QString(offset < 0 ? u'-' : u'+') + u"%1%2"_s.arg(qAbs(offset) / 60, 2, 10, QChar(u'0'))
                                                                .arg(qAbs(offset) % 60, 2, 10, QChar(u'0'));
    return (QLocale::c().toString(now, u"ddd, dd MMM yyyy HH:mm:ss"_s) + u' ' + zone).toLatin1();
}

QByteArray AttachmentName(const QString& fileName)
{
    const QString name = HeaderSafe(fileName);
    // Quotes, blanks and semicolons are percent-encoded too, so the name needs no quotes in
    // filename*.
    const QByteArray encoded = QUrl::toPercentEncoding(name);
    // The RFC 2231 form for readers that follow it, the encoded word for older ones.
    return "Content-Type: application/octet-stream; name=\"" + EncodedWords(name).replace("\r\n ", "") +
           "\"\r\nContent-Disposition: attachment; filename*=UTF-8''" + encoded + "\r\n";
}

} // namespace

QByteArray BuildMimeMessage(const OutgoingMail& mail, const QDateTime& now)
{
    const QString domain = MailDomainOf(mail.fromAddr);
    const QByteArray idDomain = IsDeliverableAddress(mail.fromAddr) ? domain.toUtf8() : QByteArray("localhost");
    // Base64 has no "_", so no line of encoded content can be taken for the boundary.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);

    QByteArray m;
    m += "Date: " + DateHeader(now) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::Id128) + "@" + idDomain + ">\r\n";
    m += "From: " + Mailbox(mail.fromName, mail.fromAddr) + "\r\n";
    if (!mail.to.isEmpty()) {
        QList<QByteArray> to;
        for (const QString& a : mail.to)
            to << HeaderSafe(a).trimmed().toUtf8();
        m += "To: " + to.join(",\r\n ") + "\r\n";
    }
    m += "Subject: " + HeaderText(mail.subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // This part brings its own headers and the blank line after them, so it fits both directly
    // under the message headers and inside a multipart. Line ends are first brought to LF and then
    // to CRLF; a direct LF replacement would turn CRLF into CR CR LF.
    const QByteArray bodyPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                Base64Lines(QString(mail.body).replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s).toUtf8());
    if (mail.attachments.isEmpty()) {
        m += bodyPart;
        return m;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + bodyPart;
    // A delimiter must start a line. Base64Lines ends with CRLF, and for an empty file the blank
    // line after the part's headers does the same.
    for (const MailAttachment& a : mail.attachments) {
        m += "--" + boundary + "\r\n";
        m += AttachmentName(a.fileName);
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += Base64Lines(a.data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

std::optional<QList<MailAttachment>> LoadAttachments(const QStringList& paths, QString* failedPath)
{
    QList<MailAttachment> out;
    for (const QString& path : paths) {
        QFile f(path);
        // One unreadable file gives up the whole list, including what was read already, so the
        // caller never gets a partial set.
        if (!f.open(QIODevice::ReadOnly)) {
            if (failedPath)
                *failedPath = path;
            return std::nullopt;
        }
        out << MailAttachment{QFileInfo(path).fileName(), f.readAll()};
    }
    return out;
}

QString MailtoLink(const QStringList& to, const QString& subject, const QString& body, const QStringList& bcc)
{
    const auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    // "@" stays readable, but a comma inside an address is encoded, so the commas added by join()
    // are the only separators.
    const auto addr = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s.trimmed(), "@")); };
    QStringList toEnc;
    for (const QString& a : to)
        toEnc << addr(a);
    QStringList fields;
    if (!bcc.isEmpty()) {
        QStringList b;
        for (const QString& a : bcc)
            b << addr(a);
        fields << u"bcc="_s + b.join(u',');
    }
    fields << u"subject="_s + enc(subject);
    QString crlfBody = body;
    crlfBody.replace(u"\r\n"_s, u"\n"_s).replace(u'\n', u"\r\n"_s);
    fields << u"body="_s + enc(crlfBody);
    return u"mailto:"_s + toEnc.join(u',') + u'?' + fields.join(u'&');
}

} // namespace customers
