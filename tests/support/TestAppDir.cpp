#include "TestAppDir.h"

#include "app/AppDir.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "data/Db.h"

#include <QSqlDatabase>
#include <QSqlQuery>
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
    SetDataConnections(ConnStr, RefConnStr);
}

TestAppDir::~TestAppDir()
{
    CloseDataConnections();
    ResetProcessState();
    ResetEndRequest();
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
    QSqlDatabase::removeDatabase(name);
    return value;
}
