#pragma once
// Where the app dir is, and laying out a fresh one.

#include "data/StationLock.h"

#include <QString>
#include <QStringList>

#include <memory>

struct AppDirChoice {
    QString dir;
    // A folder that does not exist yet or is empty: lay it out before the start-up configuration.
    bool layOut = false;
};

// In this order: "--appdir DIR" (or "--appdir=DIR"); the environment variable QUORVEL_APPDIR; the
// program's own folder when it holds config.ini; otherwise ~/.local/share/Quorvel. A chosen folder
// that holds other files but no config.ini is taken as it is: the start then says that config.ini is
// missing, since it may well be the wrong folder.
AppDirChoice ResolveAppDir(const QStringList& arguments, const QString& programDir);

// Fills an app dir with what a fresh one holds: config.ini, mail.ini, the report and template
// folders, and fresh data files db17.mdb and zip. An existing file is never overwritten. Returns the
// paths it created; throws AppError when something cannot be created.
QStringList LayOutAppDir(const QString& dir);

// One program per app dir: two on one app dir would write the same backup side files and take each
// other's copies for failures. The run holds an exclusive lock on a side file in the app dir for as long
// as it lasts; nothing when another program holds it. AppError when something that is not a regular
// file holds the side file's name.
std::unique_ptr<SideFileLock> ClaimAppDir(const QString& dir);
// The side file by which a start asks the program that still holds the app dir, making its exit
// backup after its window has gone, to stop that copy and leave (the next start copies the books).
QString ExitCopyYieldPath(const QString& dir);
