// The stock ledger: the stock detail written by hand.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/Schema.h"

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

// ---- The stock detail --------------------------------------------------------------------------

namespace {

// The condition is SQL text with one placeholder, which the value fills. The text comes only from
// the two functions below; what a user types arrives as the bound value.
std::optional<StockRow> readStockRow(Db& db, const QString& where, const QVariant& value)
{
    // The column order here must match the value indexes below. Should several rows match, the one
    // with the lowest 流水号 is returned.
    QSqlQuery q = db.exec(u"SELECT 流水号, 商品编号, 商品名称, 所属类别, 规格, 单位, 库存, 订货量, 警戒库存, "
                          "进货单价, 供应商, 商品说明, 备注 FROM 库存 WHERE "_s + where + u" ORDER BY 流水号 LIMIT 1"_s,
                          {value});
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

} // namespace

std::optional<StockRow> FindStockRow(Db& db, const QString& code)
{
    // The code is cleaned as it is when written, so typed text is compared in the form the books
    // hold.
    return readStockRow(db, u"商品编号=?"_s, CleanName(code));
}

std::optional<StockRow> StockRowById(Db& db, qint64 id) { return readStockRow(db, u"流水号=?"_s, id); }

// Compares the row as the window read it with the row as typed and writes only the columns that
// differ. The row is found by the id in the first of the two; the typed id is not used.
void WriteStockRow(Db& db, const Session& session, const StockRow& before, const StockRow& typed)
{
    RequireRight(session, rights::SuperUser);
    // A code or name typed anew is kept clean; one left as it was is no change, whatever it holds.
    StockRow after = typed;
    // If cleaning turns the typed code back into the old one, the comparison below finds no
    // change.
    if (typed.code != before.code)
        after.code = CleanName(typed.code);
    if (typed.name != before.name)
        after.name = CleanName(typed.name);

    // The new value goes into the SET part of the UPDATE, the old one into its WHERE part as the
    // condition for writing.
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
    // Prices are compared in their database form, the same form that is written and matched below.
    numberField(u"进货单价"_s, before.purchasePrice.toDb(), after.purchasePrice.toDb());
    textField(u"供应商"_s, before.supplier, after.supplier);
    textField(u"商品说明"_s, before.description, after.description);
    textField(u"备注"_s, before.remark, after.remark);
    // With nothing changed it returns quietly, before a transaction is opened or the row is
    // checked for existence.
    if (changes.isEmpty())
        return;

    Values written;
    for (const Change& c : changes)
        written.append({c.column, c.now});
    // Only changed columns are measured, so an overlong text already stored does not block an edit
    // elsewhere in the row.
    requireFits(u"库存"_s, written, QString());

    Transaction tx(db);
    // The code is tested for emptiness and duplicates only when it changes. The row's own id is
    // excluded, so that it cannot count as its own duplicate.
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
    // Conditions and their parameters are built in step, both beginning with the id, because the
    // placeholders are filled by position.
    QStringList conditions{u"流水号 = ?"_s};
    QVariantList setParams;
    QVariantList whereParams{before.id};
    for (const Change& c : changes) {
        const QString name = t->column(c.column)->name;
        sets << name + u" = ?"_s;
        setParams << c.now;
        // In SQL a NULL never equals '', while the window reads both as empty text. COALESCE lets
        // a row holding NULL match an old value of ''.
        conditions << (c.isText ? u"COALESCE(%1, '') = ?"_s.arg(name) : u"%1 = ?"_s.arg(name));
        whereParams << c.was;
    }
    // The SET values come first because their placeholders do. Changing the stock from 10 to 12
    // gives SET 库存 = ? WHERE 流水号 = ? AND 库存 = ?, filled with 12, the id and 10.
    const int rows = db.exec(u"UPDATE 库存 SET %1 WHERE %2"_s.arg(sets.join(u", "_s), conditions.join(u" AND "_s)),
                             setParams + whereParams)
                         .numRowsAffected();
    // No row matches once the record is gone or one of the edited columns holds another value, and
    // then none of the edits is written. A change made meanwhile to a column not edited here does
    // not get in the way.
    if (rows != 1)
        throw AppError(u"该库存记录已被修改或删除，请重新打开后再更新。"_s);
    tx.commit();
}

} // namespace stock
