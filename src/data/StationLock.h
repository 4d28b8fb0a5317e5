#pragma once
// Who has the books of a data file open. Every connection of a station to a main data file holds a
// shared lock on a side file beside it for as long as it is open; replacing the data file (restore,
// compaction) needs the exclusive lock, so it is refused while another station has the books open, in
// either journal mode (a rollback journal leaves no file behind that would tell). The same kind of
// lock on a file in the app dir keeps a second program off an app dir that one already runs on.
//
// The locks are the system's open-file-description locks (POSIX byte-range locks that belong to the open
// file, not the process): two holders in one process exclude each other as two processes do, closing
// another descriptor of the file drops nothing, and file systems of shares that pass POSIX locks on
// see them from every station.

#include <QString>

class SideFileLock {
public:
    enum class Mode { None, Shared, Exclusive };

    explicit SideFileLock(QString path);
    ~SideFileLock();
    SideFileLock(const SideFileLock&) = delete;
    SideFileLock& operator=(const SideFileLock&) = delete;

    // Takes the lock without waiting (making the side file when it is missing); false when another
    // holder's lock is in the way or the side file cannot be opened. A lock held before is let go first.
    // Anyone who can write the folder can plant something at the side file's name: a link is never
    // followed (nothing is made where it points) and a pipe or device never waited on; only a regular
    // file is locked, and anything else is refused().
    bool lock(Mode mode);
    // Tries again for up to waitMs while another holder is in the way (not when the file is refused).
    bool lock(Mode mode, int waitMs);
    // Changes the mode of the lock held in place, without letting it go in between, so that nobody can
    // take it meanwhile; false (and the lock as it was) when another holder is in the way of an
    // exclusive lock, or the side file could only be opened for reading.
    bool change(Mode mode);
    void unlock();
    Mode mode() const { return m_mode; }
    const QString& path() const { return m_path; }
    // The last lock failed because something other than a regular file holds the side file's name.
    bool refused() const { return m_refused; }

private:
    static bool setLock(int fd, Mode mode);

    QString m_path;
    int m_fd = -1;
    Mode m_mode = Mode::None;
    bool m_refused = false;
};

// Opens a side file the program reads or writes by a fixed name (locks, requests, state) as the regular
// file it must be: no link followed, no wait on a pipe or device. flags are open()'s (O_RDONLY, O_RDWR,
// O_CREAT...). The descriptor, or -1 with errno set (ELOOP for a link, EINVAL for anything else that is
// not a regular file).
int OpenSideFile(const QString& path, int flags);
// True when a regular file (not a link, a folder or a pipe) holds the name: a request by file counts
// only then.
bool IsSideFile(const QString& path);

// What the operator is told about a side file refused(): it must go before the program can go on.
QString SideFileRefusedText(const QString& path);

// The side file beside a data file that the stations holding its books lock.
QString StationsLockPath(const QString& dataFile);
