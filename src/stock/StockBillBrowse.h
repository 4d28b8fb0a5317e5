#pragma once
// The stock bill browsers (出库单 and 入库单): one list line per bill (its first row carries the header
// every row of the bill repeats), the bill's lines, the search modes, and what the printout of a bill
// says. Deleting a bill is the ledger's (DeleteStockInBill / DeleteStockOutBill).

#include "common/SqlListModel.h"
#include "data/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>

class Db;
struct Session;

namespace stock {

enum class BillSide { Out, In };

struct BillFilter {
    QString fromWhere; // "FROM 出库单 …"
    QVariantList params;
};

QString BillTable(BillSide side);  // "出库单" / "入库单"
QString CauseColumn(BillSide side); // "出库原因" / "入库原因"

// The items of the mode box: "显示全部", "按单据编号查询", "按商品名称查询", "按商品类别查询", "按经办人查询",
// and "按出库原因查询" / "按入库原因查询".
QStringList BillSearchModes(BillSide side);

// Every bill, newest first (the list's order: BillKey by BillOrder).
BillFilter AllBills(BillSide side);
// The bills a mode finds: those with at least one row whose column holds the text (the goods modes test
// every line of a bill, so a bill is listed once however many lines match). "显示全部" and any text
// that is no mode list every bill. An empty text is refused with "请输入查询内容后再查询！".
BillFilter SearchBills(BillSide side, const QString& mode, const QString& typed);

inline constexpr char16_t BillKey[] = u"id";
inline constexpr char16_t BillOrder[] = u"填单时间 DESC";
QList<ListColumn> BillListColumns(BillSide side);

// The lines of one bill, in row order (key id).
BillFilter BillLines(BillSide side, const QString& number);
// Purchase prices of stock-in lines only for an operator who may see them.
QList<ListColumn> BillLineColumns(BillSide side, const Session& session);

// The header of a listed bill, as the printout names it.
struct BillHeader {
    QString number;
    QString handledBy;
    QString cause;
    QString date;     // 填单时间 as stored
    QString supplier; // stock-in only
};

// Σ 合计 (stock-out) or Σ 总金额 (stock-in) of the bill's lines.
Money BillTotal(Db& db, BillSide side, const QString& number);

// The named texts of the printout, in the order they are set: Memo_ID, Memo_Man, Memo_Cause,
// Memo_Date, Memo_pri_date, (stock-in) Memo_Provider, Memo_sum.
QList<std::pair<QString, QString>> BillMemos(BillSide side, const BillHeader& header, Money total,
                                             const QDateTime& printedAt);

} // namespace stock
