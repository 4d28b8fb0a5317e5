#pragma once
// The program's run from the start-up configuration to the end of the message loop.

class QApplication;
class QIcon;

// Resolves and, when new, lays out the app dir, loads the start-up configuration, creates the five
// windows that live for the whole run and runs the message loop. Returns the program's exit code.
int RunProgram(QApplication& app);

// The program speaks Chinese (China): every date, weekday and number formatted through QLocale, the date
// edits' included, follows it, whatever the desktop's language, and so do Qt's own dialogs through
// Qt's Chinese translation and the few texts it lacks (installed once per application object).
// RunProgram sets it first.
void UseProgramLocale();

// The program's icon in every size it ships; RunProgram gives it to every window.
QIcon ProgramIcon();

// The five windows that live for the whole run, in their order: the main window, the please-wait box,
// the home page (its figures are counted after the login), the registration window and the news window.
void CreatePermanentWindows();
void DeletePermanentWindows();
