#include "TestAppDir.h"

#include "app/AppDir.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "data/Db.h"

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
