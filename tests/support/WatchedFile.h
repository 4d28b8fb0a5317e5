#pragma once
// Acts at a given moment of SQLite's work on one file, for the files opened while it lives (it is the
// default file system of the library the program links meanwhile): at the first write into the file
// (in a commit, after its journal is written and flushed), or as a connection to it is closed. The
// action runs once; a test kills a second program there (SIGKILL), or lets another station act.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <functional>

class WatchedFile {
public:
    enum class Moment { FirstWrite, Close };

    // file: the main database file, by its name (any folder).
    WatchedFile(const QString& file, Moment moment, std::function<void()> action, bool armed = true)
        : m_file('/' + QFile::encodeName(QFileInfo(file).fileName())), m_moment(moment), m_action(std::move(action)),
          m_armed(armed)
    {
        self = this;
        m_real = sqlite3_vfs_find(nullptr);
        m_vfs = *m_real;
        m_vfs.zName = "watching-a-file";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~WatchedFile()
    {
        sqlite3_vfs_register(m_real, 1);
        sqlite3_vfs_unregister(&m_vfs);
        self = nullptr;
    }
    WatchedFile(const WatchedFile&) = delete;
    WatchedFile& operator=(const WatchedFile&) = delete;

    // Until armed (when constructed unarmed), the moments pass without the action.
    void arm() { m_armed = true; }
    bool acted() const { return m_acted; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static void act()
    {
        if (self && self->m_armed && !self->m_acted) {
            self->m_acted = true;
            self->m_action();
        }
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* opened, int openFlags, int* out)
    {
        auto* file = reinterpret_cast<File*>(opened);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = self->m_real->xOpen(self->m_real, name, file->real, openFlags, out);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            opened->pMethods = nullptr;
            return rc;
        }
        const bool watched = name && (openFlags & SQLITE_OPEN_MAIN_DB) && QByteArray(name).endsWith(self->m_file);
        sqlite3_io_methods& m = watched ? self->m_watched : self->m_passing;
        m = *file->real->pMethods;
        m.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), b, n, o); };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
        m.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); };
        m.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        m.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
        m.xFileControl = [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); };
        m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        m.xShmMap = [](sqlite3_file* f, int i, int n, int e, void volatile** p) { return real(f)->pMethods->xShmMap(real(f), i, n, e, p); };
        m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
        m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
        if (watched && self->m_moment == Moment::FirstWrite) {
            m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                act();
                return real(f)->pMethods->xWrite(real(f), b, n, o);
            };
            // A memory map would write past xWrite: the file is read and written through the calls.
            m.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** p) {
                *p = nullptr;
                return SQLITE_OK;
            };
        }
        if (watched && self->m_moment == Moment::Close)
            m.xClose = [](sqlite3_file* f) {
                const int closed = real(f)->pMethods->xClose(real(f));
                act();
                return closed;
            };
        opened->pMethods = &m;
        return rc;
    }

    static inline WatchedFile* self = nullptr;
    QByteArray m_file;
    Moment m_moment;
    std::function<void()> m_action;
    bool m_armed;
    bool m_acted = false;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    sqlite3_io_methods m_watched{};
    sqlite3_io_methods m_passing{};
};
