/*
 * Turns the text cells of a bill's grid into typed ledger lines, and answers the small look-ups
 * made around a save. Both line parsers go through one template and stop at the first bad cell by
 * throwing AppError with the line number in front. The look-ups go from a typed or scanned code to
 * its catalogue row, and an empty optional means no match. Apart from the 入库记帐 switch nothing here
 * writes to the database, and no state is kept between calls.
 */
#include "stock/StockBills.h"

#include "common/Helpers.h"
#include "common/NumberText.h"
#include "common/Rights.h"
#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace stock {

namespace {

QString cell(const LineCells& cells, int column) { return cells.value(column); }

QString prefix(int row) { return u"第%1行:"_s.arg(row); }

qint64 quantityOf(int row, const QString& text)
{
    bool ok = false;
    // Only whole numbers pass: "2.5" and a blank cell are refused, while zero and negative
    // quantities get through.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(prefix(row) + u"数量应该为数字！"_s);
    return n;
}

Money moneyOf(int row, const QString& text, const QString& message)
{
    const std::optional<Money> m = Money::parse(text);
    if (!m)
        throw AppError(prefix(row) + message);
    return *m;
}

} // namespace

namespace {

// What both bills' lines share; the stock-in line adds its amount, which comes before its remark.
template <typename Line>
Line parseLine(int row, const LineCells& cells, int remarkColumn)
{
    Line l;
    l.row = row;
    l.code = CleanName(cell(cells, CodeColumn));
    // A line without a code returns before its other cells are read, so an unused grid line is
    // never refused for a missing name or number. Callers must test the code before using the
    // rest.
    if (l.code.isEmpty())
        return l;
    l.name = CleanName(cell(cells, NameColumn));
    if (l.name.isEmpty())
        throw AppError(prefix(row) + u"商品名称不能为空"_s);
    l.quantity = quantityOf(row, cell(cells, QuantityColumn));
    l.unitPrice = moneyOf(row, cell(cells, PriceColumn), u"单价应该为数字！"_s);
    l.goodsClass = cell(cells, ClassColumn);
    l.unit = cell(cells, UnitColumn);
    l.spec = cell(cells, SpecColumn);
    l.remark = cell(cells, remarkColumn);
    return l;
}

} // namespace

StockInLine ParseStockInLine(int row, const LineCells& cells)
{
    StockInLine l = parseLine<StockInLine>(row, cells, AmountColumn + 1);
    // The amount is parsed under the same condition, or every unused line would be refused here.
    if (!l.code.isEmpty())
        l.amount = moneyOf(row, cell(cells, AmountColumn), u"总金额应该为数字！"_s);
    return l;
}

StockOutLine ParseStockOutLine(int row, const LineCells& cells)
{
    return parseLine<StockOutLine>(row, cells, PriceColumn + 1);
}

QDate ParseBillDate(const QString& text)
{
    // The calendar is checked as well as the pattern, so "2005-02-30" is refused.
    const QDate date = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
    if (!date.isValid())
        throw AppError(u"日期格式不正确，请按“年-月-日”（如2005-03-17）输入！"_s);
    return date;
}

std::optional<QString> LineAmountText(const QString& quantity, const QString& price)
{
    const std::optional<Money> q = Money::parse(quantity);
    const std::optional<Money> p = Money::parse(price);
    if (!q || !p)
        return std::nullopt;
    return FormatGeneral(q->toDouble() * p->toDouble());
}

QString AmountTotalText(const QStringList& amounts)
{
    Money total;
    for (const QString& a : amounts)
        if (const std::optional<Money> m = Money::parse(a))
            total += *m;
    return total.toString();
}

std::optional<GoodsItem> GoodsForCode(Db& db, const Session& session, const QString& code)
{
    const QString c = CleanName(code);
    if (c.isEmpty())
        return std::nullopt;
    return FindGoodsItem(db, session, c);
}

std::optional<GoodsItem> GoodsForBarcode(Db& db, const Session& session, const QString& barcode)
{
    const QString b = barcode.trimmed();
    if (b.isEmpty())
        return std::nullopt;
    // When several goods share a bar code, the row with the lowest id decides.
    const QVariant code = db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE 条码 = ? ORDER BY id LIMIT 1"_s, {b});
    if (!code.isValid() || code.isNull())
        return std::nullopt;
    return FindGoodsItem(db, session, code.toString());
}

QStringList CodesMissingFromCatalogue(Db& db, const QList<StockInLine>& lines)
{
    QStringList missing;
    QSet<QString> seen;
    for (const StockInLine& l : lines) {
        const QString code = CleanName(l.code);
        if (code.isEmpty() || seen.contains(GoodsCodeKey(code)))
            continue;
        // Marked before the query, so codes the catalogue has are also looked up once. Lines A, B,
        // A with only B in the catalogue give just A.
        seen.insert(GoodsCodeKey(code));
        if (!db.exists(u"SELECT 1 FROM 商品目录 WHERE 商品编号 = ?"_s, {code}))
            missing.append(code);
    }
    return missing;
}

bool StockInBooked(Db& db) { return SettingOn(db, u"入库记帐"_s); }

void SetStockInBooked(Db& db, const Session& session, bool on)
{
    RequireRight(session, rights::StockInOut);
    Transaction tx(db);
    // Without a WHERE, every row of 基本信息 takes the value.
    db.exec(u"UPDATE 基本信息 SET 入库记帐 = ?"_s, {on ? 1 : 0});
    tx.commit();
}

} // namespace stock
