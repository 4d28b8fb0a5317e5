// The stock ledger: stock-in and stock-out bills and their deletion.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SettingsRow.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "money/MoneyBook.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

namespace {

// A document number the caller typed must not join the rows of another bill.
QString billNumber(Db& db, const QString& typed, DocumentKind kind)
{
    // The trimmed text is what gets tested and returned, so " A12 " is looked up and stored as
    // "A12". Blank input draws a fresh number of the given kind.
    const QString number = typed.trimmed();
    if (number.isEmpty())
        return NewDocumentNumber(db, kind);
    const DocumentNumbering n = NumberingOf(kind);
    // The lines of a bill are tied together only by the number they share, so a single existing
    // row is enough to refuse it. Both save functions call this after opening their transaction,
    // which puts the look-up and the inserts in one unit of work.
    if (db.exists(u"SELECT 1 FROM %1 WHERE %2=?"_s.arg(n.table, n.column), {number}))
        throw AppError(u"单据编号%1已经存在，请重新输入！"_s.arg(number));
    return number;
}

// Shared by both public deletions. The direction undoes the original movement: -1 for a stock-in,
// +1 for a stock-out, so a line of 5 pieces takes 5 off the stock or puts 5 back. Returns the
// number of rows deleted, which is 0 for a blank number or one that no row carries.
int deleteBill(Db& db, const Session& session, const QString& table, const QString& number, int direction)
{
    RequireRight(session, rights::StockInOut);
    const QString no = number.trimmed();
    if (no.isEmpty())
        return 0;
    Transaction tx(db);
    // One row with such a reason refuses the whole deletion before any stock has moved. The four
    // reasons are those of ReservedStockOutReason, so a change to one list has to be made in the
    // other too.
    if (table == u"出库单"_s
        && db.exists(u"SELECT 1 FROM 出库单 WHERE 单据编号=? AND 出库原因 IN ('出售', '售出', '退货', '换货')"_s, {no}))
        throw AppError(SaleBillKept);
    struct Line {
        QString code, name;
        qint64 quantity;
    };
    QList<Line> lines;
    QStringList storedAs; // the number as the rows hold it, which is what the money rows name
    {
        // The lines are copied out first because the DELETE below removes the only record of what
        // to undo. The enclosing block ends the query before the stock updates and the DELETE run.
        QSqlQuery q = db.exec(u"SELECT 商品编号, 数量, 单据编号, 商品名称 FROM %1 WHERE 单据编号=? ORDER BY id"_s.arg(table),
                              {no});
        while (q.next()) {
            lines.append({q.value(0).toString(), q.value(3).toString(), q.value(1).toLongLong()});
            // Three lines under one spelling give one entry here, so the expense is removed once
            // per spelling and not once per line.
            if (!storedAs.contains(q.value(2).toString()))
                storedAs.append(q.value(2).toString());
        }
    }
    // The stock row is read again for each line: two lines may name the same goods, and if the
    // first one had to create the row, the second must find it.
    for (const Line& l : lines)
        addToStock(db, readStock(db, l.code), l.code, l.name, direction * l.quantity);
    // A table name cannot be a bound parameter, so it is put into the text; it comes only from the
    // two deletion functions at the end. The number itself is bound.
    const int deleted = db.exec(u"DELETE FROM %1 WHERE 单据编号=?"_s.arg(table), {no}).numRowsAffected();
    // A stock-in's expense goes with it, under every spelling its rows were stored with.
    if (table == u"入库单"_s)
        for (const QString& stored : storedAs)
            money::RemoveStockInExpense(db, stored);
    tx.commit();
    return deleted;
}

} // namespace

// ---- Stock-in bill -----------------------------------------------------------------------------

SavedBill SaveStockInBill(Db& db, const Session& session, const StockInBill& bill,
                          const ExpenseBooking& bookExpense)
{
    RequireRight(session, rights::StockInOut);
    const QString handledBy = bill.handledBy.trimmed();
    const QString supplier = CleanName(bill.supplier); // a directory name, kept as the books keep names
    const QString reason = bill.reason.trimmed();
    if (handledBy.isEmpty())
        throw AppError(u"经办人不能为空"_s);
    if (reason.isEmpty())
        throw AppError(u"入库原因不能为空"_s);
    // A bill without a valid date takes the session's current day.
    const QString date = DateText(bill.date.isValid() ? bill.date : session.today());

    Transaction tx(db);
    SavedBill saved;
    saved.number = billNumber(db, bill.number, DocumentKind::StockIn);

    // Every check and look-up first.
    struct Prepared {
        // Points into the local list of cleaned lines, which is const and outlives the prepared
        // entries, so the pointer holds through the write passes.
        const StockInLine* line;
        Values billRow;
        Values catalogueRow; // empty: nothing to add
    };
    QList<Prepared> prepared;
    // Keys of goods whose catalogue row is already planned. Nothing is inserted until the checks
    // are over, so inCatalogue would still answer no for a second line of the same goods and plan
    // a duplicate.
    QSet<QString> added;
    const QList<StockInLine> lines = withCleanCodes(bill.lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StockInLine& line = lines[i];
        // A line without a goods code is skipped, not refused; a bill made up only of such lines
        // fails later with NoBillLines.
        if (line.code.isEmpty())
            continue;
        const QString where = linePrefix(line.row > 0 ? line.row : int(i + 1));
        if (line.name.isEmpty())
            throw AppError(where + u"商品名称不能为空"_s);
        Prepared p{&line, {}, {}};
        // The amount is stored as the caller gave it, not worked out from quantity and price; a
        // stock-out bill multiplies instead.
        p.billRow = {{u"单据编号"_s, saved.number}, {u"填单时间"_s, date}, {u"经办人"_s, handledBy},
                     {u"供应商"_s, supplier}, {u"入库原因"_s, reason}, {u"商品编号"_s, line.code},
                     {u"商品名称"_s, line.name}, {u"所属类别"_s, text(line.goodsClass)},
                     {u"规格"_s, text(line.spec)}, {u"单位"_s, text(line.unit)}, {u"数量"_s, line.quantity},
                     {u"进货单价"_s, line.unitPrice.toDb()}, {u"总金额"_s, line.amount.toDb()},
                     {u"备注"_s, text(line.remark)}};
        requireFits(u"入库单"_s, p.billRow, where);
        if (line.addToCatalogue && !added.contains(GoodsCodeKey(line.code)) && !inCatalogue(db, line.code)) {
            p.catalogueRow = {{u"商品编号"_s, line.code}, {u"商品名称"_s, line.name},
                              {u"助记码"_s, PinyinInitials(line.name)}, {u"规格"_s, text(line.spec)},
                              {u"类别"_s, text(line.goodsClass)}, {u"单位"_s, text(line.unit)}};
            requireFits(u"商品目录"_s, p.catalogueRow, where);
            added.insert(GoodsCodeKey(line.code));
        }
        saved.total += line.amount;
        prepared.append(p);
    }
    if (prepared.isEmpty())
        throw AppError(NoBillLines);

    // Then the writes, in the bill's passes: catalogue rows, bill lines, stock, cash book.
    for (const Prepared& p : prepared)
        if (!p.catalogueRow.isEmpty())
            insertRow(db, u"商品目录"_s, p.catalogueRow);
    for (const Prepared& p : prepared)
        insertRow(db, u"入库单"_s, p.billRow);
    // The passes run line by line, so when two lines bring the same new goods, the first creates
    // the stock row and the second raises it.
    for (const Prepared& p : prepared) {
        const StockInLine& l = *p.line;
        const QString mnemonic = PinyinInitials(l.name);
        Values update{{u"供应商"_s, supplier}, {u"所属类别"_s, text(l.goodsClass)}, {u"商品名称"_s, l.name},
                      {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)}, {u"助记码"_s, mnemonic}};
        // Without a warning level on the line, an existing stock row keeps its own; a newly
        // created row starts at 0.
        if (l.warnLevel)
            update.append({u"警戒库存"_s, *l.warnLevel});
        // The first list refreshes an existing row's descriptive columns from this bill, the
        // second holds the full contents of a new row. The flag selects the two-decimal price
        // step, which the purchase-order receipt leaves off.
        moveIn(db, l.code, l.quantity, l.unitPrice, true, update,
               {{u"商品编号"_s, l.code}, {u"商品名称"_s, l.name}, {u"助记码"_s, mnemonic},
                {u"所属类别"_s, text(l.goodsClass)}, {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)},
                {u"供应商"_s, supplier}, {u"库存"_s, l.quantity}, {u"进货单价"_s, l.unitPrice.toDb()},
                {u"警戒库存"_s, l.warnLevel.value_or(0)}});
    }
    // An empty callback means that no expense is booked. It runs before the commit, so an
    // exception from it keeps the bill from being committed as well.
    if (bookExpense)
        bookExpense(db, saved.number, saved.total);
    tx.commit();
    saved.lines = int(prepared.size());
    return saved;
}

// ---- Stock-out bill ----------------------------------------------------------------------------

bool ReservedStockOutReason(const QString& reason)
{
    static const QStringList reserved{u"出售"_s, u"售出"_s, u"退货"_s, u"换货"_s};
    return reserved.contains(reason.trimmed());
}

QString ReservedReasonText(const QString& reason)
{
    return u"出库原因“%1”只用于交易和销售，请选择其它出库原因！"_s.arg(reason.trimmed());
}

QString TradeNumberText(const QString& number)
{
    return u"单据编号%1是交易或销售的编号，请重新输入！"_s.arg(number.trimmed());
}

namespace {

// A trade's number, or one a trade or a counter sale will draw: rows under it would be taken for the
// trade's stock-out, and deleting the bill would take the trade's rows with it.
bool isTradeNumber(Db& db, const QString& number)
{
    // The prefix test, which ignores case, also catches numbers not drawn yet; the query below
    // catches recorded trades whose number has another form.
    for (const DocumentKind kind : {DocumentKind::Trade, DocumentKind::DirectSale})
        if (number.startsWith(NumberingOf(kind).prefix, Qt::CaseInsensitive))
            return true;
    return db.exists(u"SELECT 1 FROM 交易 WHERE 交易编号 = ?"_s, {number});
}

} // namespace

SavedBill SaveStockOutBill(Db& db, const Session& session, const StockOutBill& bill)
{
    RequireRight(session, rights::StockInOut);
    const QString handledBy = bill.handledBy.trimmed();
    const QString reason = bill.reason.trimmed();
    if (handledBy.isEmpty())
        throw AppError(u"经办人不能为空"_s);
    if (reason.isEmpty())
        throw AppError(u"出库原因不能为空"_s);
    // deleteBill refuses these reasons, so a bill entered by hand with one of them could not be
    // removed again.
    if (ReservedStockOutReason(reason))
        throw AppError(ReservedReasonText(reason));
    const QString date = DateText(bill.date.isValid() ? bill.date : session.today());

    Transaction tx(db);
    // Only a typed number is tested. The test comes before billNumber so that a trade's number
    // gets its own message, not the one for a duplicate.
    if (!bill.number.trimmed().isEmpty() && isTradeNumber(db, bill.number.trimmed()))
        throw AppError(TradeNumberText(bill.number));
    SavedBill saved;
    saved.number = billNumber(db, bill.number, DocumentKind::StockOut);

    QList<std::pair<const StockOutLine*, Values>> prepared;
    const QList<StockOutLine> lines = withCleanCodes(bill.lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StockOutLine& line = lines[i];
        if (line.code.isEmpty())
            continue;
        const QString where = linePrefix(line.row > 0 ? line.row : int(i + 1));
        if (line.name.isEmpty())
            throw AppError(where + u"商品名称不能为空"_s);
        // A stock-out never creates a stock row: goods without one refuse the whole bill.
        if (!readStock(db, line.code))
            throw AppError(where + u"商品%1不存在，出库失败！"_s.arg(line.code));
        // The total is worked out here: 3 pieces at 2.50 are stored as 7.50 and added to the
        // bill's sum.
        const Money total = line.unitPrice.times(line.quantity);
        Values row{{u"单据编号"_s, saved.number}, {u"填单时间"_s, date}, {u"经办人"_s, handledBy},
                   {u"出库原因"_s, reason}, {u"商品编号"_s, line.code}, {u"商品名称"_s, line.name},
                   {u"所属类别"_s, text(line.goodsClass)}, {u"规格"_s, text(line.spec)},
                   {u"单位"_s, text(line.unit)}, {u"数量"_s, line.quantity}, {u"单价"_s, line.unitPrice.toDb()},
                   {u"合计"_s, total.toDb()}, {u"备注"_s, text(line.remark)}};
        requireFits(u"出库单"_s, row, where);
        saved.total += total;
        prepared.append({&line, row});
    }
    if (prepared.isEmpty())
        throw AppError(NoBillLines);
    // The level is tested per goods item on the sum of its lines, as every stock-out is.
    if (!SettingOn(db, u"允许负库存"_s)) {
        // Lines are summed by goods key because each could pass alone: with 5 on hand, two lines
        // of 3 want 6 and are refused.
        QHash<QString, qint64> wanted;
        QStringList order;
        for (const auto& [line, row] : prepared) {
            const QString key = GoodsCodeKey(line->code);
            if (!wanted.contains(key))
                order.append(key);
            wanted[key] += line->quantity;
        }
        // The order list holds the goods still to be tested. Each key is removed at its first
        // line, so an item is tested once and the message carries that line's name.
        for (const auto& [line, row] : prepared) {
            const QString key = GoodsCodeKey(line->code);
            if (!order.contains(key))
                continue;
            order.removeOne(key);
            const auto s = readStock(db, line->code);
            // Wanting exactly what is on hand passes and leaves 0. A sum of 0 or less takes
            // nothing out and is not held against the level.
            if (s && wanted.value(key) > 0 && s->onHand < wanted.value(key))
                throw AppError(line->name + u":该商品库存不足，出库失败！"_s);
        }
    }

    for (const auto& [line, row] : prepared)
        insertRow(db, u"出库单"_s, row);
    // The subtraction is done in SQL on the current value, so repeated goods add up: 10 on hand
    // with lines of 3 and 4 ends at 3.
    for (const auto& [line, row] : prepared)
        db.exec(u"UPDATE 库存 SET 库存 = 库存 - ? WHERE 商品编号 = ?"_s, {line->quantity, line->code});
    tx.commit();
    saved.lines = int(prepared.size());
    return saved;
}

// ---- Bill deletion -----------------------------------------------------------------------------

int DeleteStockInBill(Db& db, const Session& session, const QString& number)
{
    return deleteBill(db, session, u"入库单"_s, number, -1);
}

int DeleteStockOutBill(Db& db, const Session& session, const QString& number)
{
    return deleteBill(db, session, u"出库单"_s, number, +1);
}

} // namespace stock
