#include "data/UpgradeProgress.h"

#include "data/DbError.h"

#include <QElapsedTimer>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One thread at a time opens the books (UpgradeMainFile's, then the UI thread), so the state needs no
// lock.
UpgradeProgressFn installed;
QString stepText;
qint64 stepDone = 0;
qint64 stepTotal = 0;
qint64 writingTotal = 0; // the step's total while it is writing (Writing)
bool stopped = false;
bool reported = false;
QElapsedTimer lastReport;

bool report(bool always)
{
    if (!installed || stopped)
        return !stopped;
    if (!always && lastReport.isValid() && lastReport.elapsed() < 100)
        return true;
    lastReport.restart();
    stopped = !installed(stepText, stepDone, stepTotal);
    return !stopped;
}

// The engine's progress handler: a long statement (an index built, a table rewritten) keeps the window
// painted and can be stopped.
int onProgress(void*) { return report(false) ? 0 : 1; }

} // namespace

void SetUpgradeProgress(UpgradeProgressFn progress)
{
    installed = std::move(progress);
    stopped = false;
}

namespace upgrade {

void ThrowWhenStopped()
{
    if (stopped)
        throw DbError(u"数据文件的升级已停止，下次打开时继续。"_s);
}

Reporting::Reporting(sqlite3* handle) : m_handle(handle)
{
    stopped = false;
    reported = false;
    if (installed && m_handle)
        sqlite3_progress_handler(m_handle, 20000, onProgress, nullptr);
}

Reporting::~Reporting()
{
    if (installed && m_handle)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
}

void Step(const QString& text, qint64 total)
{
    reported = true;
    stepText = text;
    stepDone = 0;
    stepTotal = total;
    writingTotal = 0;
    report(true);
    ThrowWhenStopped();
}

bool Reported() { return reported; }

void Advance(qint64 done)
{
    stepDone = done;
    if (stepTotal == 0)
        stepTotal = writingTotal;
    report(true);
    ThrowWhenStopped();
}

void Writing()
{
    if (stepTotal != 0)
        writingTotal = stepTotal;
    stepTotal = 0;
    report(true);
    ThrowWhenStopped();
}

} // namespace upgrade
