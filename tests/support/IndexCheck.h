#pragma once
// The search index of a data file seen from outside the program's connections: its own check, and a
// damage done to it (a lost page of the index, as a failing disk or an interrupted tool leaves it).

#include "data/SubstringIndex.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace indextest {

inline const QStringList& IndexNames()
{
    static const QStringList names{QStringLiteral("交易_fts"), QStringLiteral("货品列表_fts"), QStringLiteral("客户_fts"),
                                   QStringLiteral("商品目录_fts")};
    return names;
}

// Runs statements on a connection of its own (with the tokenizer when asked); the first error, or empty.
inline QString RunOn(const QString& file, const QStringList& statements, bool tokenizer)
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
        for (const QString& statement : statements)
            if (problem.isEmpty() && !q.exec(statement))
                problem = statement + QStringLiteral(": ") + q.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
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
    const QString name = QStringLiteral("swap-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            problem = db.lastError().text();
        QSqlQuery q(db);
        const auto root = [&q](const QString& index) {
            q.prepare(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"));
            q.addBindValue(index);
            return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
        };
        const qint64 a = root(one);
        const qint64 b = root(other);
        if (problem.isEmpty() && (a == 0 || b == 0))
            problem = QStringLiteral("no such index");
        const QStringList statements{QStringLiteral("PRAGMA writable_schema = ON"),
                                     QStringLiteral("UPDATE sqlite_schema SET rootpage = %1 WHERE name = '%2'").arg(b).arg(one),
                                     QStringLiteral("UPDATE sqlite_schema SET rootpage = %1 WHERE name = '%2'").arg(a).arg(other),
                                     QStringLiteral("PRAGMA writable_schema = OFF")};
        for (const QString& statement : statements)
            if (problem.isEmpty() && !q.exec(statement))
                problem = statement + QStringLiteral(": ") + q.lastError().text();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

} // namespace indextest
