#include "sales/DirectSale.h"

#include "common/Helpers.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/SettingsRow.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Gbk.h"
#include "data/TradeStates.h"
#include "money/MoneyBook.h"
#include "stock/StockLedger.h"
#include "trade/PaymentShipping.h"

using namespace Qt::Literals::StringLiterals;

namespace sales {

namespace {

const QString SaleMethod = u"直接销售"_s;  // 交易方式 and 回访.业务名称
const QString VisitPlanned = u"计划中"_s;  // 回访.当前状态

QString linePrefix(int line) { return u"第%1行:"_s.arg(line); }

// A money cell: empty reads 0; nothing when it is no number (or too large).
std::optional<Money> moneyCell(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t);
}

// 数目: a whole number from 1 up to the largest quantity a line holds.
std::optional<qint64> quantityCell(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > MaxTypedQuantity)
        return std::nullopt;
    return n;
}

// Nothing typed: the amount the bill writes into a line it computes (0) does not count.
bool blankLine(const SaleLineText& l)
{
    const auto amount = moneyCell(l.amount);
    return l.name.trimmed().isEmpty() && l.unit.trimmed().isEmpty() && l.spec.trimmed().isEmpty()
        && l.quantity.trimmed().isEmpty() && l.price.trimmed().isEmpty() && l.discount.trimmed().isEmpty()
        && amount && amount->isZero();
}

std::optional<SaleRefusal> checkLines(Db& db, const QList<SaleLineText>& lines)
{
    int firstEmpty = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const SaleLineText& l = lines[i];
        const int line = i + 1;
        if (l.code.trimmed().isEmpty()) {
            // A line without goods posts nothing, but its 金额 counts in 应收: the sale would book
            // money for goods that never left.
            if (!blankLine(l))
                return SaleRefusal{linePrefix(line) + u"没有商品编号，请填写编号或者清空该行！"_s, SaleField::Grid, line};
            if (!firstEmpty)
                firstEmpty = line;
            continue;
        }
        // The old bill counted such a line in 应收 but never posted it: the sale would not match its total.
        if (firstEmpty)
            return SaleRefusal{linePrefix(line) + u"第%1行为空，请把商品填在连续的行里！"_s.arg(firstEmpty),
                               SaleField::Grid, line};
        if (!quantityCell(l.quantity))
            return SaleRefusal{linePrefix(line) + u"数目应该为大于0的整数！"_s, SaleField::Grid, line};
        if (!moneyCell(l.price) || !moneyCell(l.discount) || !moneyCell(l.amount))
            return SaleRefusal{linePrefix(line) + u"该项目应该为数字！"_s, SaleField::Grid, line};
        if (!db.exists(u"SELECT 1 FROM 商品目录 WHERE 商品编号 = ?"_s, {CleanName(l.code)}))
            return SaleRefusal{linePrefix(line) + u"商品编号“%1”在商品目录中不存在！"_s.arg(l.code.trimmed()),
                               SaleField::Grid, line};
    }
    return std::nullopt;
}

QList<stock::TradeLine> tradeLines(const QList<SaleLineText>& lines)
{
    QList<stock::TradeLine> out;
    for (const SaleLineText& l : lines)
        out.append({CleanName(l.code), CleanName(l.name), l.spec.trimmed(), l.unit.trimmed(), *quantityCell(l.quantity),
                    *moneyCell(l.price), *moneyCell(l.amount)});
    return out;
}

customers::CustomerDetails trimmedBuyer(const customers::CustomerDetails& b)
{
    customers::CustomerDetails t = b;
    for (QString* s : {&t.customerClass, &t.phone, &t.email, &t.address, &t.postCode})
        *s = s->trimmed();
    // The names as the customer window and registration keep them, so that the sale finds its customer.
    t.netName = CleanName(t.netName);
    t.name = CleanName(t.name);
    return t;
}

} // namespace

QList<SaleLineText> UsedLines(const QList<SaleLineText>& lines)
{
    QList<SaleLineText> used;
    for (const SaleLineText& l : lines) {
        if (l.code.trimmed().isEmpty())
            break;
        used.append(l);
    }
    return used;
}

std::optional<SaleRefusal> CheckSaleForm(Db& db, const SaleForm& form)
{
    const customers::CustomerDetails buyer = trimmedBuyer(form.buyer);
    if (GbkByteLength(buyer.netName) > customers::DirectSaleNetNameLimit)
        return SaleRefusal{u"客户网名太长，请简写！"_s, SaleField::NetName};
    if (buyer.customerClass.isEmpty()
        || !db.exists(u"SELECT 1 FROM 客户类别目录 WHERE 类别 = ?"_s, {buyer.customerClass}))
        return SaleRefusal{u"请选择客户类别！"_s, SaleField::Class};
    if (GbkByteLength(buyer.phone) > 50)
        return SaleRefusal{u"电话号码太长，请简写！"_s, SaleField::Phone};
    if (!Money::parse(form.due))
        return SaleRefusal{u"应付款应该为数字！"_s, SaleField::Due};
    if (!Money::parse(form.received))
        return SaleRefusal{u"实收款应该为数字！"_s, SaleField::Received};
    // Money received below zero would book negative income and take points away.
    if (*Money::parse(form.received) < Money())
        return SaleRefusal{u"实收款不能小于0！"_s, SaleField::Received};
    if (!ParseDateText(form.date.trimmed()).isValid())
        return SaleRefusal{u"日期不正确，请按yyyy-mm-dd填写！"_s, SaleField::Date};
    if (auto refusal = checkLines(db, form.lines))
        return refusal;
    if (form.toBank && !money::IsBankAccount(db, form.method))
        return SaleRefusal{u"收款方式不是银行帐户，不能计入银行帐！"_s, SaleField::Method};
    return std::nullopt;
}

QStringList SaleShortages(Db& db, const SaleForm& form)
{
    if (checkLines(db, form.lines))
        return {};
    return stock::ShortGoods(db, tradeLines(UsedLines(form.lines)));
}

PostedSale PostDirectSale(Db& db, const Session& session, const SaleForm& form, bool shortageAccepted)
{
    RequireRight(session, rights::DirectSale);
    if (auto refusal = CheckSaleForm(db, form))
        throw AppError(refusal->message);
    const QList<SaleLineText> used = UsedLines(form.lines);
    const QList<stock::TradeLine> lines = tradeLines(used);
    const QDate date = ParseDateText(form.date.trimmed());
    const QString dateText = DateText(date);
    const Money due = *Money::parse(form.due);
    const Money received = *Money::parse(form.received);
    customers::CustomerDetails buyer = trimmedBuyer(form.buyer);

    PostedSale posted;
    Transaction tx(db);
    const QVariantList settings = ReadSettings(db, {u"开启回访功能"_s, u"开启积分功能"_s, u"允许负库存"_s});
    const bool visits = settings[0].toInt() != 0;
    const bool points = settings[1].toInt() != 0;
    const bool negativeAllowed = settings[2].toInt() != 0;

    if (buyer.netName.isEmpty())
        buyer.netName = NewBillNumber(db, BillKind::Customer);
    posted.netName = buyer.netName;
    if (!customers::CustomerExists(db, buyer.netName)) {
        customers::AddDirectSaleCustomer(db, session, buyer);
        posted.newCustomer = true;
    }
    if (!stock::ShortGoods(db, lines).isEmpty() && !(negativeAllowed && shortageAccepted))
        throw AppError(ShortageRefusal);

    posted.number = NewDocumentNumber(db, DocumentKind::DirectSale);
    const stock::DirectSaleResult out = stock::SellDirect(db, {date, session.operatorName, lines, posted.number});
    posted.stockOutNumber = out.number;
    posted.cost = out.cost;

    for (int i = 0; i < lines.size(); ++i) {
        const stock::TradeLine& l = lines[i];
        // An empty 折扣 is no discount: stored as 0, a later exchange would price the line at nothing.
        const Money discount = used[i].discount.trimmed().isEmpty() ? Money::fromUnits(1) : *moneyCell(used[i].discount);
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {posted.number, l.code, l.name, l.spec, l.unit, l.unitPrice.toDb(), l.quantity, discount.toDb(),
                 l.total.toDb()});
    }

    // The goods cost fixed as the goods leave is kept where a shipped trade keeps it, so that the
    // profit refresh and an exchange find it there instead of repricing at later purchase prices.
    // 处理天 is written as registration writes it ("0天").
    const trade::GrossProfit profit = trade::ComputeGrossProfit(received, out.cost, Money(), Money());
    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 经办人, 网上成交时间, 收到货款时间, 发货时间, "
            "交易完成时间, 登记时间, 交易状态, 交易费用, 应收邮资, 实际邮资, 其他费用, 货款合计, 最后成交价, 实际收费, "
            "交易方式, 收到货款, 已经发货, 毛利, 毛利计算, 处理天, 接受汇款方式, 备注) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, 1, 1, ?, ?, '0天', ?, ?)"_s,
            {posted.number, buyer.netName, buyer.name, session.operatorName, dateText, dateText, dateText, dateText,
             DateTimeText(session.now()), trade::StateCompleted, out.cost.toDb(), due.toDb(), due.toDb(),
             received.toDb(), SaleMethod, profit.value.toDb(), profit.text, form.method.trimmed(),
             form.remarks.trimmed()});

    if (visits) {
        const QString today = DateText(session.today());
        db.exec(u"INSERT INTO 回访 (网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 业务编号, 当前状态) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {buyer.netName, buyer.name, SaleMethod, today, today, posted.number, VisitPlanned});
    }
    if (points)
        posted.points = customers::ConvertTradePoints(db, posted.number, buyer.netName, received);

    money::DocumentIncome income;
    income.number = posted.number;
    income.date = date;
    income.amount = received;
    income.toBank = form.toBank;
    income.account = form.method.trimmed();
    income.customer = buyer.name;
    income.toCashBook = form.toCashBook;
    money::BookDirectSale(db, income);
    tx.commit();
    return posted;
}

} // namespace sales
