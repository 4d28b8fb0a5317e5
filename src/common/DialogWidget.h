#pragma once
// Showing a modal dialog the system's way: once the end of the program has been requested, a dialog
// closes at once as cancelled; and Enter follows the program's one rule
// (EnterPressesOnlyTheFocusedButton), so no dialog has a default button that an Enter in a field presses.

class QDialog;

int ExecDialog(QDialog& dialog);
