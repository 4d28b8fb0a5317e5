#pragma once
// The process-wide values set at start-up and login. They are written only by the start-up
// configuration, the login and the main window's start, and read everywhere.

#include "data/ConnectionSettings.h"

#include <QString>
#include <QtGlobal>

extern QString AppDir;     // the app dir, without a trailing separator
extern QString DbPath;     // the main data file
extern QString RefDbPath;  // the reference data file `zip`
extern ConnectionSettings ConnStr;    // connection of the main data file
extern ConnectionSettings RefConnStr; // connection of the reference data file
extern QString OperatorName;
extern quint32 UserRights;
extern qint32 WarnDays;

inline constexpr quint32 AllRights = 0xFFFFFFFFu;

// The application title, the caption of every plain message box.
inline constexpr char16_t StartupTitle[] = u"Quorvel";
inline constexpr char16_t AppTitle[] = u"Quorvel(标准版) 1.7";
inline constexpr char16_t AppVersion[] = u"1.7";

// A path inside the app dir.
QString AppPath(const QString& name);

// For tests: back to the empty state of a new process.
void ResetProcessState();
