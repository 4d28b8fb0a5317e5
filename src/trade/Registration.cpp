/*
 * Turns the typed registration form into database rows: a customer when needed, the goods lines
 * with their reservations, and the trade itself. CheckRegistration and RegisterTrade both put
 * their input through Cleaned first, so the texts that are tested are the ones that get stored.
 * RegisterTrade runs the check itself and throws its message as an AppError, so a caller that left
 * out CheckRegistration still cannot write a trade without lines, buyer or valid date.
 */
#include "trade/Registration.h"

#include "common/Clock.h"
#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "stock/StockLedger.h"
#include "trade/TradeLifecycle.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

// The buyer as the customer row keeps him, so that the trade's 客户编码 is the customer's 网名 to the
// letter, and the goods codes and names as the catalogue keeps them.
RegistrationInput Cleaned(const RegistrationInput& typed)
{
    RegistrationInput in = typed;
    in.buyer = customers::StoredDetails(typed.buyer);
    in.lines = LinesAsKept(typed.lines);
    return in;
}

} // namespace

std::optional<RegistrationFailure> CheckRegistration(Db& db, const RegistrationInput& typed)
{
    const RegistrationInput in = Cleaned(typed);
    if (in.lines.isEmpty())
        return RegistrationFailure{u"商品信息列表不能为空，操作失败！"_s, u"lines"_s};
    if (in.buyer.netName.isEmpty())
        return RegistrationFailure{u"客户网名/编号不能为空，请重新输入！"_s, u"netName"_s};
    if (!ParseDateText(in.dealDate).isValid())
        return RegistrationFailure{u"成交日期应该为“年-月-日”形式的日期，例如%1！"_s.arg(DateText(Today())),
                                   u"dealDate"_s};
    // Only a new buyer is measured against the limits, because RegisterTrade writes a customer row
    // only for a net name that has none yet.
    if (!customers::CustomerExists(db, in.buyer.netName)) {
        if (const auto violation = customers::CheckCustomerLimits(in.buyer))
            return RegistrationFailure{violation->message, violation->column};
    }
    return std::nullopt;
}

QString NewTradeNumber(Db& db) { return NextDocumentNumber(db, DocumentKind::Trade); }

QString RegisterTrade(Db& db, const Session& session, const RegistrationInput& typed)
{
    RequireRight(session, rights::OrderEntry);
    const RegistrationInput in = Cleaned(typed);
    // CheckRegistration cleans its input again, so Cleaned must give the same result for input
    // that is already clean.
    if (const auto failure = CheckRegistration(db, in))
        throw AppError(failure->message);

    Transaction tx(db);
    // Asked again inside the transaction, since the customer may have been added after the check.
    // An existing customer's row is left as it is, even when the typed details differ.
    if (!customers::CustomerExists(db, in.buyer.netName))
        customers::AddRegisteredCustomer(db, session, in.buyer);

    // Drawn before the lines are written, because each 货品列表 row carries it.
    const QString number = NewDocumentNumber(db, DocumentKind::Trade);
    QList<stock::TradeLine> reservations;
    Money goodsTotal;
    for (const GoodsLine& l : in.lines) {
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {number, l.code, l.name, l.spec, l.unit, l.price.toDb(), l.quantity, l.discount.toDb(),
                 l.total.toDb()});
        goodsTotal += l.total;
        reservations.append({l.code, l.name, l.spec, l.unit, l.quantity, l.price, l.total});
    }
    // Reserved per goods item on the sum of its lines.
    stock::Reserve(db, reservations);

    // 最后成交价 is the goods total plus postage: lines of 30 and 45 with postage 12 give 货款合计 75 and
    // 最后成交价 87. 交易费用 starts at 0 until the stock-out fills it, and the buyer's name serves as both
    // 客户姓名 and 收货人.
    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 收货人, 网上成交时间, 货款合计, 交易费用, 应收邮资, "
            "最后成交价, 交易状态, 所在店铺, 交易方式, 备注, 登记时间, 交易链接, 处理天) "
            "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, '0天')"_s,
            {number, in.buyer.netName, in.buyer.name, in.buyer.name, in.dealDate, goodsTotal.toDb(), in.postage.toDb(),
             (goodsTotal + in.postage).toDb(), StateContact, in.shop, in.tradeMethod, in.remark,
             DateTimeText(session.now()), in.link});
    tx.commit();
    return number;
}

} // namespace trade
