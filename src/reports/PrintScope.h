#pragma once
// What the print-scope dialog of the trade lists prints: from the opening list (Step), the document
// (PrintKind) and the scope the operator chose, the rows to select. A pure function; the values are
// bound, never written into the statement.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace reports {

// The choices of the dialog, in their order.
enum class PrintScope { Current = 1, All = 2, Marked = 3, Unmarked = 4 };

// The list the dialog is opened from: one of the three step lists, or the trade search.
enum class OpeningList { ContactStep, PaymentShippingStep, WaitingStep, TradeSearch };

// What the dialog prints.
enum class PrintKind {
    AddressLabels,   // the address labels of the trades' customers
    TradeList,       // the trade list report
    SendGoodsSheets, // the send-goods sheets
};

// The trade state a step list shows ("联系客户", "收款发货", "等待完成"); empty for the trade search.
QString StepState(OpeningList step);

struct PrintSelection {
    QString select; // "SELECT … FROM …"
    QStringList conditions; // joined with AND
    QVariantList values; // bound in order
    QString orderBy;
    QStringList tables; // the tables whose currency and boolean columns the rows carry

    QString sql() const;
};

// The columns of the send-goods sheet's rows (table.column): each trade joined with its customer. The
// sheet's template reads them under the column names.
const QStringList& SendGoodsColumns();

// The rows to print: customers (`客户`) for the labels, trades (`交易`) for the trade list, and for the
// send-goods sheet twelve columns of each trade joined with its customer. Nothing for a value outside
// PrintKind. The current trade is `customerNetName` (labels) or `tradeSerial` (trade list, send-goods
// sheet).
std::optional<PrintSelection> SelectForPrint(
    OpeningList step, PrintKind printKind, PrintScope scope, const QString& customerNetName, qint32 tradeSerial);

} // namespace reports
