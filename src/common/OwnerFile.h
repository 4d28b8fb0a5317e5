#pragma once
// The one way the program writes a file of its own (exports, saved reports, settings, logs): into a
// side file beside the target that only its owner may read from the first byte on, renamed over the
// target name when complete. A failed write leaves the old file as it was and no side file. A link
// found at the target name is replaced by the new file, never followed: nothing behind it is written.

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

class OwnerFile : public QTemporaryFile {
public:
    explicit OwnerFile(const QString& target);
    OwnerFile(const OwnerFile&) = delete;
    OwnerFile& operator=(const OwnerFile&) = delete;

    // Makes the empty side file, readable and writable by its owner only, and opens it; false when it
    // cannot be made (the folder is missing or not writable).
    bool open();
    // Writers that write by the file's name (libraries) write into fileName() after close().

    // Closes the side file, puts its bytes on the disk and renames it over the target. False when a
    // write failed or the rename did; the side file is gone then. Without commit() the destructor
    // removes the side file.
    bool commit();

    const QString& target() const { return m_target; }

private:
    QString m_target;
};

// Writes bytes as the whole file at path (through OwnerFile); false when it could not.
bool WriteOwnerFile(const QString& path, const QByteArray& bytes);

// Removes the side files of target that a writer killed before its rename left behind: those not
// touched for a minute, so that a write running in another program at this moment keeps its own.
void RemoveStaleSideFiles(const QString& target);
