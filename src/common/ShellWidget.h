#pragma once
// Opening addresses and files in the desktop's programs, and starting outside programs. Tests install
// a hook so that nothing outside the test starts.

#include <QString>
#include <QUrl>
#include <functional>

// Opens a web address (http or https), a mailto: link or one of our own local files with the desktop's
// program for it. Anything else is refused with a message. The result is not looked at.
void OpenInShell(const QUrl& url);
// Opens the address, or says that it is not set.
void OpenMakerPage(const QString& address);
// Starts the first of the programs that is installed; false when none is.
bool StartFirstProgram(const QStringList& programs);

// For tests: receives what would have been opened or started ("open <url>", "run <program>").
void SetShellHook(std::function<void(const QString&)> hook);
