#pragma once
// The statements a data file's connection runs while some work runs, as written (values unbound): a
// test holds how often a list reads its rows without timing it.

#include "data/Db.h"

#include <QScopeGuard>
#include <QStringList>

#include <functional>

#include <sqlite3.h>

inline QStringList statementsRun(Db& db, const std::function<void()>& work)
{
    QStringList run;
    sqlite3* handle = NativeHandle(db.database());
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* list, void*, void* sql) {
            static_cast<QStringList*>(list)->append(QString::fromUtf8(static_cast<const char*>(sql)));
            return 0;
        },
        &run);
    const auto off = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });
    work();
    return run;
}

// The steps of SQLite's machine a data file's connection runs while some work runs, in the statements
// that end meanwhile: what a piece of work walks, the same on any machine.
inline qint64 stepsRun(Db& db, const std::function<void()>& work)
{
    qint64 steps = 0;
    sqlite3* handle = NativeHandle(db.database());
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_PROFILE,
        [](unsigned, void* sum, void* statement, void*) {
            *static_cast<qint64*>(sum) += sqlite3_stmt_status(static_cast<sqlite3_stmt*>(statement),
                                                               SQLITE_STMTSTATUS_VM_STEP, 1);
            return 0;
        },
        &steps);
    const auto off = qScopeGuard([handle] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });
    work();
    return steps;
}
