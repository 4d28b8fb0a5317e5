#include "data/StationLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

SideFileLock::SideFileLock(QString path) : m_path(std::move(path)) {}

SideFileLock::~SideFileLock() { unlock(); }

bool SideFileLock::lock(Mode mode)
{
    unlock();
    if (mode == Mode::None)
        return true;
    // A shared lock needs only reading, so that stations of other users on a share can take it; where
    // the side file can be written too, its holder may take it exclusively in place (change). The side
    // file holds nothing.
    int fd = OpenSideFile(m_path, O_RDWR | O_CREAT);
    if (fd < 0 && mode == Mode::Shared && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = OpenSideFile(m_path, O_RDONLY | O_CREAT);
    m_refused = fd < 0 && (errno == ELOOP || errno == EINVAL || errno == ENXIO || errno == EISDIR);
    if (fd < 0)
        return false;
    if (!setLock(fd, mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_mode = mode;
    return true;
}

bool SideFileLock::setLock(int fd, Mode mode)
{
    struct flock range {};
    range.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // the whole file
    int result = -1;
    do
        result = ::fcntl(fd, F_OFD_SETLK, &range);
    while (result < 0 && errno == EINTR);
    return result == 0;
}

bool SideFileLock::change(Mode mode)
{
    if (m_fd < 0 || mode == Mode::None)
        return false;
    // A lock that cannot be changed stays as it was.
    if (mode != m_mode && !setLock(m_fd, mode))
        return false;
    m_mode = mode;
    return true;
}

bool SideFileLock::lock(Mode mode, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (!lock(mode)) {
        if (m_refused || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void SideFileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the description drops its lock
    m_fd = -1;
    m_mode = Mode::None;
}

QString SideFileRefusedText(const QString& path)
{
    return u"%1 不是普通文件（可能是链接、管道或文件夹），请删除它后再试。"_s.arg(QDir::toNativeSeparators(path));
}

QString StationsLockPath(const QString& dataFile) { return dataFile + u"-stations"_s; }

int OpenSideFile(const QString& path, int flags)
{
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; the flag only kept the open from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsSideFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
