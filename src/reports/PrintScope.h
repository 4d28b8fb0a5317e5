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

// The opening list (step): 2, 3, 4 the step lists, 5 the trade search. The print kind: 1 address
// labels of the trades' customers, 2 the trade list report, 3 the send-goods sheet.

// The trade state a step list shows ("联系客户", "收款发货", "等待完成"); empty for the trade search.
QString StepState(int step);

struct PrintSelection {
    QString select; // "SELECT … FROM …"
    QStringList conditions; // joined with AND
    QVariantList values; // bound in order
    QString orderBy;
    QStringList tables; // the tables whose currency and boolean columns the rows carry

    QString sql() const;
};

// The rows to print: customers (`客户`) for the labels, trades (`交易`) for the trade list, and for the
// send-goods sheet twelve columns of each trade joined with its customer. Nothing for an unknown kind.
// The current trade is `customerNetName` (labels) or `tradeSerial` (trade list, send-goods sheet).
std::optional<PrintSelection> SelectForPrint(
    int step, int printKind, PrintScope scope, const QString& customerNetName, qint32 tradeSerial);

} // namespace reports
