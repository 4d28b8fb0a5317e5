#include "common/Globals.h"

#include <QDir>

QString AppDir;
QString DbPath;
QString RefDbPath;
ConnectionSettings ConnStr;
ConnectionSettings RefConnStr;
QString OperatorName;
quint32 UserRights = 0;
qint32 WarnDays = 0;

QString AppPath(const QString& name) { return QDir(AppDir).filePath(name); }

void ResetProcessState()
{
    AppDir.clear();
    DbPath.clear();
    RefDbPath.clear();
    ConnStr = {};
    RefConnStr = {};
    OperatorName.clear();
    UserRights = 0;
    WarnDays = 0;
}
