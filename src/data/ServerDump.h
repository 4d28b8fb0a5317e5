#pragma once
// Backups of the books on a server: pg_dump's custom-format file, written beside its target and renamed
// over it only when complete (as every copy of a data file is), checked by reading its table of
// contents back, and restored into the same database in one transaction.

#include "data/Backup.h"

#include <QString>

namespace server {

// Writes the books of the server database to target. Failed (DiskFull when the disk was full) leaves
// the previous target as it was and no side file.
CopyResult Dump(const QString& uri, const QString& target, const CopyOptions& options = {});

// True when the file begins like a dump.
bool IsDumpFile(const QString& file);
// Empty when pg_restore reads the dump's table of contents and finds the books' tables in it;
// otherwise what is wrong.
QString CheckDump(const QString& file, const std::atomic<bool>* cancel = nullptr);

// Replaces the books of the server database with the dump's, in one transaction: all or nothing.
// Empty when done; otherwise pg_restore's reason.
QString Restore(const QString& uri, const QString& file);

} // namespace server
