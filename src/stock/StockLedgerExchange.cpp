// The stock ledger: the exchange and return of a shipped trade's goods.

#include "stock/StockLedger.h"
#include "stock/StockLedgerParts.h"

#include "common/Session.h"
#include "common/SettingsRow.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/GoodsCatalogue.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace stock {

using namespace ledger;

Money ExchangeTradeGoods(Db& db, const Session& session, const QString& tradeNumber,
                         const QList<TradeLine>& typedReturned, const QList<TradeLine>& typedTaken)
{
    const QList<TradeLine> returned = withCleanCodes(typedReturned);
    const QList<TradeLine> taken = withCleanCodes(typedTaken);
    db.requireTransaction("a trade's exchange of goods");
    Transaction tx(db);

    // The net change of each goods item, in the order the items first appear.
    struct Item {
        QString code;
        QString name;
        qint64 net = 0; // returned − taken
        bool takenHere = false;
        std::optional<StockState> stock;
    };
    QList<Item> items;
    QHash<QString, qsizetype> index;
    const auto add = [&](const TradeLine& l, qint64 sign) {
        const QString key = GoodsCodeKey(l.code);
        auto it = index.constFind(key);
        if (it == index.cend()) {
            it = index.insert(key, items.size());
            items.append({l.code, l.name, 0, false, std::nullopt});
        }
        Item& item = items[*it];
        item.net += sign * l.quantity;
        if (sign < 0) {
            item.takenHere = true;
            item.name = l.name.isEmpty() ? item.name : l.name;
        }
    };
    for (const TradeLine& l : returned)
        add(l, +1);
    for (const TradeLine& l : taken)
        add(l, -1);

    const bool negativeAllowed = SettingOn(db, u"允许负库存"_s);
    for (Item& item : items) {
        item.stock = readStock(db, item.code);
        if (item.takenHere && !inCatalogue(db, item.code))
            throw AppError(item.code + u":商品目录中不存在该商品，请先建立目录！"_s);
        const qint64 onHand = item.stock ? item.stock->onHand : 0;
        if (onHand + item.net < 0 && !negativeAllowed)
            throw AppError((item.name.isEmpty() ? item.code : item.name) + u"库存量不足!"_s);
    }

    // What the returned goods cost when they left: they come back at that price, into a row made again
    // too, and their 退货 rows keep it, so that the goods still out keep theirs.
    const std::optional<QHash<QString, ShippedCost>> shipped = ShippedCosts(db, tradeNumber);
    const auto shippedPrice = [&](const QString& code) -> std::optional<Money> {
        if (!shipped || !shipped->contains(GoodsCodeKey(code)))
            return std::nullopt;
        return shipped->value(GoodsCodeKey(code)).unit();
    };

    const QString today = DateText(session.today());
    const auto writeRow = [&](const TradeLine& l, qint64 sign, const QString& reason) {
        const std::optional<StockState> stock = readStock(db, l.code);
        return insertRow(db, u"出库单"_s,
                  {{u"单据编号"_s, tradeNumber}, {u"经办人"_s, text(session.operatorName)}, {u"填单时间"_s, today},
                   {u"出库原因"_s, reason}, {u"商品编号"_s, text(l.code)}, {u"商品名称"_s, text(l.name)},
                   {u"所属类别"_s, stock ? text(stock->goodsClass) : u""_s}, {u"规格"_s, text(l.spec)},
                   {u"单位"_s, text(l.unit)}, {u"数量"_s, sign * l.quantity}, {u"单价"_s, l.unitPrice.toDb()},
                   {u"合计"_s, (sign < 0 ? -l.total : l.total).toDb()}, {u"备注"_s, u""_s}});
    };

    // Goods taken without a row (only with negative stock allowed) leave a row below zero; goods given
    // back whose row was deleted at 0/0 since the shipment get it back.
    for (const Item& item : items)
        addToStock(db, item.stock, item.code, item.name, item.net, shippedPrice(item.code).value_or(Money()));
    for (const TradeLine& l : returned) {
        const qint64 row = writeRow(l, -1, u"退货"_s);
        const std::optional<StockState> stock = readStock(db, l.code);
        keepShippedPrice(db, row, shippedPrice(l.code).value_or(stock ? stock->price : Money()));
    }
    Money cost;
    for (const TradeLine& l : taken) {
        const qint64 row = writeRow(l, +1, u"换货"_s);
        const std::optional<StockState> stock = readStock(db, l.code);
        keepShippedPrice(db, row, stock ? stock->price : Money());
        if (stock)
            cost += stock->price.times(l.quantity);
    }
    tx.commit();
    return cost;
}

} // namespace stock
