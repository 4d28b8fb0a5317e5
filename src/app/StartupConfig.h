#pragma once
// The start-up configuration: where the two data files are and how they are reached, read from
// config.ini in the app dir, and the registry values written at every start.

#include <QString>

// Whether the folder is an app dir as the configuration takes one: it holds config.ini.
bool HasStartupConfig(const QString& appDir);

// Sets AppDir, DbPath, RefDbPath, ConnStr and RefConnStr and names the two files to the data layer, or
// requests the end of the program with the operator told why. programFile is the program's full file
// name, stored in the registry.
// Throws AppError when the registry values cannot be written.
void LoadStartupConfig(const QString& appDir, const QString& programFile);
