#pragma once
// A data file as another tool sees it: a plain SQLite connection of its own, without the program's
// functions, rules or checks, for a test to leave in a file what such a tool (or an earlier build) could.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the statements in turn on q: the first that failed with its error, or empty.
inline QString RunEach(QSqlQuery& q, const QStringList& statements)
{
    for (const QString& statement : statements)
        if (!q.exec(statement))
            return statement + QStringLiteral(": ") + q.lastError().text();
    return {};
}

// Opens path on a plain connection and hands work a query on it: what work or the open says failed,
// or empty. The connection is gone again when it returns.
inline QString OnPlainConnection(const QString& path, const std::function<QString(QSqlQuery&)>& work)
{
    const QString name = QStringLiteral("plain");
    QString failed;
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        plain.setDatabaseName(path);
        if (plain.open()) {
            QSqlQuery q(plain);
            failed = work(q);
            q.finish();
            plain.close();
        } else {
            failed = plain.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return failed;
}

// Runs the statements on a plain connection of path: the first failure, or empty.
inline QString RunPlain(const QString& path, const QStringList& statements)
{
    return OnPlainConnection(path, [&statements](QSqlQuery& q) { return RunEach(q, statements); });
}
