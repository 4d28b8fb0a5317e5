/*
 * Answers with the system's time until a clock is installed; the installed one is only pointed to,
 * so it must outlive its use.
 */
#include "common/Clock.h"

namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock systemClock;
const Clock* installed = nullptr;
} // namespace

void InstallClock(const Clock* clock) { installed = clock; }

const Clock& CurrentClock() { return installed ? *installed : systemClock; }
