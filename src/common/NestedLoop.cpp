#include "common/NestedLoop.h"

#include "data/Db.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace {

int g_nestedLoops = 0;

// A worker's loop (a DNS question asked while a mail is sent) waits inside no handler.
bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

NestedLoopScope::NestedLoopScope(const QString& what) : m_counted(OnUiThread())
{
    if (!m_counted)
        return;
    CheckNoWriteTransaction(what);
    ++g_nestedLoops;
}

NestedLoopScope::~NestedLoopScope()
{
    if (m_counted)
        --g_nestedLoops;
}

int RunNestedLoop(QEventLoop& loop, const QString& what)
{
    const NestedLoopScope scope(what);
    return loop.exec();
}

bool NestedLoopRunning() { return g_nestedLoops > 0; }
