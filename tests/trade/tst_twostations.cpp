// Two stations on one server at once: two processes register, pay, ship and complete trades against
// the same database for a minute; afterwards no document number is taken twice and the books add up.
// Runs only where QUORVEL_TEST_SERVER names a server (the "@server" run); the stations are this test
// program itself, started with QUORVEL_STATION naming the shop's database.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "trade/Completion.h"
#include "trade/PaymentShipping.h"
#include "trade/Registration.h"
#include "trade/TradeActions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

Money m(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

const QString BankAccount = u"工行"_s;
constexpr qint64 StartStock = 1000000;
// Enough trades for the two stations' steps to interleave on every table many times over.
constexpr int TradesPerStation = 150;

GoodsLine line(const QString& code, int quantity, const char* price)
{
    GoodsLine l;
    l.code = code;
    l.name = u"品"_s + code;
    l.unit = u"件"_s;
    l.quantity = quantity;
    l.price = m(price);
    l.discount = m("1");
    l.total = m(price).times(quantity);
    return l;
}

// One trade through its whole life, as the step windows would do it.
void oneTrade(Db& db, const Session& session, int n)
{
    RegistrationInput in;
    in.buyer.netName = u"买家%1"_s.arg(n % 7);
    in.buyer.name = u"客户"_s;
    in.buyer.address = u"杭州"_s;
    in.shop = u"小店"_s;
    in.tradeMethod = u"款到发货"_s;
    in.dealDate = DateText(Today());
    in.postage = m("10");
    in.lines = {line(u"A"_s, 1 + n % 3, "20"), line(u"B"_s, 1, "5")};
    const QString no = RegisterTrade(db, session, in);
    MoveToPaymentStep(db, session, no);
    const PaymentShippingValues shown = *ReadPaymentShipping(db, no);
    Payment p;
    p.tradeNo = no;
    p.goodsTotal = shown.goodsTotal;
    p.postageDue = shown.postageDue;
    p.amountDue = shown.amountDue;
    p.amountReceived = shown.amountDue;
    p.paymentMethod = BankAccount;
    p.paymentDate = Today();
    RecordPayment(db, session, p);
    Shipping s;
    s.tradeNo = no;
    s.postagePaid = m("8");
    s.otherCosts = m("1");
    s.shipDate = Today();
    s.shippingMethod = u"快递"_s;
    s.parcelNo = u"P%1"_s.arg(n);
    RecordShipping(db, session, s);
    MoveToWaiting(db, session, no);
    CompleteTrade(db, session, no);
}

QStringList rows(Db& db, const QString& sql)
{
    QStringList out;
    for (QSqlQuery q = db.exec(sql); q.next();)
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestTwoStations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoStations()
    {
        if (qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"))
            QSKIP("runs against a server only");
        TestAppDir dir;
        Db& db = dir.db();
        db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 单位, 库存, 订货量, 进货单价) "
                "VALUES ('A', '品A', '服饰', '件', ?, 0, ?), ('B', '品B', '服饰', '件', ?, 0, ?)"_s,
                {StartStock, m("12").toDb(), StartStock, m("2").toDb()});
        db.exec(u"INSERT INTO 汇款方式 (汇款方式, 银行帐) VALUES (?, 1)"_s, {BankAccount});

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"QUORVEL_TEST_SERVER"_s);
        env.insert(u"QUORVEL_STATION"_s, dir.serverAddress());
        // Both stations start together and each completes its trades while the other does: their numbers,
        // bills, stock and bank rows meet on the server the whole time.
        env.insert(u"QUORVEL_STATION_TRADES"_s, QString::number(TradesPerStation));
        QList<QProcess*> stations;
        for (int i = 0; i < 2; ++i) {
            auto* p = new QProcess(this);
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {u"twostations"_s, u"station"_s});
            stations << p;
        }
        int done = 0;
        for (QProcess* p : stations) {
            QVERIFY(p->waitForFinished(280000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QCOMPARE(p->exitCode(), 0);
            const qsizetype at = out.indexOf(u"trades done: "_s);
            QVERIFY2(at >= 0, qPrintable(out));
            const int mine = out.mid(at + 13).section(u'\n', 0, 0).toInt();
            QCOMPARE(mine, TradesPerStation);
            done += mine;
        }

        // Every trade completed, each with its own number and one stock-out bill of its own.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 交易"_s).toInt(), done);
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 交易 WHERE 交易状态 = '交易完成'"_s).toInt(), done);
        QCOMPARE(rows(db, u"SELECT 交易编号 FROM 交易 GROUP BY 交易编号 HAVING count(*) > 1"_s), QStringList());
        QCOMPARE(db.scalar(u"SELECT count(DISTINCT 单据编号) FROM 出库单"_s).toInt(), done);
        QCOMPARE(rows(db, u"SELECT 单据编号 FROM 出库单 WHERE 单据编号 NOT IN (SELECT 交易编号 FROM 交易)"_s),
                 QStringList());
        // Stock: what left is what the bills say, nothing stays reserved.
        QCOMPARE(rows(db, u"SELECT 库存.商品编号 FROM 库存 WHERE 库存.库存 + (SELECT coalesce(sum(数量), 0) FROM 出库单 "
                          "WHERE 出库单.商品编号 = 库存.商品编号) <> %1 OR 订货量 <> 0"_s.arg(StartStock)),
                 QStringList());
        // Lines: every trade's goods total is the sum of its lines.
        QCOMPARE(rows(db, u"SELECT 交易编号 FROM 交易 WHERE 货款合计 <> (SELECT coalesce(sum(合计), 0) FROM 货品列表 "
                          "WHERE 货品列表.交易编号 = 交易.交易编号)"_s),
                 QStringList());
        // Money: one payment row per trade in the bank account, and the running balance adds up row by row.
        QCOMPARE(db.scalar(u"SELECT count(*) FROM 银行帐 WHERE 帐户 = ?"_s, {BankAccount}).toInt(), done);
        Money balance;
        int broken = 0;
        for (QSqlQuery q = db.exec(u"SELECT 类型, 金额, 当前结余 FROM 银行帐 ORDER BY 业务日期, id"_s); q.next();) {
            if (q.value(0).toString() == u"收"_s)
                balance += Money::fromDb(q.value(1));
            else
                balance -= Money::fromDb(q.value(1));
            if (Money::fromDb(q.value(2)) != balance)
                ++broken;
        }
        QCOMPARE(broken, 0);
        qInfo("two stations completed %d trades", done);
    }

    // One station's work, when twoStations starts this program as a station.
    void station()
    {
        const QString address = qEnvironmentVariable("QUORVEL_STATION");
        if (address.isEmpty())
            QSKIP("started by twoStations only");
        TestAppDir dir;
        ConnStr = {{}, false, address};
        SetDataConnections(ConnStr, RefConnStr);
        ScriptedMsg msg;
        const Session session{u"店员"_s, AllRights};
        const int trades = qEnvironmentVariable("QUORVEL_STATION_TRADES").toInt();
        int n = 0;
        while (n < trades)
            oneTrade(MainDb(), session, n++);
        std::printf("trades done: %d\n", n);
        std::fflush(stdout);
    }
};

QUORVEL_TEST(twostations, TestTwoStations)
#include "tst_twostations.moc"
