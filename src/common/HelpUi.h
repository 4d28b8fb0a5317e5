#pragma once
// Opening the operator's manual from any window: the manual's own window registers the opener, so
// that windows of lower folders can show it without knowing it. Tests install their own.

#include <QString>
#include <functional>

class QWidget;

void SetHelpOpener(std::function<void(QWidget* owner, const QString& page)> opener);
// Shows the manual at the page (a file of the manual such as "index.html"); without an opener the
// operator is told that the manual is not available.
void OpenHelp(QWidget* owner, const QString& page);
