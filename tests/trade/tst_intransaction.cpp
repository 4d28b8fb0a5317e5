// Helpers that write one part of their caller's operation (stock movements, the return of a cancelled
// trade's stock, document numbers) refuse to run outside a transaction and write nothing then; inside
// one they run.

#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Helpers.h"
#include "common/Session.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "stock/StockLedger.h"
#include "trade/TradeActions.h"

#include <QSqlRecord>
#include <QTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every row of the main file as text.
QStringList snapshot(Db& db)
{
    QStringList rows;
    for (const schema::Table* t : schema::TablesOf(schema::DbFile::Main)) {
        QSqlQuery q = db.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(t->name, KeyColumn(t->name)));
        while (q.next()) {
            QStringList cells{t->name};
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(u'|');
        }
    }
    return rows;
}

// A trade of one line of A in the contact step; A has stock and the reservation.
void fixture(Db& db)
{
    db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 库存, 订货量) VALUES ('A', '甲', 5, 1)"_s);
    db.exec(u"INSERT INTO 交易 (交易编号, 交易状态) VALUES ('JY-1', '联系客户')"_s);
    db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 数量) VALUES ('JY-1', 'A', '甲', 1)"_s);
}

struct Helper {
    const char* name;
    std::function<void(Db&)> run;
};

const QList<Helper>& helpers()
{
    static const QList<stock::TradeLine> lines{{u"A"_s, u"甲"_s, {}, {}, 1, Money::fromUnits(2), Money::fromUnits(2)}};
    static const QList<Helper> list{
        {"stock::Reserve", [](Db& db) { stock::Reserve(db, lines); }},
        {"stock::Release", [](Db& db) { stock::Release(db, lines); }},
        {"stock::PutBack", [](Db& db) { stock::PutBack(db, u"JY-1"_s, lines); }},
        {"stock::Issue", [](Db& db) { stock::Issue(db, Session(), u"JY-1"_s, lines); }},
        {"stock::SellDirect", [](Db& db) { stock::SellDirect(db, {QDate(), u"李四"_s, lines}); }},
        {"trade::ReturnTradeStock", [](Db& db) { trade::ReturnTradeStock(db, u"JY-1"_s); }},
        {"NewDocumentNumber", [](Db& db) { NewDocumentNumber(db, DocumentKind::StockOut); }},
        {"NewBillNumber", [](Db& db) { NewBillNumber(db, BillKind::PurchaseOrder); }},
    };
    return list;
}

} // namespace

class TestInTransaction : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedOutsideATransaction_data()
    {
        QTest::addColumn<int>("helper");
        for (int i = 0; i < helpers().size(); ++i)
            QTest::newRow(helpers()[i].name) << i;
    }

    void refusedOutsideATransaction()
    {
        QFETCH(int, helper);
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        Db& db = dir.db();
        fixture(db);
        const QStringList before = snapshot(db);
        QVERIFY_THROWS_EXCEPTION(DbError, helpers()[helper].run(db));
        QCOMPARE(snapshot(db), before);

        Transaction tx(db);
        helpers()[helper].run(db);
        tx.commit();
    }

    // Shown, not drawn: the registration window shows the next trade number without a transaction.
    void nextNumberIsOnlyShown()
    {
        TestAppDir dir;
        FixedClock clock(QDateTime(QDate(2005, 3, 17), QTime(10, 0)));
        QCOMPARE(NextDocumentNumber(dir.db(), DocumentKind::Trade), u"JY-050317-1"_s);
    }
};

QUORVEL_TEST(intransaction, TestInTransaction)
#include "tst_intransaction.moc"
