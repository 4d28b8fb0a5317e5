#pragma once
// A plain window or dialog standing in for a function that comes later: its caption, and a text saying
// so. Its objectName is the class of the window it stands for.

#include <QString>

class QWidget;

// A dialog is owned by `owner`; a window has no parent until it is shown (as an MDI child or a window).
QWidget* MakePlaceholderWindow(const QString& windowClass, const QString& caption, QWidget* owner, bool dialog);
// Shows a placeholder dialog modally.
void ShowPlaceholderDialog(const QString& windowClass, const QString& caption, QWidget* owner);
