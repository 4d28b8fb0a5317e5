/*
 * Runs mail servers inside a test and reads back what they received. RunBlocking moves the sending
 * code to a worker thread and keeps the caller's event loop turning, which the socket classes
 * depend on: their slots run there and fill plain lists the test inspects afterwards. The sink and
 * the proxy each keep one small state object per connection and advance it as bytes arrive, while
 * the Python server is a separate process that reports through its output and a log file. Received
 * data can then go through Read, which splits a raw message into headers and decoded parts for
 * comparison.
 */
#pragma once
// Servers the mail tests talk to for real, on loopback: an SMTP sink (AUTH PLAIN/LOGIN, STARTTLS or
// TLS from the start, a scripted refusal of one recipient) and a SOCKS5 proxy. Both live on the test's
// own thread; the mail is sent from another thread (RunBlocking) while this one serves.

#include "LoopbackCertificate.h"

#include "customers/MailSendingUi.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace mailtest {

// The loopback certificate, which the sink presents and the tests' clients trust.
inline const char* const SinkCertificate = testsupport::LoopbackCertificate;
inline const char* const SinkKey = testsupport::LoopbackKey;

// Runs f on a thread of its own while this thread serves the sockets; returns f's result.
template <class F>
auto RunBlocking(F f) -> decltype(f())
{
    // Optional lets the result type have no default constructor. A function returning void won't
    // compile here, so such a lambda has to return some value.
    std::optional<decltype(f())> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The result is stored before the flag is raised, so once the loop below sees done the
        // value is complete. An exception leaving f would end the program, since nothing on this
        // thread catches it.
        result = f();
        done = true;
    });
    // The sockets belong to this thread, so their signals arrive only while events are processed
    // here. A plain join would leave the worker waiting for a server that cannot answer.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // One more pass handles what the worker's last actions left pending, such as a closed
    // connection, before the caller looks at the server's lists.
    QCoreApplication::processEvents();
    return *result;
}

// The certificate as a file, for the client's CA option.
class CertificateFile {
public:
    // The file is closed when the constructor returns, so another reader finds its full content at
    // path().
    CertificateFile()
    {
        QFile f(m_dir.filePath(QStringLiteral("sink.pem")));
        if (f.open(QIODevice::WriteOnly))
            f.write(SinkCertificate);
    }
    QString path() const { return m_dir.filePath(QStringLiteral("sink.pem")); }

private:
    // Removes the directory with the object, so the path is valid only while this CertificateFile
    // lives. Keep it in scope until the client has finished with the file.
    QTemporaryDir m_dir;
};

// A real SMTP server (aiosmtpd, run by the system's Python) on a loopback address, started on a free
// port (or the one given) and stopped with the test.
class RealSmtpServer {
public:
    // The public settings are turned into command line arguments inside start(); changing them
    // afterwards has no effect on the running process.
    QString dataReply;  // the answer to the message's end ("451 ..."); empty: 250
    QString rcptReply;  // the answer to every recipient ("550 ..."); empty: 250
    bool startTls = false; // offer STARTTLS with the sink's self-signed certificate
    QString login;      // "user:password": AUTH required, over TLS only

    ~RealSmtpServer()
    {
        // A server that was not started, or has already exited, needs no stopping. Otherwise
        // closing its standard input comes first, with up to five seconds to exit before it is
        // killed; the last wait reaps the process.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    // The port it listens on; 0 when it could not start (the reason in error()).
    quint16 start(const QString& host = QStringLiteral("127.0.0.1"), quint16 port = 0)
    {
        QStringList args{QString::fromUtf8(QUORVEL_TEST_SCRIPTS) + QStringLiteral("/smtp_server.py"), QStringLiteral("--host"), host,
                         QStringLiteral("--port"), QString::number(port), QStringLiteral("--log"), logPath()};
        if (!dataReply.isEmpty())
            args << QStringLiteral("--data-reply") << dataReply;
        if (!rcptReply.isEmpty())
            args << QStringLiteral("--rcpt-reply") << rcptReply;
        // The certificate and key are handed over as file names, so both files must be written
        // before the process starts.
        if (startTls) {
            writeFile(QStringLiteral("cert.pem"), SinkCertificate);
            writeFile(QStringLiteral("key.pem"), SinkKey);
            args << QStringLiteral("--cert") << m_dir.filePath(QStringLiteral("cert.pem")) << QStringLiteral("--key")
                 << m_dir.filePath(QStringLiteral("key.pem"));
        }
        if (!login.isEmpty())
            args << QStringLiteral("--login") << login;
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_process.waitForStarted(5000))
            return 0;
        QByteArray out;
        // The port line may arrive in pieces, so output is gathered until a newline shows up. The
        // loop also ends when ten seconds pass without output or the process exits, and the match
        // below then decides.
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        // The port comes from the server's own report, which is how a request for port 0 becomes a
        // usable number: the output "PORT 40123" gives 40123.
        const auto m = QRegularExpression(QStringLiteral("PORT (\\d+)")).match(QString::fromLatin1(out));
        // Without a port line, whatever the script printed on either stream becomes the error
        // text, so a Python traceback reaches the test's failure message.
        if (!m.hasMatch()) {
            m_error = QString::fromLocal8Bit(out + m_process.readAllStandardError());
            return 0;
        }
        return quint16(m.captured(1).toUInt());
    }
    QString error() const { return m_error; }

    // One line per mail taken: "from to tls=0|1 auth=0|1".
    QStringList mails() const
    {
        // The log is read afresh on each call, so later mails show up in later calls. A log that
        // cannot be opened counts as no mails.
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("mails.log")); }
    void writeFile(const QString& name, const char* text)
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }

    // Declared before the process so that it is destroyed after it: the log and certificate files
    // outlast their user.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
};

// Line-driven SMTP server for scripted conversations. Each accepted socket gets its own
// Conversation, read() consumes complete lines according to its mode, and a finished message is
// appended to mails. The lists are shared by all connections and keep growing, so a test reusing
// one sink must allow for earlier entries.
class SmtpSink : public QTcpServer {
public:
    struct Mail {
        QString from;
        QStringList recipients;
        QByteArray data;
        // Both flags are copied when the message ends, so they describe the session at that
        // moment.
        bool authenticated = false;
        bool encrypted = false;
    };

    QString user;           // non-empty: AUTH offered and required
    QString password;
    bool startTls = false;  // offer STARTTLS
    bool implicitTls = false;
    QString refuseRecipient; // answered 550
    // Written to the socket unchanged, so a replacement must bring its own line ending, and may be
    // a multi-line reply.
    QByteArray refusal = "550 no such user\r\n"; // the whole reply to that recipient
    QByteArray greeting = "220 sink ESMTP\r\n"; // "421 …" turns every client away; empty: never a word

    QList<Mail> mails;
    // Continuation lines of a login and the message's own lines are consumed before verbs are
    // recorded, so credentials and mail text do not appear here.
    QStringList commands;   // the verbs received, in order ("EHLO", "STARTTLS", "AUTH", "MAIL", ...)
    int connections = 0;
    QStringList reached; // the address each connection came to

    // Listens on a free port of the address; 0 when it cannot.
    quint16 start(const QHostAddress& address = QHostAddress::LocalHost)
    {
        return listen(address, 0) ? serverPort() : 0;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        // The server is the parent, so a connection still open at the end of the test is deleted
        // with it; one that closes earlier deletes itself through the disconnected signal.
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        // The local address is known only after the descriptor has been set. With a sink listening
        // on several loopback addresses' behalf, it tells which one the client chose.
        reached << socket->localAddress().toString();
        // Configured on plain connections too, because STARTTLS may begin encryption later and
        // needs the certificate and key in place by then. VerifyNone means the client is not asked
        // for a certificate.
        QSslConfiguration tls = socket->sslConfiguration();
        tls.setLocalCertificate(QSslCertificate(QByteArray(SinkCertificate)));
        tls.setPrivateKey(QSslKey(QByteArray(SinkKey), QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(tls);
        // The readyRead lambda holds this shared pointer, so the state lasts as long as the
        // connection to the socket and carries over between reads.
        auto state = std::make_shared<Conversation>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, state] { read(socket, *state); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (implicitTls) {
            // With TLS from the start, the greeting waits for the handshake, since the client
            // expects it inside the encrypted channel.
            connect(socket, &QSslSocket::encrypted, this, [this, socket] { socket->write(greeting); });
            socket->startServerEncryption();
        } else {
            socket->write(greeting);
        }
    }

private:
    struct Conversation {
        // Says how the next line is to be understood. The modes other than Command take a raw
        // line, so text such as "QUIT" inside a message is not run as a command.
        enum { Command, Data, AuthPlain, LoginUser, LoginPassword } mode = Command;
        Mail mail;
        QString loginUser;
        bool authenticated = false;
    };

    void read(QSslSocket* socket, Conversation& c)
    {
        // Several lines may arrive in one read and a line may arrive in halves. The loop handles
        // the complete ones and leaves an unfinished line in the socket's buffer until the next
        // readyRead.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine();
            if (c.mode == Conversation::Data) {
                if (line == ".\r\n") {
                    // The mail is completed here and then cleared, while authenticated stays in
                    // the conversation, so a second mail on the same connection needs no new
                    // login.
                    c.mail.authenticated = c.authenticated;
                    c.mail.encrypted = socket->isEncrypted();
                    mails << c.mail;
                    c.mail = {};
                    c.mode = Conversation::Command;
                    socket->write("250 queued\r\n");
                } else {
                    // Undoes SMTP dot-stuffing: a sender doubles a leading dot so that the line
                    // cannot be mistaken for the end mark. "..x" is stored as ".x". Line endings
                    // are kept.
                    c.mail.data += line.startsWith("..") ? line.mid(1) : line;
                }
                continue;
            }
            const QString text = QString::fromUtf8(line).trimmed();
            if (c.mode == Conversation::AuthPlain) {
                finishPlain(socket, c, text);
                continue;
            }
            if (c.mode == Conversation::LoginUser) {
                // The first answer of AUTH LOGIN is the user name. It is held until the second
                // line brings the password, when both are checked together.
                c.loginUser = QString::fromUtf8(QByteArray::fromBase64(text.toLatin1()));
                c.mode = Conversation::LoginPassword;
                socket->write("334 UGFzc3dvcmQ6\r\n");
                continue;
            }
            if (c.mode == Conversation::LoginPassword) {
                c.mode = Conversation::Command;
                answerAuth(socket, c, c.loginUser, QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())));
                continue;
            }
            const QString verb = text.section(u' ', 0, 0).toUpper();
            commands << verb;
            if (verb == u"EHLO" || verb == u"HELO") {
                // In a multi-line reply a dash after the code means more follows and a space marks
                // the last line. New capabilities therefore belong before the 8BITMIME line.
                QByteArray reply = "250-sink\r\n";
                // Once encrypted, a repeated EHLO no longer offers STARTTLS.
                if (startTls && !socket->isEncrypted())
                    reply += "250-STARTTLS\r\n";
                if (!user.isEmpty())
                    reply += "250-AUTH PLAIN LOGIN\r\n";
                reply += "250 8BITMIME\r\n";
                socket->write(reply);
            } else if (verb == u"STARTTLS") {
                socket->write("220 go ahead\r\n");
                // The go-ahead must leave in plain text, because the client starts its handshake
                // only after reading it.
                socket->flush();
                socket->startServerEncryption();
            } else if (verb == u"AUTH") {
                const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
                const QString mechanism = parts.value(1).toUpper();
                if (mechanism == u"PLAIN") {
                    // The client may send the credentials with the command or wait for the empty
                    // 334 prompt; both routes end in finishPlain.
                    if (parts.size() > 2) {
                        finishPlain(socket, c, parts[2]);
                    } else {
                        c.mode = Conversation::AuthPlain;
                        socket->write("334 \r\n");
                    }
                } else if (mechanism == u"LOGIN") {
                    c.mode = Conversation::LoginUser;
                    socket->write("334 VXNlcm5hbWU6\r\n");
                } else {
                    socket->write("504 unknown mechanism\r\n");
                }
            } else if (verb == u"MAIL") {
                if (!user.isEmpty() && !c.authenticated) {
                    socket->write("530 authentication required\r\n");
                    continue;
                }
                // A fresh envelope drops the recipients and text of an earlier transaction that
                // was not completed.
                c.mail = {};
                c.mail.from = address(text);
                socket->write("250 ok\r\n");
            } else if (verb == u"RCPT") {
                const QString to = address(text);
                if (!refuseRecipient.isEmpty() && to == refuseRecipient) {
                    socket->write(refusal);
                } else {
                    // A refused recipient is not stored, so a mail sent to one good and one
                    // refused address shows just the good one.
                    c.mail.recipients << to;
                    socket->write("250 ok\r\n");
                }
            } else if (verb == u"DATA") {
                c.mode = Conversation::Data;
                socket->write("354 go on\r\n");
            } else if (verb == u"QUIT") {
                socket->write("221 bye\r\n");
                socket->disconnectFromHost();
            } else {
                socket->write("250 ok\r\n");
            }
        }
    }

    void finishPlain(QSslSocket* socket, Conversation& c, const QString& b64)
    {
        // The mode goes back to Command before the check, so after a 535 the client can try again
        // or quit.
        c.mode = Conversation::Command;
        // The decoded text is three fields separated by zero bytes: an optional identity, the user
        // and the password. "\0ann\0pw" splits into "", "ann" and "pw", hence indexes 1 and 2.
        // value() gives an empty field when one is missing.
        const QList<QByteArray> parts = QByteArray::fromBase64(b64.toLatin1()).split('\0');
        answerAuth(socket, c, QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
    }

    void answerAuth(QSslSocket* socket, Conversation& c, const QString& u, const QString& p)
    {
        c.authenticated = u == user && p == password;
        socket->write(c.authenticated ? "235 ok\r\n" : "535 bad credentials\r\n");
    }

    static QString address(const QString& command)
    {
        const auto m = QRegularExpression(QStringLiteral("<([^>]*)>")).match(command);
        return m.hasMatch() ? m.captured(1) : QString();
    }
};

// A SOCKS5 proxy (RFC 1928, user and password by RFC 1929 when set) that relays to the named host.
class Socks5Proxy : public QTcpServer {
public:
    QString user;
    QString password;
    QStringList targets; // "host:port" asked for, in order
    // Names only this proxy knows (its own resolver), so a test can show that the client left the name to it.
    QHash<QString, QString> knownNames;

    quint16 start(const QHostAddress& address = QHostAddress::LocalHost)
    {
        return listen(address, 0) ? serverPort() : 0;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* client = new QTcpSocket(this);
        client->setSocketDescriptor(descriptor);
        // Buffer and stage live in the lambda, separately for each client, and step() changes both
        // through references.
        auto buffer = std::make_shared<QByteArray>();
        auto stage = std::make_shared<int>(0);
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, stage] {
            *buffer += client->readAll();
            step(client, *buffer, *stage);
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

private:
    // The stages are separate ifs, not an else chain, so bytes already buffered for the next stage
    // are handled in the same call. Returning early leaves the buffer whole, and the stage is
    // parsed again when more arrives. Stage 9 matches no branch: input after a refusal is ignored.
    void step(QTcpSocket* client, QByteArray& b, int& stage)
    {
        if (stage == 0) { // greeting: version, methods
            // The second byte counts the methods that follow, so 05 02 00 02 is complete at four
            // bytes. The quint8 cast keeps counts above 127 from turning negative where char is
            // signed.
            if (b.size() < 2 || b.size() < 2 + quint8(b[1]))
                return;
            const QByteArray methods = b.mid(2, quint8(b[1]));
            b.remove(0, 2 + quint8(b[1]));
            const char wanted = user.isEmpty() ? 0x00 : 0x02;
            if (!methods.contains(wanted)) {
                // The explicit length matters in these replies: several contain zero bytes, at
                // which a plain C string would end.
                client->write(QByteArray("\x05\xFF", 2));
                client->disconnectFromHost();
                stage = 9;
                return;
            }
            client->write(QByteArray("\x05", 1) + wanted);
            stage = user.isEmpty() ? 2 : 1;
        }
        if (stage == 1) { // user and password
            if (b.size() < 2)
                return;
            // Layout: version, name length, name, password length, password. For "ann" and "pw" ul
            // is 3, the password length sits at index 5, pl is 2, and the whole takes 3 + 3 + 2 =
            // 8 bytes.
            const int ul = quint8(b[1]);
            if (b.size() < 3 + ul)
                return;
            const int pl = quint8(b[2 + ul]);
            if (b.size() < 3 + ul + pl)
                return;
            const bool ok = QString::fromUtf8(b.mid(2, ul)) == user && QString::fromUtf8(b.mid(3 + ul, pl)) == password;
            b.remove(0, 3 + ul + pl);
            client->write(QByteArray("\x01", 1) + (ok ? '\x00' : '\x01'));
            if (!ok) {
                client->disconnectFromHost();
                stage = 9;
                return;
            }
            stage = 2;
        }
        if (stage == 2) { // connect request
            // Four fixed bytes plus the first of the address, which for a host name is its length.
            if (b.size() < 5)
                return;
            QString host;
            // Offset of the port, just behind the address. An IPv4 address fills bytes 4 to 7, so
            // it is 8; a six-letter name fills 5 to 10, so it is 11. The request ends two bytes
            // later.
            int used = 0;
            if (b[3] == 0x01) {
                if (b.size() < 10)
                    return;
                host = QHostAddress(qFromBigEndian<quint32>(b.constData() + 4)).toString();
                used = 8;
            } else if (b[3] == 0x03) {
                const int len = quint8(b[4]);
                if (b.size() < 5 + len + 2)
                    return;
                host = QString::fromUtf8(b.mid(5, len));
                used = 5 + len;
            } else {
                client->disconnectFromHost();
                stage = 9;
                return;
            }
            const quint16 port = qFromBigEndian<quint16>(b.constData() + used);
            b.remove(0, used + 2);
            // Records the name as the client sent it, before knownNames replaces it, so a client
            // that resolved the name itself shows up here with an address instead.
            targets << host + u':' + QString::number(port);
            // Owned by the client socket, so both ends of the relay go away together.
            auto* upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, client, [client] {
                // Set once success has been reported. From then on the stream belongs to the two
                // ends, and the error handler must not put a SOCKS reply into it.
                client->setProperty("relaying", true);
                client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            });
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(upstream, &QTcpSocket::errorOccurred, client, [client] {
                if (!client->property("relaying").toBool()) // refused: say so; a closed relay just ends
                    client->write(QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                client->disconnectFromHost();
            });
            // A name missing from knownNames is its own default and goes to the normal resolver.
            upstream->connectToHost(knownNames.value(host, host), port);
            stage = 3;
            // Kept as a property so that later calls of step() can find the socket again; stage 3
            // below reads it back.
            client->setProperty("upstream", QVariant::fromValue<QObject*>(upstream));
        }
        // Also catches bytes that came in the same packet as the connect request.
        if (stage == 3 && !b.isEmpty()) {
            auto* upstream = qobject_cast<QTcpSocket*>(client->property("upstream").value<QObject*>());
            if (upstream) {
                upstream->write(b);
                b.clear();
            }
        }
    }
};

// The rows of a locked keyring's test: each way out, whether the relay asks for a login, and whether
// the mail still goes (only a login needs the password).
inline void AddLockedKeyringRows()
{
    // The test reading these rows must fetch them by the same names and types.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("relayLogin");
    QTest::addColumn<bool>("sent");
    QTest::newRow("relay with a login") << ModeSmtp << true << false;
    QTest::newRow("relay without a login") << ModeSmtp << false << true;
    // relayLogin is on in this row and the next, yet the mail goes: the setting matters only when
    // the relay is used.
    QTest::newRow("direct delivery") << ModeDirect << true << true;
    QTest::newRow("desktop's mail program") << ModeMailClient << true << true;
}

} // namespace mailtest

namespace mailtest {

// A received mail read back without our builder: headers unfolded and their encoded words decoded,
// the parts of a multipart body with their decoded content.
struct ReadMail {
    struct Part {
        QMultiHash<QString, QString> headers; // lower-case names
        QByteArray content;                   // base64 undone
        QString fileName;                     // RFC 2231 filename*, percent-decoded
    };
    // A repeated header keeps all its values; header() returns the one inserted last, while
    // headers.values() gives them all.
    QMultiHash<QString, QString> headers;
    QList<Part> parts; // the body alone is one part

    QString header(const QString& name) const { return headers.value(name.toLower()); }
    // Assumes the readable text is the first part, with attachments after it.
    QString text() const { return parts.isEmpty() ? QString() : QString::fromUtf8(parts.first().content); }
};

// Copies the text between encoded words and replaces each base64 word by its content, read as
// UTF-8. "=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=" becomes "ab", because a long text split over two
// words must join without the blank.
inline QString DecodeWords(const QString& value)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    QString out;
    qsizetype pos = 0;
    auto it = word.globalMatch(value);
    while (it.hasNext()) {
        const auto m = it.next();
        QString between = value.mid(pos, m.capturedStart() - pos);
        // Tests pos so that blanks before the first word stay; only a gap between two words is
        // dropped.
        if (pos > 0 && between.trimmed().isEmpty())
            between.clear(); // blanks between two encoded words are not part of the text
        out += between;
        out += QString::fromUtf8(QByteArray::fromBase64(m.captured(3).toLatin1()));
        pos = m.capturedEnd();
    }
    return out + value.mid(pos);
}

inline QMultiHash<QString, QString> ReadHeaders(const QByteArray& block)
{
    QMultiHash<QString, QString> headers;
    QString unfolded = QString::fromUtf8(block);
    // Long headers continue on a line starting with a blank or tab. Joining comes before
    // splitting, otherwise "Subject: a", continued by " b", would lose its second half.
    unfolded.replace(QStringLiteral("\r\n "), QStringLiteral(" ")).replace(QStringLiteral("\r\n\t"), QStringLiteral(" "));
    for (const QString& line : unfolded.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(u':');
        // Lines without a colon, or with nothing before it, are skipped. Names are lower-cased
        // here, so lookups must use lower case.
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), DecodeWords(line.mid(colon + 1).trimmed()));
    }
    return headers;
}

inline ReadMail::Part ReadPart(const QByteArray& raw)
{
    ReadMail::Part part;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    part.headers = ReadHeaders(raw.left(split));
    const QByteArray body = raw.mid(split + 4);
    // Decoding passes over the line breaks inside the base64 text. Other encodings are left as
    // they came.
    part.content = part.headers.value(QStringLiteral("content-transfer-encoding")).compare(u"base64", Qt::CaseInsensitive) == 0
                       ? QByteArray::fromBase64(body)
                       : body;
    // The match runs on the unfolded header, so a folded name parameter is found too:
    // "filename*=UTF-8''a%20b.pdf" gives "a b.pdf".
    const auto m = QRegularExpression(QStringLiteral("filename\\*=UTF-8''([^;\\s]+)"))
                       .match(part.headers.value(QStringLiteral("content-disposition")));
    if (m.hasMatch())
        part.fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(m.captured(1).toLatin1()));
    return part;
}

inline ReadMail Read(const QByteArray& raw)
{
    ReadMail mail;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    mail.headers = ReadHeaders(raw.left(split));
    const QString type = mail.headers.value(QStringLiteral("content-type"));
    const auto b = QRegularExpression(QStringLiteral("boundary=\"([^\"]+)\"")).match(type);
    // Without a quoted boundary the whole message is one part, which then carries the mail's own
    // headers as well.
    if (!b.hasMatch()) {
        ReadMail::Part only = ReadPart(raw);
        mail.parts << only;
        return mail;
    }
    const QByteArray boundary = "--" + b.captured(1).toUtf8();
    // Split at the line feed, with the carriage return taken off below, so boundaries compare
    // exactly.
    const QList<QByteArray> pieces = raw.mid(split + 4).split('\n');
    QByteArray current;
    bool inPart = false;
    for (const QByteArray& lineLf : pieces) {
        const QByteArray line = lineLf.endsWith('\r') ? lineLf.chopped(1) : lineLf;
        if (line == boundary || line == boundary + "--") {
            // A boundary both ends the part before it and opens the next. The first one has no
            // part before it, so any preamble is passed over.
            if (inPart)
                mail.parts << ReadPart(current);
            current.clear();
            // The closing boundary has two more dashes and opens nothing, so text after it is
            // ignored.
            inPart = line == boundary;
            continue;
        }
        if (inPart)
            current += line + "\r\n";
    }
    return mail;
}

} // namespace mailtest

#include "common/Session.h"
#include "customers/MailSettings.h"
#include "customers/SecretStore.h"

namespace mailtest {

// mail.ini pointing at a loopback SMTP server without login, sender "小店 <shop@example.cn>".
inline void UseLocalSmtp(const QString& appDir, quint16 port, bool backUp, bool defaultClient = false)
{
    customers::MailSettings s;
    s.smtpServer = QStringLiteral("127.0.0.1");
    s.port = port;
    // No login means no password has to be stored, so the in-memory secret store may vanish when
    // this function returns.
    s.authenticate = false;
    s.name = QStringLiteral("小店");
    s.senderAddr = QStringLiteral("shop@example.cn");
    s.backUp = backUp;
    s.defaultMailClient = defaultClient;
    MemorySecretStore secrets;
    customers::WriteMailSettings(Session{QStringLiteral("admin"), 0xFFFFFFFFu}, customers::MailIniPath(appDir), s, secrets);
}

} // namespace mailtest
