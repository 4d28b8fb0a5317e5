#pragma once
// What a piece of work cost in time, measured so that a busy machine does not change the verdict.
//
// A budget on the wall clock fails whenever the suite shares the machine with other work: beside builds
// and other test programs on every core, a description that opens in under 5 s alone took 52 s. The
// processor time the work itself spent moves far less with the load (9.4 s for the same opening: the
// contention still slows each instruction), so a budget is checked against that, with a margin of its
// own: the time every thread of this process spent, plus the time of the copies of it that it started and
// waited for (the readers that run in a copy). The wall clock is still checked, with a margin wide enough
// that only work that never ends, or sleeps where it should not, can cross it.

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace testsupport {

class WorkTime {
public:
    WorkTime() { restart(); }

    void restart()
    {
        cpuStart_ = cpuNow();
        wallStart_ = wallNow();
    }

    // Processor time, user and system, of this process and of the children it waited for since restart().
    qint64 cpuMs() const { return (cpuNow() - cpuStart_) / 1'000'000; }
    qint64 wallMs() const { return (wallNow() - wallStart_) / 1'000'000; }

    // The wall-clock margin for a budget: ten times the budget and never less than two minutes.
    static qint64 wallMarginMs(qint64 budgetMs) { return std::max<qint64>(10 * budgetMs, 120'000); }

    // Within budget: processor time below the budget, and the wall clock below its wide margin.
    bool within(qint64 budgetMs) const { return cpuMs() < budgetMs && wallMs() < wallMarginMs(budgetMs); }

    QString describe() const
    {
        return QStringLiteral("%1 ms of processor time, %2 ms on the wall clock").arg(cpuMs()).arg(wallMs());
    }

private:
    static qint64 nanos(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
    static qint64 nanos(const timeval& t) { return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_usec) * 1000; }
    static qint64 wallNow()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return nanos(t);
    }
    static qint64 cpuNow()
    {
        timespec self{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &self);
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        return nanos(self) + nanos(children.ru_utime) + nanos(children.ru_stime);
    }

    qint64 cpuStart_ = 0;
    qint64 wallStart_ = 0;
};

} // namespace testsupport

// Checks that the work measured by `clock` stayed within `budgetMs` (see WorkTime::within), naming both
// figures and `what` when it did not. Every measurement is logged, passing or not, so that a run of the
// whole suite shows how close each budget comes on a busy machine.
#define QVERIFY_WITHIN(clock, budgetMs, what)                                                                  \
    do {                                                                                                      \
        const QString measured_ = QStringLiteral("%1: %2 (budget %3 ms)").arg(QString(what), (clock).describe()).arg(budgetMs); \
        qInfo("within budget? %s", qPrintable(measured_));                                                   \
        QVERIFY2((clock).within(budgetMs), qPrintable(measured_));                                            \
    } while (false)
