/*
 * Builds a throwaway installation and points the process's global paths and data connections at
 * it, then undoes this in the destructor. With a test server set, the main data moves to a new
 * database there, while the reference data stays in the local file. ScalarIn stands apart and
 * reads one value through its own connection.
 */
#include "TestAppDir.h"

#include "app/AppDir.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/ServerDb.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

TestAppDir::TestAppDir()
{
    LayOutAppDir(m_dir.path());
    AppDir = m_dir.path();
    DbPath = file(QStringLiteral("db17.mdb"));
    RefDbPath = file(QStringLiteral("zip"));
    ConnStr = {DbPath, false};
    RefConnStr = {RefDbPath, false};
    const QString server = qEnvironmentVariable("QUORVEL_TEST_SERVER");
    if (!server.isEmpty()) {
        // Id128 gives 32 hex digits without dashes, and the prefix keeps the name from starting
        // with a digit, so it needs no quoting in SQL.
        m_serverDb = u"q_"_s + QUuid::createUuid().toString(QUuid::Id128);
        onServer(server, u"CREATE DATABASE %1 TEMPLATE quorvel_template"_s.arg(m_serverDb));
        QUrl address(server);
        address.setPath(u'/' + m_serverDb);
        m_server = address.toString();
        ConnStr = {{}, false, m_server};
    }
    SetDataConnections(ConnStr, RefConnStr);
}

TestAppDir::~TestAppDir()
{
    // Connections close first, before the database is dropped and before m_dir, destroyed after
    // this body, deletes the files.
    CloseDataConnections();
    if (!m_serverDb.isEmpty())
        onServer(qEnvironmentVariable("QUORVEL_TEST_SERVER"), u"DROP DATABASE %1 WITH (FORCE)"_s.arg(m_serverDb));
    ResetProcessState();
    ResetEndRequest();
}

void TestAppDir::onServer(const QString& maintenance, const QString& statement)
{
    try {
        server::RunStatements(maintenance, {statement}, u"%1"_s);
    } catch (const DbError& e) {
        // Without its database no test can go on, so a failure ends the whole run.
        qFatal("%s: %s", e.what(), qPrintable(e.detail()));
    }
}

QVariant ScalarIn(const QString& file, const QString& sql)
{
    const QString name = u"copy-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant value;
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        copy.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        copy.setDatabaseName(file);
        if (copy.open()) {
            QSqlQuery q(copy);
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
    }
    // The connection may be removed only once the query and the database handle are gone, hence
    // the inner scope.
    QSqlDatabase::removeDatabase(name);
    return value;
}
