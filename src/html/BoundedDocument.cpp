#include "html/BoundedDocument.h"

#include "data/StationLock.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace html {

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit)
{
    const int fd = OpenSideFile(path, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && st.st_size <= limit) {
        // Read up to one byte beyond what it said it holds: a file that grew meanwhile is refused too.
        QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, std::size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        if (got <= st.st_size) {
            data.truncate(got);
            bytes = std::move(data);
        }
    }
    ::close(fd);
    return bytes;
}

namespace {

// What stands for a picture that is not loaded. Never nothing: Qt's picture handler would then open
// the name itself, by any path, and wait on a pipe or read a device.
QImage MissingPicture()
{
    static const QImage missing = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        p.drawLine(3, 3, 12, 12);
        p.drawLine(12, 3, 3, 12);
        return image;
    }();
    return missing;
}

} // namespace

BoundedDocument::BoundedDocument(QObject* parent) : QTextDocument(parent) {}

void BoundedDocument::setFolders(const QStringList& folders)
{
    m_folders.clear();
    for (const QString& folder : folders) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty() && !m_folders.contains(canonical + u'/'))
            m_folders.append(canonical == u"/"_s ? canonical : canonical + u'/');
    }
}

QString BoundedDocument::allowedPath(const QUrl& name) const
{
    QUrl url = name;
    if (url.isRelative() && baseUrl().isValid())
        url = baseUrl().resolved(url);
    if (!url.isLocalFile())
        return {};
    // Every link on the way resolved: a name inside a folder that leads out of it is outside.
    const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
    for (const QString& folder : m_folders)
        if (!canonical.isEmpty() && canonical.startsWith(folder))
            return canonical;
    return {};
}

QVariant BoundedDocument::picture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size a picture states is read from its header; a small file may state a huge one.
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || pixels <= 0 || pixels > PictureMaxPixels || m_pixels + pixels > PicturesMaxPixels)
        return {};
    QImage image;
    if (!reader.read(&image) || qint64(image.width()) * image.height() > pixels)
        return {};
    m_pixels += pixels;
    return image;
}

QVariant BoundedDocument::loadResource(int type, const QUrl& name)
{
    if (type == ImageResource) {
        if (m_hook) {
            const QVariant drawn = m_hook(name);
            if (!drawn.isNull())
                return drawn;
        }
        const std::optional<QByteArray> bytes = load(name);
        const QVariant image = bytes ? picture(*bytes) : QVariant();
        return image.isNull() ? QVariant(MissingPicture()) : image;
    }
    if (type == StyleSheetResource) {
        const std::optional<QByteArray> bytes = load(name);
        return bytes ? QVariant(QString::fromUtf8(*bytes)) : QVariant();
    }
    // Pages are not followed.
    return {};
}

std::optional<QByteArray> BoundedDocument::load(const QUrl& name) const
{
    QUrl url = name;
    // A fragment names a part of a file, never another file.
    url.setFragment({});
    if (url.scheme().compare(u"data"_s, Qt::CaseInsensitive) == 0) {
        // Written into the text, which is bounded itself; only base64 is read.
        const QString path = url.path();
        const qsizetype comma = path.indexOf(u',');
        if (comma < 0 || !path.left(comma).endsWith(u";base64"_s, Qt::CaseInsensitive))
            return std::nullopt;
        return QByteArray::fromBase64(path.mid(comma + 1).toLatin1());
    }
    if (url.scheme() == u"qrc"_s) {
        // The program's own files.
        QFile file(u':' + url.path());
        if (!file.open(QIODevice::ReadOnly) || file.size() > PictureMaxBytes)
            return std::nullopt;
        return file.readAll();
    }
    const QString path = allowedPath(url);
    if (path.isEmpty())
        return std::nullopt;
    return ReadRegularFile(path, PictureMaxBytes);
}

} // namespace html
