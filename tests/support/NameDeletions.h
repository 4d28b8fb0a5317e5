#pragma once

// Watches one folder and tells whether a file name in it was ever deleted while the watch ran. A file
// replaced by renaming the new one over it never loses its name; one removed first and renamed in after
// does, and a crash between the two steps would lose both files.

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

class NameDeletions {
public:
    explicit NameDeletions(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_ok = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_DELETE) >= 0;
    }
    ~NameDeletions()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NameDeletions(const NameDeletions&) = delete;
    NameDeletions& operator=(const NameDeletions&) = delete;

    bool watching() const { return m_ok; }

    // Whether `name` (a plain file name) was deleted since the watch began; reads what the kernel queued.
    bool deleted(const QString& name)
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0)
                    m_deleted << QFile::decodeName(e->name);
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        return m_deleted.contains(name);
    }

private:
    int m_fd;
    bool m_ok = false;
    QStringList m_deleted;
};
