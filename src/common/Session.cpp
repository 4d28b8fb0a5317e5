/*
 * Holds one process-wide session and picks the clock behind each session's dates.
 */
#include "common/Session.h"

#include "common/Clock.h"

namespace {
Session current;
} // namespace

const Clock& Session::clockInUse() const { return clock ? *clock : CurrentClock(); }

QDate Session::today() const { return clockInUse().today(); }

QDateTime Session::now() const { return clockInUse().now(); }

const Session& CurrentSession() { return current; }

// Copies the clock's pointer, not the clock, which must outlive its use here.
void SetCurrentSession(const Session& session) { current = session; }
