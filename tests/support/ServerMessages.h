#pragma once
// The messages a server connection sends while some work runs, through libpq's own trace: a test holds
// how many statements and round trips the work costs there, without timing it.

#include "data/Db.h"
#include "data/ServerDb.h"

#include <QScopeGuard>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <libpq-fe.h>

// One line a message: its type ("Query", "Parse", "Sync", …), a tab, and what the trace shows of it
// (a statement's text for a Query).
inline QStringList serverMessages(Db& db, const std::function<void()>& work)
{
    PGconn* conn = server::NativeConnection(db.database());
    if (!conn)
        return {};
    char* traced = nullptr;
    size_t size = 0;
    FILE* trace = open_memstream(&traced, &size);
    PQtrace(conn, trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    {
        const auto off = qScopeGuard([&] {
            PQuntrace(conn);
            std::fclose(trace);
        });
        work();
    }
    QStringList sent;
    for (const QString& line : QString::fromUtf8(traced, qsizetype(size)).split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("F\t")))
            sent << line.section(u'\t', 2);
    std::free(traced);
    return sent;
}
