#pragma once
// A web server on loopback that answers to hurt its client, run by python3 in a process of its own, so
// that what it sends is neither held nor counted in the test's own memory. The first step of a path
// names the answer (the rest is ignored, so that a client's own paths can follow it):
//   /endless  status 200, then a body that never ends (stops after 200 MB)
//   /announced  status 200 announcing a body of 200 MB (Content-Length), then sending it
//   /trickle  a small answer's headers, then one byte of body every 200 ms for ten minutes
//   /reason   "HTTP/1.1 200 " and then a reason phrase that never ends (no line end, 200 MB)
//   /header   a status line, then one header whose value never ends (200 MB)
//   /headers  a status line, then headers without end (200 MB)
//   /gzip     status 200 and a gzip body that unpacks to zeros without end (200 MB packed)
//   /moved    a redirect to plain http (port 1 of the loopback)
//   anything else: a short page
// With a certificate and key it speaks https. After each answer it prints "/<first step> <bytes>": how
// many bytes the client took before it went away (or all of them).

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

inline const char HostilePeerScript[] = R"(
import socket, socketserver, ssl, sys, time, zlib
tls = None
if len(sys.argv) > 2:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[1], sys.argv[2])
LIMIT = 200 * 1024 * 1024
CHUNK = 64 * 1024

class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        s = self.request
        if tls:
            s = tls.wrap_socket(s, server_side=True)
        data = b''
        while b'\r\n\r\n' not in data:
            got = s.recv(4096)
            if not got:
                return
            data += got
        path = '/' + data.split(b' ')[1].split(b'?')[0].decode().split('/')[1]
        sent = 0
        def send(b):
            nonlocal sent
            s.sendall(b)
            sent += len(b)
        try:
            if path in ('/endless', '/announced'):
                length = b'Content-Length: %d\r\n' % LIMIT if path == '/announced' else b''
                send(b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n' + length + b'\r\n')
                while sent < LIMIT:
                    send(b'x' * CHUNK)
            elif path in ('/reason', '/header', '/headers'):
                send({'/reason': b'HTTP/1.1 200 ', '/header': b'HTTP/1.1 200 OK\r\nX-Endless: ',
                      '/headers': b'HTTP/1.1 200 OK\r\n'}[path])
                piece = b'X-More: x\r\n' * 4096 if path == '/headers' else b'x' * CHUNK
                while sent < LIMIT:
                    send(piece)
            elif path == '/gzip':
                send(b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n\r\n')
                packer = zlib.compressobj(9, zlib.DEFLATED, 31)
                zeros = bytes(1024 * 1024)
                while sent < LIMIT:
                    packed = packer.compress(zeros)
                    if packed:
                        send(packed)
            elif path == '/moved':
                send(b'HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/small\r\nContent-Length: 0\r\n\r\n')
            elif path == '/trickle':
                send(b'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3000\r\n\r\n')
                for i in range(3000):
                    send(b'x')
                    time.sleep(0.2)
            else:
                body = b'<p>ok</p>'
                send(b'HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\nConnection: close\r\n\r\n' % len(body) + body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        print(path, sent, flush=True)
        try:
            s.close()
        except OSError:
            pass

class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

with Server(('127.0.0.1', 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
)";

class HostilePeer {
public:
    // Plain http, or https under the given PEM certificate and key.
    explicit HostilePeer(const QByteArray& certificate = {}, const QByteArray& key = {})
    {
        QStringList arguments{QStringLiteral("-c"), QString::fromUtf8(HostilePeerScript)};
        if (!certificate.isEmpty()) {
            const QString cert = m_dir.filePath(QStringLiteral("cert.pem")), keyFile = m_dir.filePath(QStringLiteral("key.pem"));
            for (const auto& [path, bytes] : {std::pair{cert, certificate}, std::pair{keyFile, key}}) {
                QFile f(path);
                if (f.open(QIODevice::WriteOnly))
                    f.write(bytes);
            }
            arguments << cert << keyFile;
        }
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(20000))
            m_port = m_process.readLine().trimmed().toUShort();
    }
    ~HostilePeer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    quint16 port() const { return m_port; }
    QString base(const char* scheme = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1StringView(scheme)).arg(m_port);
    }

    // The bytes the peer got out to the client on its last answer to path (its first step), once that
    // answer has ended; -1 when it has not ended within the time.
    qint64 sentOn(const QString& path, int waitMs = 30000)
    {
        QDeadlineTimer deadline(waitMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QList<QByteArray> line = m_process.readLine().trimmed().split(' ');
                if (line.size() == 2)
                    m_sent.insert(QString::fromLatin1(line[0]), line[1].toLongLong());
            }
            if (m_sent.contains(path))
                return m_sent.take(path);
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return -1;
            m_process.waitForReadyRead(100);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QHash<QString, qint64> m_sent;
};

} // namespace testsupport
