#pragma once
// The search index of a data file seen from outside the program's connections: its own check, and a
// damage done to it (a lost page of the index, as a failing disk or an interrupted tool leaves it).

#include "data/SubstringIndex.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

#include <functional>

namespace indextest {

inline const QStringList& IndexNames()
{
    static const QStringList names{QStringLiteral("交易_fts"), QStringLiteral("货品列表_fts"), QStringLiteral("客户_fts"),
                                   QStringLiteral("商品目录_fts")};
    return names;
}

// Runs statements in turn until one fails; the first error, or empty.
inline QString RunStatements(QSqlQuery& q, const QStringList& statements)
{
    for (const QString& statement : statements)
        if (!q.exec(statement))
            return statement + QStringLiteral(": ") + q.lastError().text();
    return {};
}

// Runs work on a connection of its own to the file (with the tokenizer when asked); what failed, or empty.
inline QString OnConnection(const QString& file, bool tokenizer, const std::function<QString(QSqlQuery&)>& work)
{
    const QString name = QStringLiteral("index-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            problem = db.lastError().text();
        if (problem.isEmpty() && tokenizer)
            substring::RegisterTokenizer(db);
        QSqlQuery q(db);
        if (problem.isEmpty())
            problem = work(q);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

// Runs statements on a connection of its own (with the tokenizer when asked); the first error, or empty.
inline QString RunOn(const QString& file, const QStringList& statements, bool tokenizer)
{
    return OnConnection(file, tokenizer, [&](QSqlQuery& q) { return RunStatements(q, statements); });
}

// Empty when every index of the file passes its own check; otherwise what failed.
inline QString IndexProblem(const QString& file)
{
    QStringList checks;
    for (const QString& index : IndexNames())
        checks << QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(index);
    return RunOn(file, checks, true);
}

// The last page of the index's data is lost.
inline QString DamageIndex(const QString& file, const QString& index)
{
    return RunOn(file, {QStringLiteral("DELETE FROM %1_data WHERE id = (SELECT max(id) FROM %1_data)").arg(index)}, false);
}

// Every other of the index's pages of terms is lost (its settings and structure records stay): the
// searches that reach a lost page fail as a damaged file does.
inline QString DropHalfTheLeaves(const QString& file, const QString& index)
{
    return RunOn(file, {QStringLiteral("DELETE FROM %1_data WHERE id IN (SELECT id FROM (SELECT id, row_number() OVER "
                                       "(ORDER BY id) AS n FROM %1_data WHERE id > 10) WHERE n % 2 = 0)").arg(index)},
                 false);
}

// The index's table of pages is emptied: its own check passes, and no search reaches its terms.
inline QString EmptyPageTable(const QString& file, const QString& index)
{
    return RunOn(file, {QStringLiteral("DELETE FROM %1_idx").arg(index)}, false);
}

// The root pages of two indexes swapped in the file's schema, as a tool with writable_schema (or a
// disk that wrote a page of the schema astray) leaves them: each index's pages sound, but another's.
inline QString SwapIndexRoots(const QString& file, const QString& one, const QString& other)
{
    return OnConnection(file, false, [&](QSqlQuery& q) {
        const auto root = [&q](const QString& index) {
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"));
            q.addBindValue(index);
            return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
        };
        const qint64 a = root(one);
        const qint64 b = root(other);
        if (a == 0 || b == 0)
            return QStringLiteral("no such index");
        return RunStatements(q, {QStringLiteral("PRAGMA writable_schema = ON"),
                                 QStringLiteral("UPDATE sqlite_schema SET rootpage = %1 WHERE name = '%2'").arg(b).arg(one),
                                 QStringLiteral("UPDATE sqlite_schema SET rootpage = %1 WHERE name = '%2'").arg(a).arg(other),
                                 QStringLiteral("PRAGMA writable_schema = OFF")});
    });
}

} // namespace indextest
