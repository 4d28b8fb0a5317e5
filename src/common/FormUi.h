#pragma once
// Small pieces many forms share: number-only edits, grid columns wide enough for their titles, a
// window placed in the middle of its screen, and closing a borderless window from the keyboard.

#include <functional>

class QLabel;
class QVariant;
class QLineEdit;
class SqlListModel;
class QTableView;
class QWidget;

// While typing, only the characters of a whole number (sign and digits) or of an amount (sign, digits
// and one point) get in. What a validator cannot judge (an empty text, a lone sign or point) is left to
// the window's own check and its message; a text set by the program is not filtered.
void AcceptWholeNumber(QLineEdit* edit);
void AcceptAmount(QLineEdit* edit);

// Widens every visible column that is narrower than its title.
void FitColumnsToTitles(QTableView* grid);

// Moves a top-level window to the middle of the free area of its screen (the parent's screen when it
// has a parent) by itself, so that it does not depend on a window manager; a window larger than the
// area starts at the area's top-left corner.
void CentreOnScreen(QWidget* window);

// A borderless window has no close button: Esc and Ctrl+W ask it to close instead, so that its own
// close handling (and its question) decides, as for a close request.
void AddCloseKeys(QWidget* window);

// Enter in a window, one rule for all: Enter presses the push or tool button that has the focus, and no
// other. Enter in a field that gives it no meaning of its own, or on a check box, presses nothing, so a
// dialog has no default button that an Enter typed to move on could press (and save or empty data
// with). Fields that give Enter a meaning (moving on, searching) act on it before the window sees it.
void EnterPressesOnlyTheFocusedButton(QWidget* window);

// Ctrl+End in the grid goes to the list's true last row, also while the list is still being counted
// (the model reads its end first).
void EndKeyReachesTheLastRow(QTableView* grid, SqlListModel* model);

// Makes the row current and shows it in the grid, without moving the grid sideways: after a title
// click the operator's pointer stays over the same title, so a second click there reverses the order.
void ShowRow(QTableView* grid, int row);

// After a title click: makes the row of the key current in the list's new order, by select, at once
// when its place is known at once, else once it is counted (SqlListModel::locateKey) while the operator
// already sees the first rows; the next title click or the operator's own choice of a row ends the
// wait. No key, or a key the list no longer has: the first row. Without select, the row is shown by
// ShowRow (none in an empty list).
void PlaceAfterSort(QTableView* grid, SqlListModel* model, const QVariant& key, std::function<void(int row)> select = {});

// Shows the list's record count in the panel ("总记录：n条"), and its true total once a long list is
// counted.
void ShowRecordCount(QLabel* panel, const SqlListModel* model);
