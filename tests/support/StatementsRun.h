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
