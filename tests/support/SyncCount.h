/*
 * Puts a counting layer between SQLite and its default file system. The constructor registers a
 * copy of that file system whose open() wraps the real file in a File; the wrapper's methods pass
 * calls on to the real one, and xSync also raises the counter of the calling thread's side. SQLite
 * calls back through plain function pointers, so these reach the object through the static self,
 * which allows one instance at a time. Connections opened before it keep their old file system and
 * are not counted, and files opened through it must be closed before it goes.
 */
#pragma once

#include "data/Db.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

// Counts the syncs asked of any file SQLite opens while it lives (it is the default file system of the
// library the program links meanwhile): those of the thread that made it, and those of other threads.
class SyncCount {
public:
    SyncCount() : m_owner(std::this_thread::get_id())
    {
        // Set before registering, since open() can run from any thread as soon as SQLite knows the
        // new default.
        self = this;
        m_real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real entry points and their data, so deleting files, random numbers,
        // time and the rest work unchanged; only opening is replaced.
        m_vfs = *m_real;
        m_vfs.zName = "counting-syncs";
        // SQLite allocates this many bytes per open file: the wrapper first, then the room the
        // real file system asks for.
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~SyncCount()
    {
        // The files of the program's connections use its methods.
        CloseDataConnections();
        // The real file system becomes the default again before the counting one is taken out.
        // self is cleared last because closing a connection can still sync, and xSync reads it.
        sqlite3_vfs_register(m_real, 1);
        sqlite3_vfs_unregister(&m_vfs);
        self = nullptr;
    }
    // SQLite holds the addresses of m_vfs and m_methods, so the object must stay where it was
    // made.
    SyncCount(const SyncCount&) = delete;
    SyncCount& operator=(const SyncCount&) = delete;

    int onThisThread() const { return m_own; }
    int onOtherThreads() const { return m_others; }

private:
    // base must stay first: SQLite sees the wrapper as a plain sqlite3_file, and the casts rely on
    // both having the same address.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* opened, int openFlags, int* out)
    {
        auto* file = reinterpret_cast<File*>(opened);
        // The real file lives directly behind the wrapper in the same allocation; with 8-byte
        // pointers that is at byte 16.
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = self->m_real->xOpen(self->m_real, name, file->real, openFlags, out);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            // Null methods tell SQLite that there is no open file here to close.
            opened->pMethods = nullptr;
            return rc;
        }
        // One table serves all open files, since its functions find their real file through the
        // argument. Copying keeps iVersion, which tells SQLite which methods it may call.
        self->m_methods = *file->real->pMethods;
        self->m_methods.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
        self->m_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); };
        self->m_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xWrite(real(f), b, n, o); };
        self->m_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
        self->m_methods.xSync = [](sqlite3_file* f, int flags) {
            // The conditional picks one of the two counters itself, not a copy. Counting comes
            // before the real sync, so a sync that fails is counted too.
            ++(std::this_thread::get_id() == self->m_owner ? self->m_own : self->m_others);
            return real(f)->pMethods->xSync(real(f), flags);
        };
        self->m_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); };
        self->m_methods.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        self->m_methods.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        self->m_methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
        self->m_methods.xFileControl = [](sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); };
        self->m_methods.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        self->m_methods.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        self->m_methods.xShmMap = [](sqlite3_file* f, int i, int n, int e, void volatile** p) { return real(f)->pMethods->xShmMap(real(f), i, n, e, p); };
        self->m_methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); };
        self->m_methods.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        self->m_methods.xShmUnmap = [](sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
        self->m_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); };
        self->m_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); };
        // Only the unix file system's one kind of file is opened here (iVersion 3, every method).
        opened->pMethods = &self->m_methods;
        return rc;
    }

    static inline SyncCount* self = nullptr;
    std::thread::id m_owner;
    sqlite3_vfs* m_real = nullptr;
    sqlite3_vfs m_vfs{};
    sqlite3_io_methods m_methods{};
    std::atomic<int> m_own{0};
    std::atomic<int> m_others{0};
};

