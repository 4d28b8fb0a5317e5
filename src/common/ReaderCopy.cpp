#include "common/ReaderCopy.h"

#include "data/DbError.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A frame: its kind, its length (4 bytes, little-endian), its bytes.
constexpr char Data = 'F';
constexpr char Refusal = 'E';
constexpr char End = 'D';
// Beyond any frame a reader sends (a whole sheet is bounded far below it): a copy that says more is
// not believed.
constexpr quint32 MaxFrame = 512u * 1024 * 1024;

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void SendFrame(int fd, char kind, const QByteArray& bytes)
{
    char head[5] = { kind };
    const auto size = quint32(bytes.size());
    for (int i = 0; i < 4; ++i)
        head[1 + i] = char((size >> (8 * i)) & 0xff);
    // The caller is gone or the pipe broke: nobody waits for the rest.
    if (!WriteAll(fd, head, sizeof head) || !WriteAll(fd, bytes.constData(), bytes.size()))
        ::_exit(3);
}

// How the caller waits: at most quietMs for each piece, all of it by the deadline, calling waiting
// between slices of the wait.
struct Wait {
    int quietMs;
    QDeadlineTimer deadline;
    const std::function<void()>& waiting;
};

// Until fd has bytes to read; false when a wait ran out first (or the poll failed).
bool WaitReadable(int fd, const Wait& wait)
{
    const QDeadlineTimer quiet(wait.quietMs);
    for (;;) {
        qint64 left = quiet.remainingTime();
        if (!wait.deadline.isForever())
            left = std::min(left, wait.deadline.remainingTime());
        if (left <= 0)
            return false;
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, int(wait.waiting ? std::min<qint64>(left, 50) : left));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready == 0 && wait.waiting)
            wait.waiting();
    }
}

// Reads exactly size bytes; false on the end, an error or the wait running out.
bool ReadExact(int fd, char* into, size_t size, const Wait& wait)
{
    while (size > 0) {
        if (!WaitReadable(fd, wait))
            return false;
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= size_t(n);
    }
    return true;
}

// Kills the copy unless it was reaped, and closes the pipe's end, however the caller leaves.
class Copy {
public:
    Copy(pid_t pid, int fd)
        : m_pid(pid)
        , m_fd(fd)
    {
    }
    ~Copy()
    {
        ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;

    // Whether the copy ended by itself with success.
    bool reap()
    {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(m_pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        m_pid = -1;
        return r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    int fd() const { return m_fd; }

private:
    pid_t m_pid;
    int m_fd;
};

} // namespace

bool ReadInCopy(const std::function<void(const std::function<void(const QByteArray&)>& send)>& work,
    const std::function<void(const QByteArray&)>& frame, int quietMs, QDeadlineTimer deadline,
    const std::function<void()>& waiting)
{
    const Wait wait { quietMs, deadline, waiting };
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The copy: only the reader runs here, and it leaves without running the program's exit
        // (its windows, files and connections belong to the program).
        ::close(fds[0]);
        int code = 0;
        try {
            work([&](const QByteArray& bytes) { SendFrame(fds[1], Data, bytes); });
            SendFrame(fds[1], End, {});
        } catch (const AppError& e) {
            SendFrame(fds[1], Refusal, e.message().toUtf8());
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    Copy copy(pid, fds[0]);
    QString refusal;
    bool ended = false;
    for (;;) {
        char head[5];
        if (!ReadExact(copy.fd(), head, sizeof head, wait))
            break;
        quint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size |= quint32(quint8(head[1 + i])) << (8 * i);
        if (size > MaxFrame)
            return false;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (!ReadExact(copy.fd(), bytes.data(), size, wait))
            return false;
        if (head[0] == Data) {
            frame(bytes);
            continue;
        }
        if (head[0] == Refusal)
            refusal = QString::fromUtf8(bytes);
        ended = head[0] == End || head[0] == Refusal;
        break;
    }
    if (!ended)
        return false;
    if (!copy.reap())
        return false;
    if (!refusal.isEmpty())
        throw AppError(refusal);
    return true;
}

