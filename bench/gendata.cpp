// Fills an app dir with a realistic shop for trying out and measuring: customers, goods with their stock,
// and trades spread over five years in every state with their goods lines, remarks, stock-out rows, money
// rows and return visits. The books agree with themselves the way the program keeps them: a trade names
// its customer's 姓名, a customer's 交易次数 and 交易额 count the trades completed, a completed trade has
// its planned (or, when old, ended) return visit, 处理天 is the age the last start would have written.
//
//   quorvel-gendata DIR TRADES [SEED] [TRADES-PER-CUSTOMER]
//
// TRADES-PER-CUSTOMER (3 unless given) sets the number of customers: one for so many trades, at
// least 100. A shop's customers weigh on the customer windows and rankings as much as its trades do.
// DIR must not hold a shop with trades yet: it is laid out when needed and filled. The rows go in batches
// of one transaction each through prepared statements, so a million trades take minutes, not hours. When
// everything is written the file GeneratedStamp names is left in DIR; a shop without it is unfinished.

#include "GenData.h"

#include "admin/ShellService.h"
#include "app/AppDir.h"
#include "common/Globals.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "data/TradeStates.h"
#include "money/MoneyBook.h"
#include "trade/Completion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList Surnames{u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s, u"杨"_s, u"黄"_s, u"赵"_s, u"吴"_s, u"周"_s,
                           u"徐"_s, u"孙"_s, u"马"_s, u"朱"_s, u"胡"_s, u"郭"_s, u"何"_s, u"高"_s, u"林"_s, u"罗"_s};
const QStringList GivenNames{u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s, u"静"_s, u"丽"_s, u"强"_s, u"磊"_s, u"军"_s, u"洋"_s,
                             u"勇"_s, u"艳"_s, u"杰"_s, u"娟"_s, u"涛"_s, u"明"_s, u"超"_s, u"秀英"_s, u"霞"_s, u"平"_s};
const QStringList Cities{u"北京"_s, u"上海"_s, u"杭州"_s, u"广州"_s, u"深圳"_s, u"成都"_s, u"武汉"_s, u"南京"_s,
                         u"西安"_s, u"重庆"_s};
const QStringList Classes{u"服装"_s, u"鞋帽"_s, u"茶叶"_s, u"数码"_s, u"家居"_s, u"饰品"_s, u"书籍"_s, u"玩具"_s};
const QStringList Shops{u"淘宝小店"_s, u"拍拍店"_s};
const QStringList Methods{u"款到发货"_s, u"支付宝交易"_s, u"先货后款"_s};
const QStringList Accounts{u"工商银行"_s, u"建设银行"_s};

struct Goods {
    QString code, name, goodsClass;
    Money price, cost;
};

QSqlQuery prepared(Db& db, const QString& sql)
{
    QSqlQuery q(db.database());
    if (!q.prepare(sql))
        throw DbError(u"无法准备语句"_s, sql);
    return q;
}

void run(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DbError(u"写入失败"_s, q.lastQuery());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: quorvel-gendata DIR TRADES [SEED] [TRADES-PER-CUSTOMER]\n");
        return 2;
    }
    const QString dir = QDir(args[1]).absolutePath();
    const int trades = args[2].toInt();
    QRandomGenerator rnd(args.size() > 3 ? args[3].toUInt() : 17u);
    const int tradesPerCustomer = std::max(1, args.size() > 4 ? args[4].toInt() : 3);
    auto pick = [&](const QStringList& list) { return list[int(rnd.bounded(qsizetype(list.size())))]; };
    QFile::remove(QDir(dir).filePath(QString::fromLatin1(GeneratedStamp)));

    try {
        LayOutAppDir(dir);
        AppDir = dir;
        DbPath = QDir(dir).filePath(u"db17.mdb"_s);
        ConnStr = {DbPath, false};
        SetDataConnections(ConnStr, {});
        Db& db = MainDb();
        if (db.scalar(u"SELECT count(*) FROM 交易"_s).toInt() > 0) {
            std::fprintf(stderr, "%s already holds trades\n", qUtf8Printable(dir));
            return 1;
        }
        // One transaction per batch: a single one for a million trades would pile the whole file up in
        // the journal before anything reaches the data file.
        auto tx = std::make_unique<Transaction>(db);
        const auto nextBatch = [&] {
            tx->commit();
            tx = std::make_unique<Transaction>(db);
        };

        for (const QString& m : Accounts)
            db.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES (?, 1)"_s, {m});
        for (const QString& s : Shops)
            db.exec(u"INSERT INTO 商店目录 (商店名称) VALUES (?)"_s, {s});
        for (const QString& c : Classes)
            db.exec(u"INSERT INTO 商品分类目录 (类别) VALUES (?)"_s, {c});

        // Goods and their stock; the stock figures are set once the trades are known.
        QList<Goods> goods;
        const int goodsCount = 400;
        for (int i = 1; i <= goodsCount; ++i) {
            Goods g;
            g.code = u"SP%1"_s.arg(i, 5, 10, QChar(u'0'));
            g.goodsClass = Classes[i % Classes.size()];
            g.name = pick(GoodsWords) + u' ' + QString::number(i);
            g.price = Money::fromUnits(10 + rnd.bounded(490));
            g.cost = Money::fromRaw(g.price.raw() * 6 / 10);
            db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 零售价, 进货价, 会员价) VALUES (?, ?, ?, '件', ?, ?, ?)"_s,
                    {g.code, g.name, g.goodsClass, g.price.toDb(), g.cost.toDb(), g.price.toDb()});
            goods.append(g);
        }

        // Customers.
        struct Customer {
            QString net, name;
            int completed = 0;
            Money turnover;
        };
        const QDate today = QDate::currentDate();
        const QDateTime now = QDateTime::currentDateTime();
        const int customerCount = qMax(100, trades / tradesPerCustomer);
        QList<Customer> customers;
        customers.reserve(customerCount);
        QSqlQuery addCustomer = prepared(db, u"INSERT INTO 客户 (网名, 姓名, 城市, 地址, 邮编, 电话号码, 登记时间) VALUES (?, ?, ?, ?, '310000', ?, ?)"_s);
        for (int i = 1; i <= customerCount; ++i) {
            Customer c{u"buyer%1"_s.arg(i), pick(Surnames) + pick(GivenNames), 0, Money()};
            const QString city = pick(Cities);
            run(addCustomer, {c.net, c.name, city, city + u"市人民路"_s + QString::number(i) + u"号"_s,
                              u"1380000%1"_s.arg(i % 10000, 4, 10, QChar(u'0')), DateText(today.addDays(-int(rnd.bounded(1800))))});
            customers.append(c);
            if (i % 20000 == 0)
                nextBatch();
        }
        nextBatch();

        // Trades, oldest first, numbered per day.
        QSqlQuery addTrade = prepared(db,
            u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 收货人, 登记时间, 网上成交时间, 收到货款时间, 发货时间, 交易完成时间, "
            "交易状态, 交易方式, 所在店铺, 接受汇款方式, 发货方式, 货款合计, 应收邮资, 最后成交价, 实际收费, 实际邮资, 交易费用, 毛利, "
            "毛利计算, 收到货款, 已经发货, 处理天, 备注) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '快递', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        QSqlQuery addLine = prepared(db, u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 单位, 单价, 数量, 折扣, 合计) VALUES (?, ?, ?, '件', ?, ?, 10000, ?)"_s);
        QSqlQuery addOut = prepared(db, u"INSERT INTO 出库单 (单据编号, 填单时间, 出库原因, 商品编号, 商品名称, 所属类别, 单位, 数量, 单价, 合计) "
                                        "VALUES (?, ?, '出售', ?, ?, ?, '件', ?, ?, ?)"_s);
        QSqlQuery addBank = prepared(db, u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 往来对象, 备注) VALUES (?, ?, '收', ?, ?, ?)"_s);
        QSqlQuery addCash = prepared(db, u"INSERT INTO 日常收支 (日期, 收支类型, 金额, 摘要, 项目) VALUES (?, ?, ?, ?, ?)"_s);
        // The visit the completion step plans; the visit window has long ended the older ones.
        QSqlQuery addVisit = prepared(db, u"INSERT INTO 回访 (网名, 姓名, 业务名称, 业务发生时间, 业务结束时间, 业务编号, 当前状态) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        const int visitDays = db.scalar(u"SELECT 回访截止天 FROM 基本信息 ORDER BY id LIMIT 1"_s).toInt();

        QHash<QString, int> reserved; // by goods code: lines of open trades not yet issued
        QHash<QString, int> issued;   // by goods code: the stock-out rows
        const QDate first = today.addDays(-5 * 365);
        const qint64 span = first.daysTo(today);
        QHash<QDate, int> perDay;
        for (int i = 0; i < trades; ++i) {
            const QDate day = first.addDays(qint64(double(i) / qMax(1, trades) * double(span)));
            const QString no = u"JY-"_s + day.toString(u"yyMMdd"_s) + u'-' + QString::number(++perDay[day]);
            const qint64 age = day.daysTo(today);
            QString state;
            const quint32 r = rnd.bounded(100u);
            if (age > 40)
                state = r < 97 ? trade::StateCompleted : trade::StateCancelled;
            else
                state = r < 25 ? trade::StateContact : r < 50 ? trade::StatePaymentShipping : r < 70 ? trade::StateWaiting
                      : r < 95 ? trade::StateCompleted : trade::StateCancelled;
            const bool completed = state == trade::StateCompleted;
            const bool open = !completed && state != trade::StateCancelled;
            const bool paid = state == trade::StateWaiting || completed || (state == trade::StatePaymentShipping && r % 2 == 0);
            const bool shipped = state == trade::StateWaiting || completed;
            // Completed a week after the deal at most, cancelled within a few days; never after today.
            const QDate closed = open ? today : std::min(today, day.addDays(completed ? 7 : 1 + qint64(rnd.bounded(3))));
            Customer& customer = customers[int(rnd.bounded(qsizetype(customers.size())))];
            Money goodsTotal, cost;
            const int lines = 1 + int(rnd.bounded(3));
            for (int l = 0; l < lines; ++l) {
                const Goods& g = goods[int(rnd.bounded(qsizetype(goods.size())))];
                const int qty = 1 + int(rnd.bounded(3));
                const Money total = g.price.times(qty);
                goodsTotal += total;
                cost += g.cost.times(qty);
                run(addLine, {no, g.code, g.name, g.price.toDb(), qty, total.toDb()});
                if (shipped) {
                    run(addOut, {no, DateText(day.addDays(1)), g.code, g.name, g.goodsClass, qty, g.price.toDb(), total.toDb()});
                    issued[g.code] += qty;
                } else if (open) {
                    reserved[g.code] += qty;
                }
            }
            const Money postage = Money::fromUnits(10);
            const Money due = goodsTotal + postage;
            const Money shipping = Money::fromUnits(8);
            const Money profit = due - cost - shipping;
            const QString account = pick(Accounts);
            // The age the start writes into open trades; a closed trade keeps the one of its last day open.
            const int ageDays = open ? TradeAgeDays(DateText(day), now) : int(day.daysTo(closed));
            const QVariant remark = r % 3 == 0 ? QVariant(u"客户要求"_s + pick(GoodsWords) + u"包装好，"_s + pick(Cities) + u"地址已核对"_s)
                                               : QVariant();
            run(addTrade, {no, customer.net, customer.name, customer.name,
                           DateTimeText(QDateTime(day, QTime(9 + int(rnd.bounded(10)), int(rnd.bounded(60)), 0))),
                           DateText(day), paid ? QVariant(DateText(day)) : QVariant(), shipped ? QVariant(DateText(day.addDays(1))) : QVariant(),
                           completed ? QVariant(DateText(closed)) : QVariant(), state, pick(Methods), pick(Shops),
                           paid ? QVariant(account) : QVariant(), goodsTotal.toDb(), postage.toDb(), due.toDb(),
                           (paid ? due : Money()).toDb(), (shipped ? shipping : Money()).toDb(), (shipped ? cost : Money()).toDb(),
                           (shipped ? profit : Money()).toDb(),
                           shipped ? QVariant(u"%1(毛利)=%2(实际收款)-%3(货品成本)-%4(实际邮资)-0(其它开销)"_s.arg(
                                         profit.toString(), due.toString(), cost.toString(), shipping.toString()))
                                   : QVariant(),
                           paid ? 1 : 0, shipped ? 1 : 0, QString::number(ageDays) + u"天"_s, remark});
            if (paid) {
                run(addBank, {DateText(day), account, due.toDb(), u"客户："_s + customer.net, money::TradeRef(no)});
                run(addCash, {DateText(day), u"收"_s, due.toDb(), money::TradeRef(no), u"商品售出"_s});
            }
            if (shipped)
                run(addCash, {DateText(day.addDays(1)), u"支"_s, shipping.toDb(), money::ShippingRef(no), u"邮资/其它费用"_s});
            if (completed) {
                ++customer.completed;
                customer.turnover += due;
                const QString visitState = closed.daysTo(today) > visitDays ? u"已结束"_s : trade::VisitPlanned;
                run(addVisit, {customer.net, customer.name, trade::VisitBusinessMailOrder, DateText(closed), DateText(closed),
                               no, visitState});
            }
            if ((i + 1) % 10000 == 0) {
                nextBatch();
                std::fprintf(stderr, "\r%d trades", i + 1);
            }
        }
        std::fprintf(stderr, "\r");
        nextBatch();

        // The customers' figures follow their completed trades.
        QSqlQuery setFigures = prepared(db, u"UPDATE 客户 SET 交易次数 = ?, 交易额 = ? WHERE 网名 = ?"_s);
        int written = 0;
        for (const Customer& c : std::as_const(customers)) {
            if (c.completed == 0)
                continue;
            run(setFigures, {c.completed, c.turnover.toDb(), c.net});
            if (++written % 20000 == 0)
                nextBatch();
        }

        // Stock: the reservations of open trades not yet issued, the issued quantities gone.
        const int startStock = qMax(100000, trades);
        for (const Goods& g : std::as_const(goods))
            db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 警戒库存, 进货单价) VALUES (?, ?, ?, '件', ?, ?, 5, ?)"_s,
                    {g.code, g.name, g.goodsClass, startStock - issued.value(g.code), reserved.value(g.code), g.cost.toDb()});
        tx->commit();
        tx.reset();
        money::RecomputeBalances(db);
        std::printf("%s: %d trades, %d customers, %d goods\n", qUtf8Printable(dir), trades, customerCount, goodsCount);
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        CloseDataConnections();
        return 1;
    }
    CloseDataConnections();
    QFile stamp(QDir(dir).filePath(QString::fromLatin1(GeneratedStamp)));
    if (!stamp.open(QIODevice::WriteOnly) || stamp.write(QByteArray::number(GeneratorVersion)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(stamp.fileName()));
        return 1;
    }
    return 0;
}
