#pragma once
// The first open of a main data file of an earlier build brings it up to date: sort keys, search
// indexes, lookup indexes. On years of books that takes minutes, so the start-up code shows it; the
// data layer only reports what it is doing, through a callback the start-up code installs.
//
// Each step of that work is a transaction of its own and is taken only when its object is missing:
// work stopped half way (cancelled, the program killed, a power cut) loses only the step it was in,
// and the next open goes on from there.

#include <QString>

#include <functional>

struct sqlite3;

// What the upgrade is doing: the step's text for the operator and how far it is (done of total; total
// 0 when the step cannot say). Called as each step begins, after each part of it, and about ten times
// a second inside a long statement (with the same figures), so that a window stays painted. Answering
// false stops the work: the step running is rolled back and the open fails with DbError. Never called
// for a file that is up to date. Called on the thread that opens the books (a worker thread for the
// program's first open, UpgradeMainFile), one thread at a time.
using UpgradeProgressFn = std::function<bool(const QString& step, qint64 done, qint64 total)>;
void SetUpgradeProgress(UpgradeProgressFn progress);

// For the data layer's upgrade steps.
namespace upgrade {

// Reports for as long as it lives: long statements on the connection call the callback too.
class Reporting {
public:
    explicit Reporting(sqlite3* handle);
    ~Reporting();
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;

private:
    sqlite3* m_handle;
};

// A step begins; throws DbError when the operator stopped the work.
void Step(const QString& text, qint64 total = 0);
// The step has done so much of its total; throws DbError when the operator stopped the work.
void Advance(qint64 done);
// What the step wrote goes into the file now (a commit, which can take seconds on years of books and
// cannot say how far it is): reported as work without a total until the next Advance or Step.
void Writing();
// True when a step was reported since the Reporting began: the file needed work.
bool Reported();
// Throws the DbError that says the operator stopped the work, when they did (a statement stopped inside
// the engine fails with the engine's own words).
void ThrowWhenStopped();

} // namespace upgrade
