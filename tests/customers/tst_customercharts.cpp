// The customer charts' figures: slices with their palette colours (a key without a positive sum
// keeps its colour), the repeat-purchase buckets, and trades of no customer left out.

#include "ShopFixture.h"
#include "TestRegistry.h"

#include "common/ChartPalette.h"
#include "customers/CustomerCharts.h"

#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using customers::ContributionBy;
using customers::ContributionMeasure;

namespace {

void trade(ShopFixture& shop, const QString& netName, qint64 profitUnits, qint64 receivedUnits,
           const QString& state = u"交易完成"_s)
{
    static int n = 0;
    shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-%1"_s.arg(++n)}, {u"客户编码"_s, netName}, {u"交易状态"_s, state},
                               {u"毛利"_s, Money::fromUnits(profitUnits).toDb()},
                               {u"实际收费"_s, Money::fromUnits(receivedUnits).toDb()}});
}

QStringList slices(const customers::ContributionChart& chart)
{
    QStringList result;
    for (const customers::ChartSlice& s : chart.slices)
        result << u"%1=%2 #%3"_s.arg(s.label, s.value.toString(), QString::number(s.colour & 0xFFFFFF, 16));
    return result;
}

} // namespace

class TestCustomerCharts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void palette()
    {
        QCOMPARE(ChartPalette(0), QRgb(0xFFFF0000));
        QCOMPARE(ChartPalette(15), QRgb(0xFF008080));
        QCOMPARE(ChartPalette(18), ChartPalette(0)); // a nineteenth key is red again
    }

    void contribution()
    {
        ShopFixture shop;
        // Classes in the directory's order; 零售 sums to 0 and 赠品 below 0, yet each uses a colour.
        for (const char16_t* c : {u"批发", u"零售", u"赠品", u"代理"})
            shop.insertRow(u"客户类别目录"_s, {{u"类别"_s, QString::fromUtf16(c)}});
        for (int i = 5; i <= 19; ++i)
            shop.insertRow(u"客户类别目录"_s, {{u"类别"_s, u"k%1"_s.arg(i)}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"a"_s}, {u"类别"_s, u"批发"_s}, {u"城市"_s, u"Xi'an"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"b"_s}, {u"类别"_s, u"零售"_s}, {u"城市"_s, u"Xi'an"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"c"_s}, {u"类别"_s, u"赠品"_s}, {u"城市"_s, u"上海"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"d"_s}, {u"类别"_s, u"代理"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"e"_s}, {u"类别"_s, u"k19"_s}});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"f"_s}, {u"城市"_s, u""_s}});
        trade(shop, u"a"_s, 10, 100);
        trade(shop, u"A"_s, 5, 50, u"交易取消"_s); // any state, the name in any case
        trade(shop, u"c"_s, -3, 30);
        trade(shop, u"d"_s, 2, 20);
        trade(shop, u"e"_s, 1, 10);
        trade(shop, u"f"_s, 0, 7);
        trade(shop, u"nobody"_s, 1000, 1000); // a trade of no customer counts nowhere

        const auto profit = customers::ReadContribution(shop.db(), ContributionBy::Class, ContributionMeasure::Profit);
        QCOMPARE(profit.title, u"客户贡献分析（客户类别-毛利）"_s);
        QCOMPARE(slices(profit), (QStringList{u"批发=15 #ff0000"_s, u"代理=2 #808080"_s, u"k19=1 #ff0000"_s}));
        const auto turnover = customers::ReadContribution(shop.db(), ContributionBy::City, ContributionMeasure::Turnover);
        QCOMPARE(turnover.title, u"客户贡献分析（地域-交易额）"_s);
        // Cities in text order: the empty city first, then 上海 after the Latin ones. A customer without
        // a city (d, e) is in no region; one whose city is empty (f) is in the empty one.
        QCOMPARE(slices(turnover), (QStringList{u"=7 #ff0000"_s, u"Xi'an=150 #ffff"_s, u"上海=30 #ff"_s}));
        // Without level rows: no slice, but the title all the same.
        const auto levels = customers::ReadContribution(shop.db(), ContributionBy::Level, ContributionMeasure::Profit);
        QCOMPARE(levels.title, u"客户贡献分析（会员等级-毛利）"_s);
        QVERIFY(levels.slices.isEmpty());
    }

    void repeatBuckets()
    {
        ShopFixture shop;
        const QList<int> counts{0, 1, 6, 7, 9, 1};
        for (int i = 0; i < counts.size(); ++i) {
            shop.insertRow(u"客户"_s, {{u"网名"_s, u"c%1"_s.arg(i)}});
            for (int t = 0; t < counts[i]; ++t)
                trade(shop, u"c%1"_s.arg(i), 1, 1);
        }
        trade(shop, u"nobody"_s, 1, 1);
        // Trades under either spelling of a name are one customer's: 3 + 4 count as 7, not as 3 and 4.
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"Mixed"_s}});
        for (int t = 0; t < 7; ++t)
            trade(shop, t < 3 ? u"MIXED"_s : u"mixed"_s, 1, 1, t % 2 ? u"交易取消"_s : u"交易完成"_s);
        QCOMPARE(customers::ReadRepeatBuckets(shop.db()), (std::array<qint64, 7>{2, 0, 0, 0, 0, 1, 3}));
    }

    // The buckets are read from each customer's trade count, which the books keep as trades and
    // customers are written: after every kind of write it equals a count of the trades.
    void keptCountsFollowWrites()
    {
        ShopFixture shop;
        Db& db = shop.db();
        const auto kept = [&db] {
            QStringList out;
            for (QSqlQuery q = db.exec(u"SELECT 客户, 次数 FROM 客户交易数 ORDER BY 客户"_s); q.next();)
                out << q.value(0).toString() + u'=' + q.value(1).toString();
            return out;
        };
        const auto counted = [&db] {
            QStringList out;
            for (QSqlQuery q = db.exec(u"SELECT c.流水号, (SELECT count(*) FROM 交易 t WHERE t.客户编码 = c.网名) "
                                       "FROM 客户 c ORDER BY c.流水号"_s);
                 q.next();)
                out << q.value(0).toString() + u'=' + q.value(1).toString();
            return out;
        };
        const auto idOf = [&db](const QString& name) {
            return db.scalar(u"SELECT 流水号 FROM 客户 WHERE 网名 = ?"_s, {name}).toLongLong();
        };
        const QList<std::pair<const char*, std::function<void()>>> writes{
            {"customers", [&] {
                 for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
                     shop.insertRow(u"客户"_s, {{u"网名"_s, name}});
             }},
            {"trades of customers, of nobody, without a name", [&] {
                 trade(shop, u"a"_s, 1, 1);
                 trade(shop, u"A"_s, 1, 1, u"交易取消"_s);
                 trade(shop, u"b"_s, 1, 1);
                 trade(shop, u"later"_s, 1, 1);
                 trade(shop, u"Later"_s, 1, 1);
                 trade(shop, u"orphan"_s, 1, 1);
                 db.exec(u"INSERT INTO 交易 (交易编号) VALUES ('JY-no-name')"_s);
             }},
            {"a customer after their trades", [&] { shop.insertRow(u"客户"_s, {{u"网名"_s, u"LATER"_s}}); }},
            {"a trade moved to another customer",
             [&] { db.exec(u"UPDATE 交易 SET 客户编码 = 'c' WHERE 客户编码 = 'b'"_s); }},
            {"a trade's name only in another case",
             [&] { db.exec(u"UPDATE 交易 SET 客户编码 = 'C' WHERE 客户编码 = 'c'"_s); }},
            {"a trade of nobody given a customer",
             [&] { db.exec(u"UPDATE 交易 SET 客户编码 = 'a' WHERE 交易编号 = 'JY-no-name'"_s); }},
            {"other columns of a trade", [&] { db.exec(u"UPDATE 交易 SET 毛利 = 毛利 + 1, 交易状态 = '交易取消'"_s); }},
            {"a trade deleted", [&] {
                 db.exec(u"DELETE FROM 交易 WHERE 交易编号 = (SELECT min(交易编号) FROM 交易 WHERE 客户编码 = 'a')"_s);
             }},
            {"a customer renamed to a name with trades",
             [&] { db.exec(u"UPDATE 客户 SET 网名 = 'ORPHAN' WHERE 流水号 = ?"_s, {idOf(u"b"_s)}); }},
            {"a customer deleted", [&] { db.exec(u"DELETE FROM 客户 WHERE 流水号 = ?"_s, {idOf(u"a"_s)}); }},
            {"the name taken again", [&] {
                 db.exec(u"UPDATE 客户 SET 网名 = 'A' WHERE 流水号 = ?"_s, {idOf(u"orphan"_s)});
                 db.exec(u"UPDATE 客户 SET 姓名 = '张三' WHERE 网名 = 'A'"_s);
             }},
            {"every trade deleted", [&] { db.exec(u"DELETE FROM 交易"_s); }},
        };
        for (const auto& [what, write] : writes) {
            write();
            QVERIFY2(kept() == counted(), qPrintable(QString::fromUtf8(what) + u": "_s + kept().join(u' ')
                                                     + u" / "_s + counted().join(u' ')));
        }
        QCOMPARE(counted().size(), 3);
    }
};

QUORVEL_TEST(customercharts, TestCustomerCharts)
#include "tst_customercharts.moc"
