#pragma once
// Pieces the trade dialogs share: the frame, the Enter walk, the amount edits and the notice mail of
// the payment and shipping dialogs; the load when shown, the goods-line columns and the trade link of
// the registration, the trade detail view and the trade editor.

#include "data/Money.h"
#include "trade/TradeEditing.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class Db;
class QAbstractButton;
class QDialog;
class QLineEdit;
class QShowEvent;
class QTableView;
class QWidget;

namespace trade {
struct NoticeMail;
}

// The frame of the payment and shipping dialogs: title and close button only, a fixed size, and the
// information icon on the notice button.
void SetUpNoticeDialog(QDialog* dialog, QAbstractButton* noticeButton);

// Enter moves the focus from each field to the one paired with it; a box's inner line edit counts as
// the box. Elsewhere Enter does what it always does.
void InstallEnterWalk(QWidget* owner, const QList<std::pair<QWidget*, QWidget*>>& order);

// An amount edit of a dialog: the edit, the field's name in the refusal, where the amount goes.
struct AmountEdit {
    QLineEdit* edit;
    QString field;
    Money* target;
};
// Reads each edit's amount into its target. At the first text that is no amount it says so, selects
// that edit and returns false.
bool ReadAmounts(const QList<AmountEdit>& edits);

// Opens the mail composer on a notice the dialog has recorded.
void OpenNoticeMail(QWidget* owner, const trade::NoticeMail& mail);

// The caption of a dialog that acts on one trade, with the trade's number: "收到货款（交易编号：…）", so
// the operator sees which trade it is for even when the list moved under the cursor.
void TitleWithTrade(QDialog* dialog, const QString& caption, const QString& tradeNo);

// Runs a dialog's FormShow when the program shows it (not when the desktop does); a dialog whose
// FormShow fails closes again once it is up.
void LoadWhenShown(QDialog* dialog, QShowEvent* event, const std::function<bool()>& formShow);

// The trade with its customer and lines, or nothing after saying that there is no such trade.
std::optional<trade::TradeData> LoadTradeOrSay(Db& db, const QString& tradeNo);

// The goods lines of one trade: no serial column, the others at the given widths.
void SetTradeLineColumns(QTableView* grid, const QList<int>& widths);

// Opens a trade's link. Only web pages are opened: the link comes from the operator or a pasted mail.
void OpenTradeLink(const QString& typed);
