#pragma once
// Opening addresses and files in the desktop's programs, and starting outside programs. Tests install
// a hook so that nothing outside the test starts.

#include <QString>
#include <QUrl>
#include <functional>

// The one opener of links for the whole program: a web address (http or https) or a mailto: link goes
// to the desktop's program for it; anything else (file:, other schemes, no scheme) is refused with a
// message, whatever setting or data the address came from. The result is not looked at.
void OpenInShell(const QUrl& url);
// Opens one of our own files (the manual in the app dir) with the desktop's program for it.
void OpenOwnFile(const QString& path);
// Opens the address, or says that it is not set.
void OpenMakerPage(const QString& address);
// Starts the first of the programs that is installed; false when none is.
bool StartFirstProgram(const QStringList& programs);

// For tests: receives what would have been opened or started ("open <url>", "run <program>").
void SetShellHook(std::function<void(const QString&)> hook);
