#pragma once
// Running a pop-up menu and waiting for the operator's choice. Its event loop is counted as a nested
// loop of ours, as a modal dialog's is: a pop-up is no modal widget, so without the count the main window
// would free the window under the menu while the handler that opened it still waits in it.

class QAction;
class QMenu;
class QPoint;

// menu.exec(at) inside a NestedLoopScope; the chosen action, or nullptr.
QAction* ExecMenu(QMenu& menu, const QPoint& at);
