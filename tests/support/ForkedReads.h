#pragma once

#include "admin/TableBrowser.h"
#include "data/DbError.h"

#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <memory>

// Reads the trades' count through the free query, which runs in a forked copy of the program, again
// and again while `busy` holds (at most `maxForks` times): a fork that copied another thread's SQLite
// work half done hangs or reads wrong. The result says how many forks ran and the first failure.
struct ForkedReads {
    int forks = 0;
    QString failure;
};

inline ForkedReads CountTradesInForksWhile(const QString& file, qint64 expected, int maxForks,
                                           const std::function<bool()>& busy)
{
    using namespace Qt::StringLiterals;
    admin::FreeQueryLimits limits;
    limits.timeLimitMs = 10000;
    ForkedReads result;
    for (; result.forks < maxForks && busy(); ++result.forks) {
        try {
            const std::unique_ptr<QAbstractItemModel> read(
                admin::RunFreeQuery(file, u"SELECT count(*) FROM 交易"_s, nullptr, limits));
            const qint64 counted = read->data(read->index(0, 0)).toLongLong();
            if (counted != expected) {
                result.failure = u"fork %1 counted %2 trades of %3"_s.arg(result.forks).arg(counted).arg(expected);
                break;
            }
        } catch (const AppError& e) {
            result.failure = u"fork %1: %2"_s.arg(result.forks).arg(e.message());
            break;
        }
    }
    return result;
}
