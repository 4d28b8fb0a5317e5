#pragma once
// The process-wide values set at start-up. They are written only by the start-up configuration and the
// main window's start. The logged-in operator is the current session (common/Session.h).

#include "data/ConnectionSettings.h"

#include <QString>
#include <QtGlobal>

extern QString AppDir;     // the app dir, without a trailing separator
extern QString DbPath;     // the main data file
extern QString RefDbPath;  // the reference data file `zip`
extern ConnectionSettings ConnStr;    // connection of the main data file
extern ConnectionSettings RefConnStr; // connection of the reference data file
extern qint32 WarnDays;

// The application title, the caption of every plain message box.
inline constexpr char16_t StartupTitle[] = u"Quorvel";
inline constexpr char16_t AppTitle[] = u"Quorvel(标准版) 1.7";
inline constexpr char16_t AppVersion[] = u"1.7";

// A path inside the app dir.
QString AppPath(const QString& name);

// For tests: back to the empty state of a new process (the current session included).
void ResetProcessState();
