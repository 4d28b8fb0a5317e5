// The stock ledger: stocktaking.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

namespace {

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

// ---- Stocktaking -------------------------------------------------------------------------------

BadCount::BadCount(const QString& goodsCode)
    : AppError(u"编号为：%1的配件实际库存有误！"_s.arg(goodsCode)), m_code(goodsCode)
{
}

StocktakingResult ApplyStocktaking(Db& db, const Session& session, const StocktakingInfo& info)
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
    // Every count takes part, also those a search hides: the clearing below empties them all, so a
    // count left out here would be lost.
    QSqlQuery q = db.exec(u"SELECT 流水号, 商品编号, 所属类别, 商品名称, 规格, 单位, 库存, 进货单价, 盘点库存 "
                          "FROM 库存 ORDER BY 商品编号, 流水号"_s);
    while (q.next()) {
        const QString typed = q.value(8).toString();
        if (typed.trimmed().isEmpty())
            continue;
        const auto count = parseCount(typed);
        if (!count)
            throw BadCount(q.value(1).toString());
        counted.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toLongLong(),
                        Money::fromDb(q.value(7)), *count});
    }
    if (counted.isEmpty())
        throw AppError(NoCounts);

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

} // namespace stock
