#pragma once
// The main window frees its function window when another function opens, when the window's own close
// command hides it, and at exit. Before that the window is asked to finish: it saves what it keeps when
// the operator leaves it (notes, remarks, a corrected field) or asks its question, and it may refuse.
// Nothing typed may depend on a focus change or on a close event, which a freed window never gets.

class QWidget;

class FinishingWindow {
public:
    virtual ~FinishingWindow() = default;
    // Saves what the window keeps on leaving, or asks its question. False keeps the window: the
    // operator chose to stay, or the save failed and was shown.
    virtual bool finishWork() = 0;
};

// A dialog or a wait (keyring, network) is open: the handler that opened it still runs on its window.
bool ChildWindowBusy();

// Whether the function window w may be freed now: not while busy, and only once it finished its work.
// A busy program is shown the open dialog again.
bool FinishChildWindow(QWidget* w);
