/*
 * Holds plain global start-up values, empty or zero until set.
 */
#include "common/Globals.h"

#include "common/Session.h"
#include "data/Db.h"

#include <QDir>

QString AppDir;
QString DbPath;
QString RefDbPath;
ConnectionSettings ConnStr;
ConnectionSettings RefConnStr;
qint32 WarnDays = 0;

// With AppDir still empty, the result is relative to the working directory.
QString AppPath(const QString& name) { return QDir(AppDir).filePath(name); }

void ResetProcessState()
{
    AppDir.clear();
    DbPath.clear();
    RefDbPath.clear();
    ConnStr = {};
    RefConnStr = {};
    SetDataConnections({}, {});
    SetCurrentSession({});
    WarnDays = 0;
}
