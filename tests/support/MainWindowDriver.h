#pragma once
// Drives the real main window in window tests: logging in through the login dialog and opening a
// function as the operator does, by its button or its menu item.

#include <QString>

class QAction;
class QWidget;

// Fills the login dialog with the name and password and presses 登录.
void LogIn(QWidget* loginDialog, const QString& name, const QString& password);
// The start as the operator meets it: logs in with the name and password, waits for the start's
// background backup, and leaves the main window on screen and active (shortcut keys reach only an
// active window).
void StartLoggedIn(const QString& name, const QString& password);
// The main window's menu item with that caption; nullptr when there is none.
QAction* MenuItem(const QString& item);
// Opens the function: its button when it has one, otherwise its menu item.
void OpenFunction(const QString& item);
