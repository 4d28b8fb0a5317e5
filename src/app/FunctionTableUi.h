#pragma once
// Every function of the main window's menu and button row, in one table: where it sits, its key, the
// right it needs, how it opens and the status title it writes. A function whose own window is not built
// opens a placeholder that says so.

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TForm_main;

enum class OpenAs {
    Child,              // a maximised MDI child, remembered in CurrentChild
    ChildNormal,        // the same, not maximised
    TopLevel,           // a window of its own, remembered in CurrentChild like a child
    Dialog,             // modal; " 欢迎使用" in panel 2 afterwards
    DialogNoStatus,     // modal; panel 2 untouched
    DialogFreesCurrent, // frees the current function window first, then as Dialog
    Special,            // runs its action
};

struct MainFunction {
    QString menu;        // the menu's caption, empty for a button
    QString item;        // the item's or button's caption
    QKeySequence key;
    quint32 right = 0;   // rights::None, one right's bit, or rights::SuperUser
    OpenAs as = OpenAs::Child;
    QString status;      // the status title for panel 2; empty: none
    QString windowClass; // the class of the window it opens
    QString caption;     // that window's caption
    // Creates the window (owner: the main window). Empty: a placeholder window is opened instead.
    std::function<QWidget*(TForm_main*)> create;
    // Special functions only.
    std::function<void(TForm_main*)> action;
    QString objectName;  // buttons: SpeedButton1 … SpeedButton6
};

// The menu in the order of the menu bar, then the six buttons.
const QList<MainFunction>& MainFunctions();
const MainFunction* FindMainFunction(const QString& item);

// A plain window or dialog standing in for a function that comes later: its caption, and a text
// saying so. Its objectName is the class of the window it stands for.
QWidget* MakePlaceholder(const MainFunction& f, QWidget* owner, bool dialog);
