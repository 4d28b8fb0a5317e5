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
    bool lock(Mode mode);
    // Tries again for up to waitMs while another holder is in the way.
    bool lock(Mode mode, int waitMs);
    void unlock();
    Mode mode() const { return m_mode; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    Mode m_mode = Mode::None;
};

// The side file beside a data file that the stations holding its books lock.
QString StationsLockPath(const QString& dataFile);
