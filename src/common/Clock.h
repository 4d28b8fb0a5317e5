#pragma once
// Today and now for every rule that depends on the date. Tests install a fixed clock.

#include <QDate>
#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

// Installs the clock used from now on; nullptr restores the system clock. The caller keeps ownership.
void InstallClock(const Clock* clock);
const Clock& CurrentClock();

inline QDate Today() { return CurrentClock().today(); }
inline QDateTime Now() { return CurrentClock().now(); }
