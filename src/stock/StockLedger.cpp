#include "stock/StockLedger.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Schema.h"
#include "stock/GoodsCatalogue.h"

#include <QHash>
#include <QSet>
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

// Text columns get '' rather than NULL for an empty value, as the old data held them.
QString text(const QString& s) { return s.isNull() ? u""_s : s; }

// Goods codes compare as the NOCASE columns do: ASCII letters without regard to case.
QString codeKey(const QString& code)
{
    QString key = code;
    for (QChar& c : key)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return key;
}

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
void insertRow(Db& db, const QString& table, const Values& values)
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
    db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(t->name, names.join(u", "_s), marks.join(u", "_s)), params);
}

QString linePrefix(int row) { return u"第%1行:"_s.arg(row); }

bool setting(Db& db, const QString& column)
{
    // Only the first row is the settings row; no row means every switch off.
    const schema::Table* t = schema::FindTable(u"基本信息");
    const schema::Column* c = t ? t->column(column) : nullptr;
    if (!c)
        return false;
    return db.scalar(u"SELECT %1 FROM 基本信息 ORDER BY id LIMIT 1"_s.arg(c->name)).toInt() != 0;
}

struct StockState {
    qint64 id = 0;
    qint64 onHand = 0;
    Money price;
    QString goodsClass;
};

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

// A document number the caller typed must not join the rows of another bill.
QString billNumber(Db& db, const QString& typed, DocumentKind kind)
{
    const QString number = typed.trimmed();
    if (number.isEmpty())
        return NewDocumentNumber(db, kind);
    const DocumentNumbering n = NumberingOf(kind);
    if (db.exists(u"SELECT 1 FROM %1 WHERE %2=?"_s.arg(n.table, n.column), {number}))
        throw AppError(u"单据编号%1已经存在，请重新输入！"_s.arg(number));
    return number;
}

// The quantity of each goods item over all lines, items in the order of their first line.
struct ItemTotal {
    QString code;
    QString name; // the first name its lines give; may be empty
    qint64 quantity = 0;
    std::optional<StockState> stock;

    QString shownName() const { return name.isEmpty() ? code : name; }
};

QList<ItemTotal> sumByGoods(Db& db, const QList<TradeLine>& lines)
{
    QList<ItemTotal> items;
    QHash<QString, qsizetype> index;
    for (const TradeLine& line : lines) {
        const QString key = codeKey(line.code);
        auto it = index.constFind(key);
        if (it == index.cend()) {
            it = index.insert(key, items.size());
            items.append({line.code, QString(), 0, std::nullopt});
        }
        ItemTotal& item = items[*it];
        item.quantity += line.quantity;
        if (item.name.isEmpty())
            item.name = line.name;
    }
    for (ItemTotal& item : items)
        item.stock = readStock(db, item.code);
    return items;
}

bool isShort(const ItemTotal& item) { return (item.stock ? item.stock->onHand : 0) - item.quantity < 0; }

// 订货量 falls by n but never below 0 and never by more than n; a negative n releases nothing.
const QString ReleaseReserved =
    u"订货量 = CASE WHEN 订货量 >= ? THEN 订货量 - ? WHEN 订货量 > 0 THEN 0 ELSE 订货量 END"_s;

Money lineCost(const std::optional<StockState>& stock, qint64 quantity)
{
    return stock ? stock->price.times(quantity) : Money();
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

int deleteBill(Db& db, const Session& session, const QString& table, const QString& number, int direction)
{
    RequireRight(session, rights::StockInOut);
    const QString no = number.trimmed();
    if (no.isEmpty())
        return 0;
    Transaction tx(db);
    QList<std::pair<QString, qint64>> lines;
    {
        QSqlQuery q = db.exec(u"SELECT 商品编号, 数量 FROM %1 WHERE 单据编号=? ORDER BY id"_s.arg(table), {no});
        while (q.next())
            lines.append({q.value(0).toString(), q.value(1).toLongLong()});
    }
    // A line of goods without a stock row changes nothing: the UPDATE finds no row.
    for (const auto& [code, quantity] : lines)
        if (!code.isEmpty())
            db.exec(u"UPDATE 库存 SET 库存 = 库存 + ? WHERE 商品编号 = ?"_s, {direction * quantity, code});
    const int deleted = db.exec(u"DELETE FROM %1 WHERE 单据编号=?"_s.arg(table), {no}).numRowsAffected();
    tx.commit();
    return deleted;
}

// A count as the old integer conversion read it: leading blanks, an optional sign, decimal digits,
// nothing after them, within 32 bits.
std::optional<qint64> parseCount(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

} // namespace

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

// ---- Stock-in bill -----------------------------------------------------------------------------

SavedBill SaveStockInBill(Db& db, const Session& session, const StockInBill& bill,
                          const ExpenseBooking& bookExpense)
{
    RequireRight(session, rights::StockInOut);
    const QString handledBy = bill.handledBy.trimmed();
    const QString supplier = bill.supplier.trimmed();
    const QString reason = bill.reason.trimmed();
    if (handledBy.isEmpty())
        throw AppError(u"经办人不能为空"_s);
    if (reason.isEmpty())
        throw AppError(u"入库原因不能为空"_s);
    const QString date = DateText(bill.date.isValid() ? bill.date : session.today());

    Transaction tx(db);
    SavedBill saved;
    saved.number = billNumber(db, bill.number, DocumentKind::StockIn);

    // Every check and look-up first.
    struct Prepared {
        const StockInLine* line;
        Values billRow;
        Values catalogueRow; // empty: nothing to add
    };
    QList<Prepared> prepared;
    QSet<QString> added;
    for (qsizetype i = 0; i < bill.lines.size(); ++i) {
        const StockInLine& line = bill.lines[i];
        if (line.code.isEmpty())
            continue;
        const QString where = linePrefix(line.row > 0 ? line.row : int(i + 1));
        if (line.name.isEmpty())
            throw AppError(where + u"商品名称不能为空"_s);
        Prepared p{&line, {}, {}};
        p.billRow = {{u"单据编号"_s, saved.number}, {u"填单时间"_s, date}, {u"经办人"_s, handledBy},
                     {u"供应商"_s, supplier}, {u"入库原因"_s, reason}, {u"商品编号"_s, line.code},
                     {u"商品名称"_s, line.name}, {u"所属类别"_s, text(line.goodsClass)},
                     {u"规格"_s, text(line.spec)}, {u"单位"_s, text(line.unit)}, {u"数量"_s, line.quantity},
                     {u"进货单价"_s, line.unitPrice.toDb()}, {u"总金额"_s, line.amount.toDb()},
                     {u"备注"_s, text(line.remark)}};
        requireFits(u"入库单"_s, p.billRow, where);
        if (line.addToCatalogue && !added.contains(codeKey(line.code)) && !inCatalogue(db, line.code)) {
            p.catalogueRow = {{u"商品编号"_s, line.code}, {u"商品名称"_s, line.name},
                              {u"助记码"_s, PinyinInitials(line.name)}, {u"规格"_s, text(line.spec)},
                              {u"类别"_s, text(line.goodsClass)}, {u"单位"_s, text(line.unit)}};
            requireFits(u"商品目录"_s, p.catalogueRow, where);
            added.insert(codeKey(line.code));
        }
        saved.total += line.amount;
        prepared.append(p);
    }

    // Then the writes, in the bill's passes: catalogue rows, bill lines, stock, cash book.
    for (const Prepared& p : prepared)
        if (!p.catalogueRow.isEmpty())
            insertRow(db, u"商品目录"_s, p.catalogueRow);
    for (const Prepared& p : prepared)
        insertRow(db, u"入库单"_s, p.billRow);
    for (const Prepared& p : prepared) {
        const StockInLine& l = *p.line;
        const QString mnemonic = PinyinInitials(l.name);
        moveIn(db, l.code, l.quantity, l.unitPrice, true,
               {{u"供应商"_s, supplier}, {u"所属类别"_s, text(l.goodsClass)}, {u"商品名称"_s, l.name},
                {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)}, {u"助记码"_s, mnemonic},
                {u"警戒库存"_s, l.warnLevel}},
               {{u"商品编号"_s, l.code}, {u"商品名称"_s, l.name}, {u"助记码"_s, mnemonic},
                {u"所属类别"_s, text(l.goodsClass)}, {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)},
                {u"供应商"_s, supplier}, {u"库存"_s, l.quantity}, {u"进货单价"_s, l.unitPrice.toDb()},
                {u"警戒库存"_s, l.warnLevel}});
    }
    if (bookExpense)
        bookExpense(db, saved.number, saved.total);
    tx.commit();
    saved.lines = int(prepared.size());
    return saved;
}

// ---- Stock-out bill ----------------------------------------------------------------------------

SavedBill SaveStockOutBill(Db& db, const Session& session, const StockOutBill& bill)
{
    RequireRight(session, rights::StockInOut);
    const QString handledBy = bill.handledBy.trimmed();
    const QString reason = bill.reason.trimmed();
    if (handledBy.isEmpty())
        throw AppError(u"经办人不能为空"_s);
    if (reason.isEmpty())
        throw AppError(u"出库原因不能为空"_s);
    const QString date = DateText(bill.date.isValid() ? bill.date : session.today());

    Transaction tx(db);
    SavedBill saved;
    saved.number = billNumber(db, bill.number, DocumentKind::StockOut);

    QList<std::pair<const StockOutLine*, Values>> prepared;
    for (qsizetype i = 0; i < bill.lines.size(); ++i) {
        const StockOutLine& line = bill.lines[i];
        if (line.code.isEmpty())
            continue;
        const QString where = linePrefix(line.row > 0 ? line.row : int(i + 1));
        if (line.name.isEmpty())
            throw AppError(where + u"商品名称不能为空"_s);
        // A stock-out never creates a stock row: goods without one refuse the whole bill.
        if (!readStock(db, line.code))
            throw AppError(where + u"商品%1不存在，出库失败！"_s.arg(line.code));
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

    for (const auto& [line, row] : prepared)
        insertRow(db, u"出库单"_s, row);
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

// ---- Purchase-order receipt --------------------------------------------------------------------

ReceiptResult ReceivePurchaseOrder(Db& db, const Session& session, const QString& orderNumber,
                                   const QStringList& addToCatalogue, const ExpenseBooking& bookExpense)
{
    RequireRight(session, rights::PurchaseOrders);
    const QString unclassified = u"未分类"_s;

    Transaction tx(db);
    struct OrderLine {
        qint64 id;
        QString code, name, spec, unit, supplier;
        qint64 quantity;
        Money price, amount;
        Values catalogueRow;
    };
    QList<OrderLine> lines;
    {
        QSqlQuery q = db.exec(u"SELECT id, 商品编号, 商品名称, 规格, 单位, 供应商, 数量, 进货单价, 总金额 "
                              "FROM 采购单 WHERE 单据编号=? ORDER BY id"_s, {orderNumber});
        while (q.next())
            lines.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                          q.value(6).toLongLong(), Money::fromDb(q.value(7)), Money::fromDb(q.value(8)), {}});
    }
    ReceiptResult result;
    if (lines.isEmpty())
        return result;

    QSet<QString> wanted;
    for (const QString& code : addToCatalogue)
        wanted.insert(codeKey(code));
    QSet<QString> added;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        OrderLine& l = lines[i];
        // A stock row or catalogue row without its goods code could never be found again.
        if (l.code.isEmpty())
            throw AppError(u"采购单第%1行的商品编号为空，入库失败！"_s.arg(i + 1));
        const QString key = codeKey(l.code);
        if (wanted.contains(key) && !added.contains(key) && !inCatalogue(db, l.code)) {
            l.catalogueRow = {{u"商品编号"_s, l.code}, {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)},
                              {u"类别"_s, unclassified}, {u"单位"_s, text(l.unit)}, {u"进货价"_s, l.price.toDb()}};
            requireFits(u"商品目录"_s, l.catalogueRow, linePrefix(int(i + 1)));
            added.insert(key);
        }
        result.total += l.amount;
    }
    result.number = NewBillNumber(db, 4);
    const bool book = setting(db, u"入库记帐"_s);

    const QString today = DateText(session.today());
    for (const OrderLine& l : lines) {
        db.exec(u"UPDATE 采购单 SET 入库='是' WHERE id=?"_s, {l.id});
        if (!l.catalogueRow.isEmpty())
            insertRow(db, u"商品目录"_s, l.catalogueRow);
        insertRow(db, u"入库单"_s,
                  {{u"单据编号"_s, result.number}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
                   {u"供应商"_s, text(l.supplier)}, {u"入库原因"_s, u"采购入库"_s}, {u"商品编号"_s, l.code},
                   {u"商品名称"_s, text(l.name)}, {u"所属类别"_s, unclassified}, {u"规格"_s, text(l.spec)},
                   {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity}, {u"进货单价"_s, l.price.toDb()},
                   {u"总金额"_s, l.amount.toDb()}});
        moveIn(db, l.code, l.quantity, l.price, false, {},
               {{u"供应商"_s, text(l.supplier)}, {u"商品编号"_s, l.code}, {u"所属类别"_s, unclassified},
                {u"商品名称"_s, text(l.name)}, {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)},
                {u"进货单价"_s, l.price.toDb()}, {u"库存"_s, l.quantity}, {u"警戒库存"_s, 0}});
    }
    if (book && bookExpense) {
        bookExpense(db, result.number, result.total);
        result.expenseBooked = true;
    }
    tx.commit();
    result.lines = int(lines.size());
    return result;
}

// ---- Stocktaking -------------------------------------------------------------------------------

BadCount::BadCount(const QString& goodsCode)
    : AppError(u"编号为：%1的配件实际库存有误！"_s.arg(goodsCode)), m_code(goodsCode)
{
}

StocktakingResult ApplyStocktaking(Db& db, const Session& session, const StocktakingInfo& info,
                                   const std::optional<QStringList>& shownCodes)
{
    RequireRight(session, rights::Stocktaking);
    Transaction tx(db);

    struct Counted {
        qint64 id;
        QString code, goodsClass, name, spec, unit;
        qint64 book;
        Money price;
        qint64 count;
    };
    QList<Counted> counted;
    QSet<qint64> seen;
    const QString columns = u"SELECT 流水号, 商品编号, 所属类别, 商品名称, 规格, 单位, 库存, 进货单价, 盘点库存 "
                            "FROM 库存 "_s;
    const auto take = [&](QSqlQuery& q) {
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const QString typed = q.value(8).toString();
            if (typed.trimmed().isEmpty())
                continue;
            const auto count = parseCount(typed);
            if (!count)
                throw BadCount(q.value(1).toString());
            counted.append({id, q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(),
                            Money::fromDb(q.value(7)), *count});
        }
    };
    if (shownCodes) {
        for (const QString& code : *shownCodes) {
            QSqlQuery q = db.exec(columns + u"WHERE 商品编号=? ORDER BY 流水号"_s, {code});
            take(q);
        }
    } else {
        QSqlQuery q = db.exec(columns + u"ORDER BY 商品编号"_s);
        take(q);
    }

    // The number is drawn only once every count has been read.
    StocktakingResult result;
    result.number = NewDocumentNumber(db, DocumentKind::Stocktaking);
    for (const Counted& c : counted) {
        const qint64 d = c.count - c.book;
        const Money v = c.price.times(d);
        result.quantityDiff += d;
        result.valueDiff += v;
        // The line keeps the value cut toward zero to whole units; the header the exact sum.
        insertRow(db, u"盘点"_s,
                  {{u"编号"_s, c.code}, {u"类别"_s, text(c.goodsClass)}, {u"名称"_s, text(c.name)},
                   {u"规格"_s, text(c.spec)}, {u"单位"_s, text(c.unit)}, {u"库存"_s, c.book},
                   {u"进货单价"_s, c.price.toDb()}, {u"盘点库存"_s, c.count}, {u"单据编号"_s, result.number},
                   {u"盈亏数量"_s, d}, {u"盈亏金额"_s, v.raw() / Money::Scale}});
        db.exec(u"UPDATE 库存 SET 库存 = ? WHERE 流水号 = ?"_s, {c.count, c.id});
    }
    insertRow(db, u"盘点单"_s,
              {{u"单据编号"_s, result.number},
               {u"日期"_s, DateText(info.countDate.isValid() ? info.countDate : session.today())},
               {u"经办人"_s, text(info.handledBy.trimmed())}, {u"备注"_s, text(info.remark.trimmed())},
               {u"盈亏金额"_s, result.valueDiff.toDb()}, {u"盈亏数量"_s, result.quantityDiff}});
    db.exec(u"UPDATE 库存 SET 盘点库存 = ''"_s);
    tx.commit();
    result.lines = int(counted.size());
    return result;
}

void ResetStocktaking(Db& db, const Session& session)
{
    RequireRight(session, rights::Stocktaking);
    Transaction tx(db);
    db.exec(u"UPDATE 库存 SET 盘点库存 = ''"_s);
    tx.commit();
}

// ---- The stock detail --------------------------------------------------------------------------

std::optional<StockRow> FindStockRow(Db& db, const QString& code)
{
    QSqlQuery q = db.exec(u"SELECT 流水号, 商品编号, 商品名称, 所属类别, 规格, 单位, 库存, 订货量, 警戒库存, "
                          "进货单价, 供应商, 商品说明, 备注 FROM 库存 WHERE 商品编号=? ORDER BY 流水号 LIMIT 1"_s,
                          {code});
    if (!q.next())
        return std::nullopt;
    StockRow r;
    r.id = q.value(0).toLongLong();
    r.code = q.value(1).toString();
    r.name = q.value(2).toString();
    r.goodsClass = q.value(3).toString();
    r.spec = q.value(4).toString();
    r.unit = q.value(5).toString();
    r.onHand = q.value(6).toLongLong();
    r.reserved = q.value(7).toLongLong();
    r.warnLevel = q.value(8).toLongLong();
    r.purchasePrice = Money::fromDb(q.value(9));
    r.supplier = q.value(10).toString();
    r.description = q.value(11).toString();
    r.remark = q.value(12).toString();
    return r;
}

void WriteStockRow(Db& db, const Session& session, const StockRow& before, const StockRow& after)
{
    RequireRight(session, rights::SuperUser);

    struct Change {
        QString column;
        QVariant was;
        QVariant now;
        bool isText;
    };
    QList<Change> changes;
    const auto textField = [&](const QString& column, const QString& was, const QString& now) {
        if (was != now) // a null and an empty text are the same value
            changes.append({column, text(was), text(now), true});
    };
    const auto numberField = [&](const QString& column, const QVariant& was, const QVariant& now) {
        if (was != now)
            changes.append({column, was, now, false});
    };
    textField(u"商品编号"_s, before.code, after.code);
    textField(u"商品名称"_s, before.name, after.name);
    textField(u"所属类别"_s, before.goodsClass, after.goodsClass);
    textField(u"规格"_s, before.spec, after.spec);
    textField(u"单位"_s, before.unit, after.unit);
    numberField(u"库存"_s, before.onHand, after.onHand);
    numberField(u"订货量"_s, before.reserved, after.reserved);
    numberField(u"警戒库存"_s, before.warnLevel, after.warnLevel);
    numberField(u"进货单价"_s, before.purchasePrice.toDb(), after.purchasePrice.toDb());
    textField(u"供应商"_s, before.supplier, after.supplier);
    textField(u"商品说明"_s, before.description, after.description);
    textField(u"备注"_s, before.remark, after.remark);
    if (changes.isEmpty())
        return;

    Values written;
    for (const Change& c : changes)
        written.append({c.column, c.now});
    requireFits(u"库存"_s, written, QString());

    Transaction tx(db);
    if (before.code != after.code) {
        if (after.code.isEmpty())
            throw AppError(u"商品编号不能为空"_s);
        if (db.exists(u"SELECT 1 FROM 库存 WHERE 商品编号=? AND 流水号<>?"_s, {after.code, before.id}))
            throw AppError(u"商品编号%1已经存在！"_s.arg(after.code));
    }
    // Each changed column is written only while it still holds what the window read, so a movement
    // made meanwhile by another station is not overwritten.
    const schema::Table* t = schema::FindTable(u"库存");
    QStringList sets;
    QStringList conditions{u"流水号 = ?"_s};
    QVariantList setParams;
    QVariantList whereParams{before.id};
    for (const Change& c : changes) {
        const QString name = t->column(c.column)->name;
        sets << name + u" = ?"_s;
        setParams << c.now;
        conditions << (c.isText ? u"COALESCE(%1, '') = ?"_s.arg(name) : u"%1 = ?"_s.arg(name));
        whereParams << c.was;
    }
    const int rows = db.exec(u"UPDATE 库存 SET %1 WHERE %2"_s.arg(sets.join(u", "_s), conditions.join(u" AND "_s)),
                             setParams + whereParams)
                         .numRowsAffected();
    if (rows != 1)
        throw AppError(u"该库存记录已被修改或删除，请重新打开后再更新。"_s);
    tx.commit();
}

// ---- Movements of trades and direct sales ------------------------------------------------------

void Reserve(Db& db, const QList<TradeLine>& lines)
{
    Transaction tx(db);
    const QList<ItemTotal> items = sumByGoods(db, lines);
    for (const ItemTotal& item : items) {
        if (item.code.isEmpty())
            continue;
        if (item.stock) {
            db.exec(u"UPDATE 库存 SET 订货量 = 订货量 + ? WHERE 流水号 = ?"_s, {item.quantity, item.stock->id});
            continue;
        }
        QString name = item.name;
        QString goodsClass, spec, unit;
        // Only names are taken from the catalogue: read without any right, so no purchase price travels.
        if (const std::optional<GoodsItem> goods = FindGoodsItem(db, Session(), item.code)) {
            if (name.isEmpty())
                name = goods->name;
            goodsClass = goods->goodsClass;
            spec = goods->size;
            unit = goods->unit;
        }
        insertRow(db, u"库存"_s,
                  {{u"商品编号"_s, item.code}, {u"商品名称"_s, text(name)}, {u"所属类别"_s, text(goodsClass)},
                   {u"规格"_s, text(spec)}, {u"单位"_s, text(unit)}, {u"库存"_s, 0}, {u"订货量"_s, item.quantity}});
    }
    tx.commit();
}

void Release(Db& db, const QList<TradeLine>& lines)
{
    Transaction tx(db);
    for (const ItemTotal& item : sumByGoods(db, lines))
        if (item.stock) {
            const qint64 n = qMax<qint64>(item.quantity, 0);
            db.exec(u"UPDATE 库存 SET %1 WHERE 流水号 = ?"_s.arg(ReleaseReserved), {n, n, item.stock->id});
        }
    tx.commit();
}

void PutBack(Db& db, const QList<TradeLine>& lines)
{
    Transaction tx(db);
    for (const ItemTotal& item : sumByGoods(db, lines))
        if (item.stock)
            db.exec(u"UPDATE 库存 SET 库存 = 库存 + ? WHERE 流水号 = ?"_s, {item.quantity, item.stock->id});
    tx.commit();
}

IssueResult Issue(Db& db, const Session& session, const QString& tradeNumber, const QList<TradeLine>& lines,
                  StockTest test)
{
    Transaction tx(db);
    IssueResult result;
    if (db.exists(u"SELECT 1 FROM 出库单 WHERE 单据编号=?"_s, {tradeNumber}))
        return result;
    const QList<ItemTotal> items = sumByGoods(db, lines);
    if (test == StockTest::BySetting && !setting(db, u"允许负库存"_s))
        for (const ItemTotal& item : items)
            if (isShort(item))
                throw AppError(item.shownName() + u":该商品库存不足，出库失败，操作被取消。\r您如果不需要库存限制，"
                                           "可以在系统设置中设置“允许负库存。”"_s);

    QHash<QString, const ItemTotal*> byCode;
    for (const ItemTotal& item : items)
        byCode.insert(codeKey(item.code), &item);
    const QString today = DateText(session.today());
    for (const TradeLine& l : lines) {
        const auto& stock = byCode.value(codeKey(l.code))->stock;
        insertRow(db, u"出库单"_s,
                  {{u"单据编号"_s, tradeNumber}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
                   {u"出库原因"_s, u"出售"_s}, {u"商品编号"_s, text(l.code)}, {u"商品名称"_s, text(l.name)},
                   {u"所属类别"_s, stock ? text(stock->goodsClass) : u""_s}, {u"规格"_s, text(l.spec)},
                   {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity}, {u"单价"_s, l.unitPrice.toDb()},
                   {u"合计"_s, l.total.toDb()}, {u"备注"_s, u""_s}});
        result.cost += lineCost(stock, l.quantity);
    }
    for (const ItemTotal& item : items)
        if (item.stock) {
            const qint64 n = qMax<qint64>(item.quantity, 0);
            db.exec(u"UPDATE 库存 SET 库存 = 库存 - ?, %1 WHERE 流水号 = ?"_s.arg(ReleaseReserved),
                    {item.quantity, n, n, item.stock->id});
        }
    tx.commit();
    result.issued = true;
    return result;
}

DirectSaleResult SellDirect(Db& db, const DirectSaleStockOut& sale)
{
    Transaction tx(db);
    const QList<ItemTotal> items = sumByGoods(db, sale.lines);
    if (!setting(db, u"允许负库存"_s))
        for (const ItemTotal& item : items)
            if (isShort(item))
                throw AppError(item.shownName() + u":库存不足，销售失败！"_s);

    DirectSaleResult result;
    result.number = NewDocumentNumber(db, DocumentKind::StockOut);
    QHash<QString, const ItemTotal*> byCode;
    for (const ItemTotal& item : items)
        byCode.insert(codeKey(item.code), &item);
    const QString date = DateText(sale.date.isValid() ? sale.date : Today());
    for (const TradeLine& l : sale.lines) {
        insertRow(db, u"出库单"_s,
                  {{u"单据编号"_s, result.number}, {u"经办人"_s, text(sale.handledBy)}, {u"填单时间"_s, date},
                   {u"出库原因"_s, u"售出"_s}, {u"商品编号"_s, text(l.code)}, {u"商品名称"_s, text(l.name)},
                   {u"规格"_s, text(l.spec)}, {u"单位"_s, text(l.unit)}, {u"数量"_s, l.quantity},
                   {u"单价"_s, l.unitPrice.toDb()}, {u"合计"_s, l.total.toDb()}});
        result.cost += lineCost(byCode.value(codeKey(l.code))->stock, l.quantity);
    }
    for (const ItemTotal& item : items)
        if (item.stock)
            db.exec(u"UPDATE 库存 SET 库存 = 库存 - ? WHERE 流水号 = ?"_s, {item.quantity, item.stock->id});
    tx.commit();
    return result;
}

QStringList ShortGoods(Db& db, const QList<TradeLine>& lines)
{
    QStringList codes;
    for (const ItemTotal& item : sumByGoods(db, lines))
        if (isShort(item))
            codes << item.code;
    return codes;
}

} // namespace stock
