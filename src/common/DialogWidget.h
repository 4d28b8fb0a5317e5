#pragma once
// Showing a modal dialog the system's way: once the end of the program has been requested, a dialog
// closes at once as cancelled.

class QDialog;

int ExecDialog(QDialog& dialog);
