// The stock ledger: what its parts share (StockLedgerParts.h), the goods-code key and the moving
// average. The parts: StockLedgerBills.cpp (stock-in and stock-out bills and their deletion),
// StockLedgerOrders.cpp (the receipt of a purchase order), StockLedgerStocktaking.cpp,
// StockLedgerDetail.cpp (the stock detail by hand) and StockLedgerTrades.cpp (the movements of trades
// and direct sales).

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Schema.h"

#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace stock {

namespace {

__extension__ typedef __int128 Int128; // exact products of quantities and four-place prices

// n / d rounded to a whole number (d > 0): halves to even, or halves away from zero.
Int128 divideRounded(Int128 n, Int128 d, bool halfEven)
{
    Int128 q = n / d;
    Int128 r = n % d;
    if (r < 0)
        r = -r;
    const Int128 twice = 2 * r;
    const bool up = twice > d || (twice == d && (!halfEven || q % 2 != 0));
    if (up)
        q += (n < 0) ? -1 : 1;
    return q;
}

} // namespace

namespace ledger {

// Text columns get '' rather than NULL for an empty value, as the old data held them.
QString text(const QString& s) { return s.isNull() ? u""_s : s; }

using Values = QList<std::pair<QString, QVariant>>;

// Refuses a text longer than its column's byte limit, naming the column.
void requireFits(const QString& table, const Values& values, const QString& where)
{
    const schema::Table* t = schema::FindTable(table);
    if (!t)
        return;
    for (const auto& [name, value] : values) {
        const schema::Column* c = t->column(name);
        if (c && c->isText() && c->byteLimit > 0 && value.typeId() == QMetaType::QString
            && GbkByteLength(value.toString()) > c->byteLimit)
            throw AppError(where + name + u"太长，请简写！"_s);
    }
}

// One INSERT whose column names come from the schema description.
qint64 insertRow(Db& db, const QString& table, const Values& values)
{
    const schema::Table* t = schema::FindTable(table);
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (const auto& [name, value] : values) {
        const schema::Column* c = t ? t->column(name) : nullptr;
        if (!c)
            throw DbError(u"数据库操作失败。"_s, u"no column %1.%2 in the schema"_s.arg(table, name));
        names << c->name;
        marks << u"?"_s;
        params << value;
    }
    return db.insert(t->name, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(t->name, names.join(u", "_s), marks.join(u", "_s)), params);
}

QString linePrefix(int row) { return u"第%1行:"_s.arg(row); }

std::optional<StockState> readStock(Db& db, const QString& code)
{
    if (code.isEmpty())
        return std::nullopt; // no stock row is ever made for an empty code
    QSqlQuery q = db.exec(u"SELECT 流水号, 库存, 进货单价, 所属类别 FROM 库存 WHERE 商品编号=? "
                          "ORDER BY 流水号 LIMIT 1"_s, {code});
    if (!q.next())
        return std::nullopt;
    return StockState{q.value(0).toLongLong(), q.value(1).toLongLong(), Money::fromDb(q.value(2)),
                      q.value(3).toString()};
}

bool inCatalogue(Db& db, const QString& code)
{
    return db.exists(u"SELECT 1 FROM 商品目录 WHERE 商品编号=?"_s, {code});
}

// The stock-in movement of a bill line or an order line: the row rises by n at the averaged price.
void moveIn(Db& db, const QString& code, qint64 n, Money c, bool twoDecimalStep, const Values& update,
            const Values& create)
{
    if (const auto s = readStock(db, code)) {
        QStringList sets{u"库存 = 库存 + ?"_s, u"进货单价 = ?"_s};
        QVariantList params{n, AveragePurchasePrice(s->price, s->onHand, n, c, twoDecimalStep).toDb()};
        const schema::Table* t = schema::FindTable(u"库存");
        for (const auto& [name, value] : update) {
            sets << t->column(name)->name + u" = ?"_s;
            params << value;
        }
        params << s->id;
        db.exec(u"UPDATE 库存 SET %1 WHERE 流水号 = ?"_s.arg(sets.join(u", "_s)), params);
    } else {
        insertRow(db, u"库存"_s, create);
    }
}

} // namespace ledger

QString GoodsCodeKey(const QString& code) { return MainDialect().textKey(code); }

Money AveragePurchasePrice(Money p, qint64 q, qint64 n, Money c, bool twoDecimalStep)
{
    Int128 quantity = Int128(q) + n;
    if (p.raw() <= 0 || quantity == 0)
        return c;
    Int128 value = Int128(q) * p.raw() + Int128(n) * c.raw();
    if (quantity < 0) {
        quantity = -quantity;
        value = -value;
    }
    const Int128 raw = twoDecimalStep ? divideRounded(value, quantity * 100, false) * 100
                                      : divideRounded(value, quantity, true);
    if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min())
        throw AppError(u"进货单价超出范围！"_s);
    return Money::fromRaw(qint64(raw));
}

} // namespace stock
