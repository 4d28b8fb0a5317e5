#pragma once
#include <QString>

// How one data file is reached: its path and whether it lies on a share that several stations use
// (network mode), which decides the journal mode.
struct ConnectionSettings {
    QString path;
    bool shared = false;

    bool isEmpty() const { return path.isEmpty(); }
    bool operator==(const ConnectionSettings&) const = default;
};
