// Redeeming points: the checks of the amount, the history row and the lowered points written
// together, and a redemption refused when the points were lowered elsewhere meanwhile.

#include "ShopFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "customers/PointsRedemption.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestRedemption : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checks_data()
    {
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString none = u"当前没有积分，操作失败！"_s;
        const QString nothing = u"请输入要兑现的积分！"_s;
        const QString wrong = u"请正确输入要兑现的积分！"_s;
        const QString tooMany = u"要兑现的积分不能大于当前积分，请正确输入要兑现的积分！"_s;
        QTest::newRow("no points, whatever typed") << qint64(0) << u"abc"_s << none;
        QTest::newRow("empty") << qint64(10) << u""_s << nothing;
        QTest::newRow("zero") << qint64(10) << u"0"_s << nothing;
        QTest::newRow("negative") << qint64(10) << u"-5"_s << wrong;
        QTest::newRow("fraction") << qint64(10) << u"1.5"_s << wrong;
        QTest::newRow("letters") << qint64(10) << u"abc"_s << wrong;
        QTest::newRow("more than held") << qint64(10) << u"11"_s << tooMany;
        QTest::newRow("all of them") << qint64(10) << u"10"_s << QString();
        QTest::newRow("blanks around") << qint64(10) << u" 3 "_s << QString();
    }

    void checks()
    {
        QFETCH(qint64, points);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QString shown;
        try {
            customers::CheckRedemption(points, typed);
        } catch (const AppError& e) {
            shown = e.message();
        }
        QCOMPARE(shown, message);
    }

    void redeemTwice()
    {
        ShopFixture shop;
        FixedClock clock(QDateTime(QDate(2006, 1, 2), QTime(8, 0)));
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"ann"_s}, {u"积分"_s, 100}});
        const auto before = shop.snapshot({u"客户"_s, u"消费积分"_s});
        QCOMPARE(customers::RedeemPoints(shop.db(), shop.session, u"ann"_s, 30, u" 杯子 "_s), qint64(70));
        QCOMPARE(customers::RedeemPoints(shop.db(), shop.session, u"ANN"_s, 20, QString()), qint64(50));
        QCOMPARE(shop.diff(before), ShopFixture::Sorted({
                                        u"客户#1 积分: 100 -> 50"_s,
                                        u"消费积分#1 added: 客户=ann, 日期=2006-01-02, 积分=30, 说明=杯子"_s,
                                        u"消费积分#2 added: 客户=ann, 日期=2006-01-02, 积分=20, 说明="_s,
                                    }));
        QCOMPARE(customers::RedemptionHistory(shop.db(), u"ann"_s).size(), 2);
        QCOMPARE(customers::RedeemPoints(shop.db(), shop.session, u"ann"_s, 50, u"all"_s), qint64(0));
    }

    void refusedWrites_data()
    {
        QTest::addColumn<quint32>("rights");
        QTest::addColumn<QString>("netName");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("no right") << quint32(rights::CustomerQuery) << u"ann"_s << qint64(5)
                                  << u"您没有此项操作权限！"_s;
        QTest::newRow("customer gone") << quint32(rights::EditCustomer) << u"zed"_s << qint64(5)
                                       << u"提取客户信息失败，操作失败！"_s;
        // The window showed 100; another station has lowered them to 40 since.
        QTest::newRow("points lowered meanwhile") << quint32(rights::EditCustomer) << u"ann"_s << qint64(60)
                                                  << u"要兑现的积分不能大于当前积分，请正确输入要兑现的积分！"_s;
    }

    void refusedWrites()
    {
        QFETCH(quint32, rights);
        QFETCH(QString, netName);
        QFETCH(qint64, amount);
        QFETCH(QString, message);
        ShopFixture shop({u"op"_s, rights});
        shop.insertRow(u"客户"_s, {{u"网名"_s, u"ann"_s}, {u"积分"_s, 40}});
        const auto before = shop.snapshot();
        try {
            customers::RedeemPoints(shop.db(), shop.session, netName, amount, u"x"_s);
            QFAIL("redeemed");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(shop.diff(before), QStringList{});
    }
};

QUORVEL_TEST(redemption, TestRedemption)
#include "tst_redemption.moc"
