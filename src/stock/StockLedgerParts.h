#pragma once
// The pieces the stock ledger's files share (StockLedger.cpp and its parts StockLedger*.cpp, one file
// per concern). Callers include StockLedger.h, never this.

#include "stock/StockLedger.h"

#include "common/Helpers.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace stock::ledger {

// Text columns get '' rather than NULL for an empty value.
QString text(const QString& s);

// The lines with their goods codes as the books keep them and look them up (CleanName), whichever
// window or service they came from: a code holding a character that shows nothing would otherwise be a
// second goods item that looks like the first.
template <typename Line>
QList<Line> withCleanCodes(QList<Line> lines)
{
    for (Line& l : lines)
        l.code = CleanName(l.code);
    return lines;
}

using Values = QList<std::pair<QString, QVariant>>;

// Refuses a text longer than its column's byte limit, naming the column.
void requireFits(const QString& table, const Values& values, const QString& where);

// One INSERT whose column names come from the schema description; the new row's autonumber.
qint64 insertRow(Db& db, const QString& table, const Values& values);

// "第n行:", the prefix of a line's messages.
QString linePrefix(int row);

// A goods item's 库存 row, as the movements read it.
struct StockState {
    qint64 id = 0;
    qint64 onHand = 0;
    Money price;
    QString goodsClass;
};

// The first 库存 row of a goods code; none for an empty code.
std::optional<StockState> readStock(Db& db, const QString& code);

bool inCatalogue(Db& db, const QString& code);

// A goods item's first 库存 row, named from the catalogue when it has the goods (name, when given, goes
// first): for a reservation, for goods that leave without a row (below zero with consent), and for
// goods that come back after their row was deleted at 0/0 (at the purchase price they left at).
void createStockRow(Db& db, const QString& code, const QString& name, qint64 onHand, qint64 reserved,
                    Money price = Money());

// 库存 += delta for the goods code's row, as the caller read it (row); goods without a row get one from
// the catalogue (at `price`), so that the stock stays what came in less what went out. Nothing for an
// empty code or a delta of 0.
void addToStock(Db& db, const std::optional<StockState>& row, const QString& code, const QString& name,
                qint64 delta, Money price = Money());

// Keeps the purchase price of one piece of a trade's or a counter sale's stock-out row (出库成本).
void keepShippedPrice(Db& db, qint64 outRow, Money price);

// The stock-in movement of a bill line or an order line: the row rises by n at the averaged price.
void moveIn(Db& db, const QString& code, qint64 n, Money c, bool twoDecimalStep, const Values& update,
            const Values& create);

} // namespace stock::ledger
