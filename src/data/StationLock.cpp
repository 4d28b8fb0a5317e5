#include "data/StationLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

SideFileLock::SideFileLock(QString path) : m_path(std::move(path)) {}

SideFileLock::~SideFileLock() { unlock(); }

bool SideFileLock::lock(Mode mode)
{
    unlock();
    if (mode == Mode::None)
        return true;
    // A shared lock needs only reading, so that stations of other users on a share can take it; the
    // side file holds nothing.
    const int access = mode == Mode::Shared ? O_RDONLY : O_RDWR;
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(m_path).constData(), access | O_CREAT | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct flock range {};
    range.l_type = mode == Mode::Shared ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // the whole file
    int result = -1;
    do
        result = ::fcntl(fd, F_OFD_SETLK, &range);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_mode = mode;
    return true;
}

bool SideFileLock::lock(Mode mode, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (!lock(mode)) {
        if (deadline.hasExpired())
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

QString StationsLockPath(const QString& dataFile) { return dataFile + u"-stations"_s; }
