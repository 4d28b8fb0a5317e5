#pragma once
#include <QString>

// How the data is reached: a data file by its path, and whether it lies on a share that several
// stations use (network mode), which decides the journal mode; or, for the main data, a PostgreSQL
// server by its address (data/ServerDb.h).
struct ConnectionSettings {
    QString path;
    bool shared = false;
    QString server = {};

    bool isEmpty() const { return path.isEmpty() && server.isEmpty(); }
    bool isServer() const { return !server.isEmpty(); }
    // Where the books are: the data file's path or the server's address (what a copy starts from).
    const QString& location() const { return isServer() ? server : path; }
    bool operator==(const ConnectionSettings&) const = default;
};
