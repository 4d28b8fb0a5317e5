// The trade search: its queries over every state, the export columns of its field dialog, and the
// window as the operator meets it (opening, searches and their messages, the state tree, the popup's
// corrections shown in the row without reading the list again).

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "ServerMessages.h"
#include "ServerPlan.h"
#include "ShopFixture.h"
#include "StatementsRun.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/Rights.h"
#include "common/SearchModes.h"
#include "common/SqlListModel.h"
#include "common/Session.h"
#include "common/SqlListModel.h"
#include "data/Db.h"
#include "data/Dialect.h"
#include "data/ServerDb.h"
#include "data/SubstringIndex.h"
#include "trade/TForm_TradeSearch.h"
#include "trade/TradeLifecycle.h"
#include "trade/TradeSearch.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace trade;

namespace {

// Three trades, registered JY-1, JY-2, JY-3 but dealt JY-2, JY-3, JY-1:
//   JY-1 联系客户, buyer1 张三, a 围巾 line;
//   JY-2 交易完成, buyer2 李四 (li@example.com), a 手套 line;
//   JY-3 交易取消, buyer1 张三, a 红围巾 line, remarks "O'Brien 100%".
struct Shop : ShopFixture {
    FixedClock clock{QDateTime(QDate(2005, 3, 17), QTime(10, 0))};
    ScriptedMsg msg;

    Shop() : ShopFixture({u"李四"_s, AllRights})
    {
        trade(u"JY-1"_s, StateContact, u"buyer1"_s, u"张三"_s, 1, u"2005-03-03"_s, u"围巾"_s);
        trade(u"JY-2"_s, StateCompleted, u"buyer2"_s, u"李四"_s, 2, u"2005-03-01"_s, u"手套"_s);
        trade(u"JY-3"_s, StateCancelled, u"buyer1"_s, u"张三"_s, 3, u"2005-03-02"_s, u"红围巾"_s);
        db().exec(u"UPDATE 交易 SET 备注 = 'O''Brien 100%' WHERE 交易编号 = 'JY-3'"_s);
        db().exec(u"INSERT INTO 客户 (网名, 姓名, 电子邮件地址) VALUES ('buyer1', '张三', 'zhang@mail.cn'), "
                  "('buyer2', '李四', 'li@example.com')"_s);
        SetCurrentSession(session);
    }

    void trade(const QString& no, const QString& state, const QString& netName, const QString& name, int minute,
               const QString& dealt, const QString& goods)
    {
        insertRow(u"交易"_s, {{u"交易编号"_s, no}, {u"交易状态"_s, state}, {u"客户编码"_s, netName},
                            {u"客户姓名"_s, name}, {u"登记时间"_s, u"2005-03-01 10:0%1:00"_s.arg(minute)},
                            {u"网上成交时间"_s, dealt}});
        insertRow(u"货品列表"_s, {{u"交易编号"_s, no}, {u"商品编号"_s, u"G"_s + no}, {u"名称"_s, goods}, {u"数量"_s, 1}});
    }

    QStringList found(const TradeListQuery& q)
    {
        QStringList numbers;
        QSqlQuery r = db().exec(u"SELECT 交易编号 "_s + q.fromWhere + u" ORDER BY "_s + q.order + u", 流水号"_s, q.params);
        while (r.next())
            numbers << r.value(0).toString();
        return numbers;
    }
};

QStringList listed(const TForm_TradeSearch& w)
{
    QStringList numbers;
    for (int row = 0; row < w.listModel()->rowCount(); ++row)
        numbers << w.listModel()->value(row, u"交易编号"_s).toString();
    return numbers;
}

bool onServer() { return !qEnvironmentVariableIsEmpty("QUORVEL_TEST_SERVER"); }

// Names that tell a search that finds exactly LIKE's rows from one that does not: case, wildcards
// typed as text, names of one, two and three characters, and a goods line per trade.
void addNamedTrades(Shop& shop)
{
    shop.trade(u"JY-4"_s, StateContact, u"buyer_1"_s, u"张三丰"_s, 4, u"2005-03-04"_s, u"Red SCARF"_s);
    shop.trade(u"JY-5"_s, StateCompleted, u"BUYERX1"_s, u"三张"_s, 5, u"2005-03-05"_s, u"50%羊毛围巾"_s);
    shop.trade(u"JY-6"_s, StateWaiting, u"someone"_s, u"Zhang San"_s, 6, u"2005-03-06"_s, u"5000 scarves"_s);
}

// What LIKE finds, asked of the tables directly: the trades whose column (or one of whose goods lines)
// holds the text.
QStringList likeFinds(Db& db, const QString& mode, const QString& text)
{
    static const QHash<QString, QString> statements{
        {u"按客户姓名查询"_s, u"SELECT 交易编号 FROM 交易 WHERE 客户姓名 LIKE ? ESCAPE '\\'"_s},
        {u"按客户网名查询"_s, u"SELECT 交易编号 FROM 交易 WHERE 客户编码 LIKE ? ESCAPE '\\'"_s},
        {u"按交易编号查询"_s, u"SELECT 交易编号 FROM 交易 WHERE 交易编号 LIKE ? ESCAPE '\\'"_s},
        // The trades, as they spell their numbers, whose lines hold the text.
        {u"按商品名称查询"_s, u"SELECT 交易编号 FROM 交易 WHERE 交易编号 IN (SELECT 交易编号 FROM 货品列表 WHERE 名称 LIKE ? ESCAPE '\\')"_s},
    };
    QStringList numbers;
    for (QSqlQuery q = db.exec(statements.value(mode), {LikeContains(text)}); q.next();)
        numbers << q.value(0).toString();
    numbers.sort();
    return numbers;
}

// The persistent indexes a model holds (QAbstractItemModel keeps the list to itself).
struct PersistentIndexes : QAbstractItemModel {
    static QModelIndexList of(const QAbstractItemModel* model)
    {
        return (model->*(&PersistentIndexes::persistentIndexList))();
    }
};

// A shop of many trades for title clicks: most hold a goods line with 羊毛围巾 (a common word), the
// rest one with 手套; names, amounts, payment dates (some missing) and trade numbers repeat or scatter
// so that each order is its own. One trade, M, stands in the middle of every one of those orders and
// first in the orders of dealing and registering, so it is the current trade after a search or opening.
struct ClickShop : Shop {
    const int trades;
    // The trade numbers scatter over the rows (7919 is a prime no count here divides): M's is the middle one.
    const QString m = number(trades / 2);

    QString number(int i) const { return u"T%1"_s.arg(qint64(i) * 7919 % trades, 6, 10, QChar(u'0')); }

    explicit ClickShop(int count) : trades(count)
    {
        const QStringList names{u"王芳"_s, u"李四"_s, u"张三"_s, u"赵六"_s, u"Anna"_s, u"bob"_s, u"陈七"_s};
        Transaction tx(db());
        for (int i = 0; i < trades; ++i) {
            const bool isM = i == trades / 2;
            const QString no = number(i);
            const QVariant paid = isM ? QVariant(u"2005-06-01"_s)
                : i % 9 == 0          ? QVariant()
                                      : QVariant(QDate(2004, 9, 1).addDays(i * 13 % 550).toString(Qt::ISODate));
            db().exec(u"INSERT INTO 交易 (交易编号, 交易状态, 客户姓名, 货款合计, 收到货款时间, 网上成交时间, 登记时间) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                      {no, StateCompleted, isM ? u"李四"_s : names[(i * 3 + i / 7) % names.size()],
                       qint64(isM ? 500 : i * 37 % 1000) * 10000, paid,
                       isM ? u"2000-01-01"_s : QDate(2004, 1, 1).addDays(i % 700).toString(Qt::ISODate),
                       QDateTime(QDate(isM ? 2000 : 2004, 1, 1), QTime(8, 0)).addSecs(isM ? 0 : 60 * i).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
            db().exec(u"INSERT INTO 货品列表 (交易编号, 名称) VALUES (?, ?)"_s,
                      {no, !isM && i % 10 == 0 ? u"手套"_s : u"羊毛围巾"_s});
        }
        tx.commit();
    }

    // The trade numbers of the rows the condition finds (none: every trade), in the column's order as
    // the list shows it: a name as it is read, rows without a value first ascending and last
    // descending, the row number deciding between equal values.
    QStringList ordered(const QString& condition, const QVariantList& params, const QString& column,
                        bool pinyin, bool ascending)
    {
        const QString way = ascending ? u" ASC"_s : u" DESC"_s;
        const QString expr = pinyin ? MainDialect().nameOrder(column) : column;
        QStringList numbers;
        for (QSqlQuery q = db().exec(u"SELECT 交易编号 FROM 交易 "_s + (condition.isEmpty() ? QString() : u"WHERE "_s + condition)
                                         + u" ORDER BY "_s + expr + way + (ascending ? u" NULLS FIRST, "_s : u" NULLS LAST, "_s)
                                         + u"流水号"_s + way,
                                     params);
             q.next();)
            numbers << q.value(0).toString();
        return numbers;
    }
};

} // namespace

class TestTradeSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("goods name, every state") << u"按商品名称查询"_s << u"围巾"_s << QStringList{u"JY-3"_s, u"JY-1"_s};
        QTest::newRow("customer e-mail") << u"按客户Email地址查询"_s << u"example"_s << QStringList{u"JY-2"_s};
        QTest::newRow("show all with a text: by deal date") << ShowAllMode << u"x"_s
                                                            << QStringList{u"JY-2"_s, u"JY-3"_s, u"JY-1"_s};
        QTest::newRow("apostrophe taken as typed") << u"按备注查询"_s << u"O'Brien"_s << QStringList{u"JY-3"_s};
        QTest::newRow("per cent taken literally") << u"按备注查询"_s << u"0%"_s << QStringList{u"JY-3"_s};
        QTest::newRow("no mode chosen: fuzzy") << u"模糊查询 "_s << u"李四"_s << QStringList{u"JY-2"_s};
        QTest::newRow("nothing found") << u"按交易编号查询"_s << u"JY-9"_s << QStringList{};
    }

    void searchModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Shop shop;
        QCOMPARE(shop.found(TradeSearchQuery(mode, text)), found);
    }

    // On a server the searches by customer and goods name are served by trigram indexes: they find
    // exactly the rows LIKE finds, and the index can serve them (the plan names it when a full read
    // is ruled out; a table this small is otherwise read whole), but only a text it can narrow by.
    void indexedSearchOnServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("index"); // empty: no index narrows the text
        QTest::newRow("customer name, three characters") << u"按客户姓名查询"_s << u"张三丰"_s << u"ix_交易_客户姓名_trgm"_s;
        QTest::newRow("customer name, two characters") << u"按客户姓名查询"_s << u"张三"_s << u"ix_交易_客户姓名_pairs"_s;
        QTest::newRow("customer name, two characters at its end") << u"按客户姓名查询"_s << u"三丰"_s << u"ix_交易_客户姓名_pairs"_s;
        QTest::newRow("net name, two characters, other case") << u"按客户网名查询"_s << u"YE"_s << u"ix_交易_客户编码_pairs"_s;
        QTest::newRow("net name, two characters with a wildcard") << u"按客户网名查询"_s << u"r_"_s << QString();
        QTest::newRow("trade number, two characters, no index") << u"按交易编号查询"_s << u"jy"_s << QString();
        QTest::newRow("customer name, one character") << u"按客户姓名查询"_s << u"三"_s << QString();
        QTest::newRow("customer name, other case") << u"按客户姓名查询"_s << u"zHANG"_s << u"ix_交易_客户姓名_trgm"_s;
        QTest::newRow("net name, other case") << u"按客户网名查询"_s << u"Buyer"_s << u"ix_交易_客户编码_trgm"_s;
        QTest::newRow("net name, underscore as text") << u"按客户网名查询"_s << u"yer_1"_s << u"ix_交易_客户编码_trgm"_s;
        QTest::newRow("goods name, other case") << u"按商品名称查询"_s << u"scar"_s << u"ix_货品列表_名称_trgm"_s;
        QTest::newRow("goods name, per cent as text") << u"按商品名称查询"_s << u"0%羊毛围"_s << u"ix_货品列表_名称_trgm"_s;
        QTest::newRow("goods name, two characters") << u"按商品名称查询"_s << u"围巾"_s << u"ix_货品列表_名称_pairs"_s;
    }
    void indexedSearchOnServer()
    {
        if (!onServer())
            QSKIP("the indexes are a server's");
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QString, index);
        Shop shop;
        addNamedTrades(shop);
        const TradeListQuery query = TradeSearchQuery(mode, text);
        QStringList found = shop.found(query);
        found.sort();
        const QStringList expected = likeFinds(shop.db(), mode, text);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(found, expected);
        shop.db().exec(u"SET enable_seqscan = off"_s);
        const QString plan = explained(shop.db(), u"SELECT 交易编号 "_s + query.fromWhere, query.params);
        shop.db().exec(u"RESET enable_seqscan"_s);
        // A text too short to narrow by must not be offered the index: reading all of it and then
        // every row costs more than reading the rows alone.
        // Nor is a column without the paired index tested by its doubled text (every row would pay).
        QVERIFY2(index.isEmpty() ? !plan.contains(u"_trgm"_s) && !plan.contains(u"regexp_replace"_s) : plan.contains(index),
                 qPrintable(plan));
    }

    // On a server a word that many goods lines hold is tested on the listed trades in the list's order,
    // as a data file does, instead of gathering every line that holds it from the index and sorting
    // their trades; a word of few lines is still gathered from the index. Both find exactly LIKE's rows.
    void commonWordOnServer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("common");
        QTest::newRow("common, two characters") << u"围巾"_s << true;
        QTest::newRow("common, three characters") << u"羊毛围"_s << true;
        QTest::newRow("few lines") << u"scar"_s << false;
        QTest::newRow("common, letters in another case") << u"wOOL"_s << true;
    }
    void commonWordOnServer()
    {
        if (!onServer())
            QSKIP("the plans are a server's");
        QFETCH(QString, text);
        QFETCH(bool, common);
        // Every row sampled; a word of more than three lines is common.
        JudgeCommonWords(1, 3);
        const auto restore = qScopeGuard([] { JudgeCommonWords(100, substring::FewRows); });
        Shop shop;
        addNamedTrades(shop);
        for (int i = 0; i < 5; ++i)
            shop.trade(u"JY-W%1"_s.arg(i), StateContact, u"buyer%1"_s.arg(i), u"李四"_s, 10 + i, u"2005-03-10"_s,
                       u"羊毛围巾 Wool"_s);
        // A line naming its trade in another case is the trade's all the same.
        shop.db().exec(u"UPDATE 货品列表 SET 交易编号 = 'jy-w3' WHERE 交易编号 = 'JY-W3'"_s);
        const TradeListQuery query = TradeSearchQuery(u"按商品名称查询"_s, text);
        QStringList found = shop.found(query);
        found.sort();
        QCOMPARE(found, likeFinds(shop.db(), u"按商品名称查询"_s, text));
        shop.db().exec(u"SET enable_seqscan = off"_s);
        const QString plan = explained(shop.db(),
                                       u"SELECT 交易编号 "_s + query.fromWhere + u" ORDER BY 网上成交时间, 流水号 LIMIT 200"_s,
                                       query.params);
        shop.db().exec(u"RESET enable_seqscan"_s);
        QVERIFY2(plan.contains(u"SubPlan"_s) == common, qPrintable(plan));
        QVERIFY2(plan.contains(u"ix_货品列表_名称_"_s) == !common, qPrintable(plan));
        // Each trade walked finds its lines by their folded trade number, compared byte by byte.
        QVERIFY2(plan.contains(u"ix_货品列表_交易编号_folded"_s) == common, qPrintable(plan));

        // Its count gathers the goods lines that hold the word once, instead of testing every trade,
        // and counts exactly LIKE's trades.
        QCOMPARE(query.countFromWhere.isEmpty(), !common);
        if (common) {
            QCOMPARE(shop.db().scalar(u"SELECT count(*) "_s + query.countFromWhere, query.countParams).toInt(),
                     likeFinds(shop.db(), u"按商品名称查询"_s, text).size());
            const QString counting = explained(shop.db(), u"SELECT count(*) "_s + query.countFromWhere, query.countParams);
            QVERIFY2(!counting.contains(u"SubPlan"_s), qPrintable(counting));
        }
        // A step's list (its open trades, few) counts with its own condition, one trade at a time.
        QVERIFY(StepSearchQuery(StateContact, u"按商品名称查询"_s, text).countFromWhere.isEmpty());
    }

    // Over every trade a goods name that few lines hold is gathered once and its trades are looked up,
    // even where the server's planner would rather walk the list's order testing each trade's lines
    // (it takes the name for far more common than it is). A sort priced out of reach stands for that
    // misjudgement.
    void fewLinesGatheredOverEveryTrade()
    {
        if (!onServer())
            QSKIP("the plans are a server's");
        Shop shop;
        addNamedTrades(shop);
        const TradeListQuery query = TradeSearchQuery(u"按商品名称查询"_s, u"scar"_s);
        QStringList found = shop.found(query);
        found.sort();
        QCOMPARE(found, likeFinds(shop.db(), u"按商品名称查询"_s, u"scar"_s));
        shop.db().exec(u"SET enable_sort = off"_s);
        const QString plan = explained(shop.db(),
                                       u"SELECT 交易编号 "_s + query.fromWhere + u" ORDER BY 网上成交时间, 流水号 LIMIT 200"_s,
                                       query.params);
        shop.db().exec(u"RESET enable_sort"_s);
        QVERIFY2(plan.contains(u"InitPlan"_s) && !plan.contains(u"SubPlan"_s) && !plan.contains(u"Semi Join"_s),
                 qPrintable(plan));
    }

    // Many lines is measured against the trades once the server has the planner's figures of them: a
    // word in more lines than the square root of a page times the trades is tested on the trades in the
    // list's order (gathering would look up each of its trades), below the fixed measure too.
    void commonWordMeasuredAgainstTheTrades()
    {
        if (!onServer())
            QSKIP("the plans are a server's");
        JudgeCommonWords(1, 1000);
        const auto restore = qScopeGuard([] { JudgeCommonWords(100, substring::FewRows); });
        Shop shop;
        // 23 trades; 200 lines of the word, more than √(200 × 23) ≈ 68 and fewer than 1000.
        for (int i = 0; i < 20; ++i) {
            shop.trade(u"JY-W%1"_s.arg(i), StateContact, u"buyer%1"_s.arg(i), u"李四"_s, 10 + i, u"2005-03-10"_s, u"羊毛围巾"_s);
            for (int line = 1; line < 10; ++line)
                shop.insertRow(u"货品列表"_s, {{u"交易编号"_s, u"JY-W%1"_s.arg(i)}, {u"名称"_s, u"羊毛围巾"_s}});
        }
        const auto walked = [&shop] {
            const TradeListQuery query = TradeSearchQuery(u"按商品名称查询"_s, u"羊毛围"_s);
            shop.db().exec(u"SET enable_seqscan = off"_s);
            const QString plan = explained(shop.db(), u"SELECT 交易编号 "_s + query.fromWhere + u" ORDER BY 网上成交时间, 流水号 LIMIT 200"_s,
                                           query.params);
            shop.db().exec(u"RESET enable_seqscan"_s);
            return plan.contains(u"SubPlan"_s);
        };
        // Without figures the fixed measure holds.
        QVERIFY(!walked());
        shop.db().exec(u"ANALYZE 交易"_s);
        QVERIFY(walked());
    }

    // On a server a search's statements go one message each (no PREPARE and DEALLOCATE around them),
    // and where no trade lacks the list's sort value no run of such trades is read.
    void searchMessagesOnServer()
    {
        if (!onServer())
            QSKIP("the messages are a server's");
        Shop shop;
        addNamedTrades(shop);
        TForm_TradeSearch w;
        w.show();
        QTRY_VERIFY(w.listModel()->totalFinal());
        w.findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentText(u"按商品名称查询"_s);
        w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(u"羊毛围"_s);
        const QStringList sent = serverMessages(shop.db(), [&] { w.BitBtn1Click(); });
        QCOMPARE(w.listModel()->totalCount(), likeFinds(shop.db(), u"按商品名称查询"_s, u"羊毛围"_s).size());
        QVERIFY(!sent.isEmpty());
        for (const QString& message : sent) {
            QVERIFY2(message.startsWith(u"Query\t"_s), qPrintable(message));
            QVERIFY2(!message.contains(u"PREPARE"_s) && !message.contains(u"DEALLOCATE"_s), qPrintable(message));
            QVERIFY2(!message.contains(u" IS NULL ORDER BY"_s), qPrintable(message));
        }
    }

    // A search that finds more than a page shows its first page before any count: the window lists the
    // page's trades and "≥", and the count (on a server made on a connection of its own) brings the
    // true total between events.
    void firstPageBeforeCount()
    {
        JudgeCommonWords(1, 3);
        const auto restore = qScopeGuard([] { JudgeCommonWords(100, substring::FewRows); });
        Shop shop;
        const int matches = SqlListModel::PageSize + 30;
        for (int i = 0; i < matches; ++i)
            shop.trade(u"JY-W%1"_s.arg(i, 3, 10, QChar(u'0')), i % 2 ? StateContact : StateCompleted, u"buyer%1"_s.arg(i),
                       u"李四"_s, 10 + i % 50, u"2005-04-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')), u"羊毛围巾"_s);
        TForm_TradeSearch w;
        w.show();
        const SqlListModel& model = *w.listModel();
        // Every trade, as the window opens, is listed the same way.
        QVERIFY(!model.totalFinal());
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), shop.db().scalar(u"SELECT count(*) FROM 交易"_s).toInt());
        w.findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentText(u"按商品名称查询"_s);
        w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(u"围巾"_s);
        w.BitBtn1Click();
        const QStringList all = shop.found(TradeSearchQuery(u"按商品名称查询"_s, u"围巾"_s));
        QCOMPARE(all.size(), matches + 2); // JY-1 and JY-3 hold 围巾 too
        QVERIFY(!model.totalFinal());
        QCOMPARE(model.totalCount(), SqlListModel::PageSize);
        QCOMPARE(listed(w), all.mid(0, SqlListModel::PageSize));
        auto* panel = w.findChild<QLabel*>(u"StatusPanel0"_s);
        QCOMPARE(panel->text(), u"总记录：≥%1条"_s.arg(SqlListModel::PageSize));
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(model.totalCount(), all.size());
        QCOMPARE(panel->text(), u"总记录：%1条"_s.arg(all.size()));
        QCOMPARE(listed(w), all);
        QCOMPARE(shop.msg.texts(), QStringList{});

        // One that finds less than a page is the whole list at once.
        w.findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentText(u"按交易编号查询"_s);
        w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(u"JY-W007"_s);
        w.BitBtn1Click();
        QVERIFY(model.totalFinal());
        QCOMPARE(listed(w), QStringList{u"JY-W007"_s});
        QCOMPARE(panel->text(), u"总记录：1条"_s);
    }

    // A count the list no longer wants stops on the server: a new query, or the list gone. The first
    // page never waits for it.
    void newQueryCancelsServerCount()
    {
        if (!onServer())
            QSKIP("the count of a server's list");
        Shop shop;
        for (int i = 0; i < SqlListModel::PageSize; ++i)
            shop.trade(u"JY-S%1"_s.arg(i), StateContact, u"buyer"_s, u"李四"_s, 10, u"2005-04-01"_s, u"羊毛围巾"_s);
        const QString slowCount = u"FROM 交易 WHERE (SELECT count(*) FROM pg_sleep(60)) > 0"_s;
        const auto counting = [] {
            return MainDb()
                .scalar(u"SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND pid <> pg_backend_pid() "
                        "AND query LIKE '%pg_sleep(60)%'"_s)
                .toInt();
        };
        auto model = std::make_unique<SqlListModel>(MainDb());
        model->setColumns({ListColumn{u"交易编号"_s, {}, schema::ColType::Text, 80, false}});
        QElapsedTimer clock;
        clock.start();
        model->setQuery(u"FROM 交易"_s, {}, u"流水号"_s, {}, slowCount, {});
        QVERIFY(clock.elapsed() < 30000);
        QCOMPARE(model->totalCount(), SqlListModel::PageSize);
        QVERIFY(!model->totalFinal());
        QTRY_COMPARE(counting(), 1);
        model->setQuery(u"FROM 交易 WHERE 交易编号 = ?"_s, {u"JY-1"_s}, u"流水号"_s);
        QVERIFY(model->totalFinal());
        QCOMPARE(model->totalCount(), 1);
        QTRY_COMPARE(counting(), 0);

        model->setQuery(u"FROM 交易"_s, {}, u"流水号"_s, {}, slowCount, {});
        QTRY_COMPARE(counting(), 1);
        clock.restart();
        model.reset();
        QVERIFY(clock.elapsed() < 30000);
        QTRY_COMPARE(counting(), 0);
    }

    // Books opened by a role that can make neither the extension nor the indexes (it owns no table and
    // may not create in the database): they open, the log says why once, and the window's searches
    // find what they find with the indexes, without another word in the log or to the operator.
    void searchWithoutIndexesOnServer()
    {
        if (!onServer())
            QSKIP("the indexes are a server's");
        const QString maintenance = qEnvironmentVariable("QUORVEL_TEST_SERVER");
        const QString role = u"shop_"_s + QUuid::createUuid().toString(QUuid::Id128);
        // After the shop's database is gone, the role has nothing left to own or be granted.
        const auto dropRole = qScopeGuard([&] { server::RunStatements(maintenance, {u"DROP ROLE "_s + role}, u"%1"_s); });
        server::RunStatements(maintenance, {u"CREATE ROLE "_s + role + u" LOGIN"_s}, u"%1"_s);
        Shop shop;
        addNamedTrades(shop);
        QStringList statements;
        for (const server::SearchIndex& index : server::SearchIndexes())
            statements << u"DROP INDEX IF EXISTS "_s + index.name;
        statements << u"DROP EXTENSION IF EXISTS pg_trgm"_s
                   << u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "_s + role
                   << u"GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO "_s + role;
        for (const QString& statement : statements)
            shop.db().exec(statement);
        QUrl address(shop.dir.serverAddress());
        QUrlQuery options(address);
        options.removeAllQueryItems(u"user"_s);
        options.addQueryItem(u"user"_s, role);
        address.setQuery(options);
        CloseDataConnections();
        SetDataConnections({{}, false, address.toString()}, {shop.dir.file(u"zip"_s), false});

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no search index.*pg_trgm"_s));
        QCOMPARE(MainDb().scalar(u"SELECT current_user"_s).toString(), role);
        QTest::failOnWarning(QRegularExpression(u"search index"_s));
        TForm_TradeSearch w;
        w.show();
        auto* mode = w.findChild<QComboBox*>(u"ComboBox1"_s);
        auto* edit = w.findChild<QLineEdit*>(u"Edit_Find"_s);
        for (const auto& [caption, text] : {std::pair{u"按客户姓名查询"_s, u"张三丰"_s}, {u"按商品名称查询"_s, u"SCAR"_s}}) {
            mode->setCurrentIndex(mode->findText(caption));
            edit->setText(text);
            w.BitBtn1Click();
            QStringList found = listed(w);
            found.sort();
            QCOMPARE(found, likeFinds(MainDb(), caption, text));
        }
        QCOMPARE(shop.msg.texts(), QStringList{});
        QCOMPARE(MainDb().scalar(u"SELECT count(*) FROM pg_indexes WHERE indexname LIKE '%trgm'"_s).toInt(), 0);
    }

    // Books made on a server before the indexes for texts of two characters have only the trigram
    // indexes: opened by their owner, they get the rest, as a new database has them.
    void earlierServerBooksGetTheMissingIndexes()
    {
        if (!onServer())
            QSKIP("the indexes are a server's");
        Shop shop;
        addNamedTrades(shop);
        const auto definitions = [] {
            QStringList found;
            QSqlQuery q = MainDb().exec(u"SELECT indexdef FROM pg_indexes WHERE indexname LIKE '%\\_pairs' ORDER BY indexname"_s);
            while (q.next())
                found << q.value(0).toString();
            return found;
        };
        const QStringList made = definitions();
        QCOMPARE(made.size(), std::count_if(server::SearchIndexes().begin(), server::SearchIndexes().end(),
                                            [](const server::SearchIndex& index) { return index.paired; }));
        for (const server::SearchIndex& index : server::SearchIndexes())
            if (index.paired)
                shop.db().exec(u"DROP INDEX "_s + index.name);
        QCOMPARE(definitions(), QStringList{});
        CloseDataConnections();
        SetDataConnections({{}, false, shop.dir.serverAddress()}, {shop.dir.file(u"zip"_s), false});
        QCOMPARE(definitions(), made);
    }

    void treeAndOpening()
    {
        Shop shop;
        QCOMPARE(shop.found(TradeSearchAllQuery()), (QStringList{u"JY-1"_s, u"JY-2"_s, u"JY-3"_s}));
        QCOMPARE(shop.found(TradeTreeQuery(u"已经结束"_s)), QStringList{u"JY-2"_s});
        QCOMPARE(shop.found(TradeTreeQuery(u"取消交易"_s)), QStringList{u"JY-3"_s});
        QCOMPARE(shop.found(TradeTreeQuery(TreeAll)), (QStringList{u"JY-2"_s, u"JY-3"_s, u"JY-1"_s}));
        QVERIFY_THROWS_EXCEPTION(AppError, TradeSearchQuery(u"按客户姓名查询"_s, u"  "_s));
    }

    void exportColumns_data()
    {
        QTest::addColumn<quint32>("mask1");
        QTest::addColumn<quint32>("mask2");
        QTest::addColumn<QStringList>("columns"); // header=field
        QTest::newRow("both 0: nothing") << 0u << 0u << QStringList{};
        QTest::newRow("running number, renamed fields, second mask")
            << (0x1u | 0x2u | 0x40u | 0x8000u | 0x4000000u) << 0x2u
            << QStringList{u"序号=序号"_s, u"交易编号=交易编号"_s, u"合计应收=最后成交价"_s, u"客户网名=客户编码"_s,
                           u"毛利=毛利"_s};
    }

    void exportColumns()
    {
        QFETCH(quint32, mask1);
        QFETCH(quint32, mask2);
        QFETCH(QStringList, columns);
        const auto& offered = listexport::ListExportSpecOf(listexport::ListWindow::TradeSearch).htmlColumns;
        QStringList got;
        for (const listexport::ExportColumn& c : TradeExportColumns(mask1, mask2, offered))
            got << c.header + u'=' + c.field;
        QCOMPARE(got, columns);
    }

    // The spreadsheet of the list can be summed: money as numbers shown with two decimals, dates as
    // dates, the running number as a number; numbers and names stay texts.
    void exportSheetHoldsNumbers()
    {
        Shop shop;
        shop.db().exec(u"UPDATE 交易 SET 货款合计 = 2600000, 最后成交价 = 2700000, 实际收费 = 2650000, 毛利 = 805000 "
                       "WHERE 交易编号 = 'JY-1'"_s);
        TForm_TradeSearch w;
        w.show();
        const QString path = shop.dir.file(u"trades.xlsx"_s);
        OnNextModal([](QWidget* d) { Child<QPushButton>(d, "BitBtn1")->click(); }); // the default fields
        shop.msg.answerText(path);
        Child<QPushButton>(&w, "SpeedButton3")->click();
        QVERIFY(AllModalsHandled());
        const Sheet sheet = ReadSheet(path);
        QCOMPARE(sheet.rows.value(0), (QStringList{u"序号"_s, u"交易编号"_s, u"交易状态"_s, u"成交时间"_s, u"货款合计"_s,
                                                 u"合计应收"_s, u"实际收费"_s, u"客户姓名"_s, u"毛利"_s}));
        QCOMPARE(sheet.rows.value(1), (QStringList{u"1"_s, u"JY-1"_s, StateContact, u"2005-03-03"_s, u"260.00"_s,
                                                 u"270.00"_s, u"265.00"_s, u"张三"_s, u"80.50"_s}));
        QCOMPARE(sheet.types.value(1), (QStringList{u"General"_s, u"text"_s, u"text"_s, u"yyyy-mm-dd"_s, u"0.00"_s,
                                                  u"0.00"_s, u"0.00"_s, u"text"_s, u"0.00"_s}));
        QVERIFY(!sheet.anyFormula);
    }

    // A correction takes the trade the operator clicked: when a reload lands in between and that trade
    // is gone (deleted at another station), the row holds another trade and the correction refuses once.
    void reloadBetweenClickAndCorrection()
    {
        Shop shop;
        TForm_TradeSearch w;
        w.resize(1100, 680);
        w.show();
        auto* grid = w.findChild<QTableView*>(u"DBGrid1"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(w.listModel()->index(1, 1)).center());
        QCOMPARE(w.currentTradeNo(), u"JY-2"_s);
        shop.db().exec(u"DELETE FROM 交易 WHERE 交易编号 = 'JY-2'"_s);
        w.N1Click(); // 刷新
        QCOMPARE(w.currentTradeNo(), u"JY-3"_s);

        w.markTrade(true);
        QCOMPARE(shop.msg.infoTexts().size(), 1);
        QVERIFY(shop.msg.infoTexts().first().contains(u"JY-3"_s));
        QCOMPARE(shop.db().scalar(u"SELECT flag FROM 交易 WHERE 交易编号 = 'JY-3'"_s).toInt(), 0);
        w.markTrade(true);
        QCOMPARE(shop.db().scalar(u"SELECT flag FROM 交易 WHERE 交易编号 = 'JY-3'"_s).toInt(), 1);
    }

    // A goods word in more lines than the index gathers by default: the window shows the list's first
    // page before any count, and counted on (by walking the list, or gathered from the index at once)
    // it ends at the number of trades LIKE finds, each trade once, with its rows in the list's order.
    // The lines hold the word once or twice, in any case, its characters apart or reversed (the index
    // names such lines, LIKE turns them down), and some trades have no goods line at all.
    void commonGoodsWordOnFile()
    {
        if (onServer())
            QSKIP("a data file's index");
        Shop shop;
        Db& db = shop.db();
        constexpr int Trades = substring::FewRows + 6000;
        {
            Transaction tx(db);
            for (int i = 0; i < Trades; ++i) {
                const QString no = u"W%1"_s.arg(i, 6, 10, QChar(u'0'));
                db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 网上成交时间) VALUES (?, ?, ?)"_s,
                        {no, StateCompleted, QDate(2004, 1, 1).addDays(i * 7919 % 700).toString(Qt::ISODate)});
                QStringList names;
                if (i % 11 == 0)
                    ; // no goods line
                else if (i % 13 == 0)
                    names << u"巾围 羊毛 WOL"_s << u"围 巾 Wo ol"_s;
                else if (i % 7 == 0)
                    names << u"羊毛围巾 WOOL"_s << u"羊毛围巾 wool 2"_s;
                else
                    names << (i % 2 ? u"羊毛围巾 Wool"_s : u"红色羊毛围巾 wOOl 帽"_s);
                for (const QString& name : std::as_const(names))
                    db.exec(u"INSERT INTO 货品列表 (交易编号, 名称) VALUES (?, ?)"_s, {no, name});
            }
            tx.commit();
        }
        TForm_TradeSearch w;
        w.show();
        auto* mode = w.findChild<QComboBox*>(u"ComboBox1"_s);
        mode->setCurrentIndex(mode->findText(u"按商品名称查询"_s));
        SqlListModel* model = w.listModel();
        // Two Chinese characters; letters in another case; four characters.
        for (const QString& text : {u"围巾"_s, u"wool"_s, u"羊毛围巾"_s}) {
            const TradeListQuery query = TradeSearchQuery(u"按商品名称查询"_s, text);
            QVERIFY2(!query.countFromWhere.isEmpty(), qPrintable(query.fromWhere));
            const QString plainFrom
                = u"FROM 交易 WHERE EXISTS (SELECT 1 FROM 货品列表 g WHERE g.交易编号 = 交易.交易编号 "
                  "AND g.名称 LIKE ? ESCAPE '\\')"_s;
            const QVariantList plainParams{LikeContains(text)};
            QStringList plain;
            for (QSqlQuery q
                 = db.exec(u"SELECT 交易编号 "_s + plainFrom + u" ORDER BY 网上成交时间, 流水号"_s, plainParams);
                 q.next();)
                plain << q.value(0).toString();
            QVERIFY2(plain.size() > SqlListModel::FirstCount, qPrintable(QString::number(plain.size())));
            QVERIFY(plain.size() < Trades - Trades / 13);
            QCOMPARE(db.scalar(u"SELECT count(*) "_s + query.countFromWhere, query.countParams).toInt(), plain.size());

            w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(text);
            for (const bool atOnce : {false, true}) {
                // Counted on a connection of its own; or asked for a far row: gathered from the index.
                const int wait = std::exchange(SqlListModel::countWaitMs, 0);
                const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
                db.exec(u"UPDATE 交易 SET flag = 1 - flag WHERE 交易编号 = 'JY-1'"_s); // no count kept from before
                w.BitBtn1Click();
                QVERIFY(!model->totalFinal());
                QCOMPARE(model->totalCount(), SqlListModel::PageSize);
                QCOMPARE(w.findChild<QLabel*>(u"StatusPanel0"_s)->text(), u"总记录：≥200条"_s);
                if (atOnce)
                    model->finishCount();
                QTRY_VERIFY_WITH_TIMEOUT(model->totalFinal(), 60000);
                QCOMPARE(model->totalCount(), plain.size());
                for (const int row : {0, SqlListModel::PageSize, SqlListModel::FirstCount - 1, int(plain.size()) - 1})
                    QCOMPARE(model->value(row, u"交易编号"_s).toString(), plain.at(row));
            }
        }
        QCOMPARE(shop.msg.texts(), QStringList{});
    }


    // A screen reader keeps a persistent index of each cell of the list it has looked at. After a
    // session like the first one on an upgraded file (a common name still being counted, Ctrl+End
    // while counting, a title sort, a refresh), with a few hundred rows looked at, the model's
    // persistent indexes hash apart: those of neighbouring rows shared hash values, and the window
    // then took tens of seconds to close.
    void persistentIndexesHashApart()
    {
        if (onServer())
            QSKIP("the first session on an upgraded data file");
        Shop shop;
        Db& db = shop.db();
        constexpr int Trades = 3 * SqlListModel::FirstCount;
        {
            Transaction tx(db);
            for (int i = 0; i < Trades; ++i)
                db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 客户姓名, 网上成交时间) VALUES (?, ?, ?, ?)"_s,
                        {u"W%1"_s.arg(i, 6, 10, QChar(u'0')), StateCompleted, i % 2 ? u"王芳"_s : u"李四"_s,
                         QDate(2004, 1, 1).addDays(i % 700).toString(Qt::ISODate)});
            tx.commit();
        }
        const int wait = std::exchange(SqlListModel::countWaitMs, 0);
        const auto restore = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });
        TForm_TradeSearch w;
        w.resize(1100, 680);
        w.show();
        SqlListModel* model = w.listModel();
        auto* grid = w.findChild<QTableView*>(u"DBGrid1"_s);
        QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(grid)->tableInterface();
        QVERIFY(cells);
        const auto lookAt = [&](int first, int count) {
            for (int row = first; row < first + count; ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    QVERIFY(cells->cellAt(row, column));
        };
        auto* mode = w.findChild<QComboBox*>(u"ComboBox1"_s);
        mode->setCurrentIndex(mode->findText(u"按客户姓名查询"_s));
        w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(u"王芳"_s);
        w.BitBtn1Click();
        QVERIFY(!model->totalFinal());
        lookAt(0, 150);
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        lookAt(model->rowCount() - 100, 100);
        QTRY_VERIFY_WITH_TIMEOUT(model->totalFinal(), 60000);
        QCOMPARE(model->rowCount(), Trades / 2);
        lookAt(model->rowCount() / 2, 100);
        grid->horizontalHeader()->sectionClicked(3);
        w.N1Click();
        // Rows not looked at before: the reader's cells of the others went stale with the reload.
        lookAt(150, 150);

        const QModelIndexList kept = PersistentIndexes::of(model);
        QVERIFY2(kept.size() >= 150 * model->columnCount(), qPrintable(QString::number(kept.size())));
        QSet<size_t> hashes;
        for (const QModelIndex& index : kept)
            hashes.insert(qHash(index));
        QCOMPARE(hashes.size(), kept.size());
    }

    // One click on a title sorts the list by it, from wherever the operator stands: rows in the title's
    // order (the row number deciding between equal names), and the current trade at its place in it.
    void oneTitleClickSorts()
    {
        Shop shop;
        Db& db = shop.db();
        constexpr int Trades = 2 * SqlListModel::FirstCount;
        const QStringList names{u"王芳"_s, u"李四"_s, u"张三"_s, u"赵六"_s, u"Anna"_s, u"bob"_s, u"陈七"_s};
        {
            Transaction tx(db);
            for (int i = 0; i < Trades; ++i)
                db.exec(u"INSERT INTO 交易 (交易编号, 交易状态, 客户姓名, 登记时间) VALUES (?, ?, ?, ?)"_s,
                        {u"S%1"_s.arg(i, 5, 10, QChar(u'0')), StateCompleted, names[(i * 7 + i / 5) % names.size()],
                         QDateTime(QDate(2004, 1, 1), QTime(8, 0)).addSecs(60 * i).toString(u"yyyy-MM-dd HH:mm:ss"_s)});
            tx.commit();
        }
        const int from = std::exchange(SqlListModel::shorterSideFrom, 1000);
        const int sample = std::exchange(SqlListModel::shorterSideSample, 1);
        const auto restore = qScopeGuard([&] {
            SqlListModel::shorterSideFrom = from;
            SqlListModel::shorterSideSample = sample;
        });
        TForm_TradeSearch w;
        w.resize(1100, 680);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SqlListModel* model = w.listModel();
        auto* grid = w.findChild<QTableView*>(u"DBGrid1"_s);
        auto* rowPanel = w.findChild<QLabel*>(u"StatusPanel1"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 1)).center());
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        // The rows before the list's end are counted on while the operator looks at it.
        const int total = Trades + 3;
        QTRY_COMPARE_WITH_TIMEOUT(rowPanel->text(), CurrentRowText(total), 60000);
        QCOMPARE(model->rowCount(), total);
        const QString newest = w.currentTradeNo();
        QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(grid)->tableInterface();
        for (int row : {0, 1, 2, total - 2, total - 1})
            for (int column = 0; column < model->columnCount(); ++column)
                QVERIFY(cells->cellAt(row, column));

        QHeaderView* titles = grid->horizontalHeader();
        const int nameColumn = 3; // 客户姓名
        const auto clickTitle = [&] {
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                              QPoint(titles->sectionViewportPosition(nameColumn) + titles->sectionSize(nameColumn) / 2,
                                     titles->height() / 2));
        };
        const auto inOrder = [&](const QString& dir) {
            QStringList numbers;
            for (QSqlQuery q = db.exec(u"SELECT 交易编号 FROM 交易 ORDER BY "_s + MainDialect().nameOrder(u"客户姓名"_s)
                                       + u' ' + dir + u", 流水号 "_s + dir);
                 q.next();)
                numbers << q.value(0).toString();
            return numbers;
        };
        for (const QString& dir : {u"ASC"_s, u"DESC"_s}) {
            clickTitle();
            const QStringList expected = inOrder(dir);
            QCOMPARE(model->rowCount(), total);
            for (int row : {0, 1, 2, total / 2, total - 1})
                QCOMPARE(model->value(row, u"交易编号"_s).toString(), expected[row]);
            QCOMPARE(w.currentTradeNo(), newest);
            QCOMPARE(w.currentRow(), int(expected.indexOf(newest)));
            QCOMPARE(rowPanel->text(), CurrentRowText(int(expected.indexOf(newest)) + 1));
            QCOMPARE(titles->sortIndicatorSection(), nameColumn);
            QCOMPARE(titles->sortIndicatorOrder(), dir == u"ASC"_s ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
    }

    // A title click on a list, a found set among them, sorts it in SQL's order, first click ascending
    // and second descending, and keeps the current trade: it is current again at its place in the new
    // order once that is known, while the operator already sees the first rows. Finding that place
    // counts the rows before it; on the window's connection that walked the found trades in the new
    // order (a common word tests each trade's lines on the way), so on a data file the click's own
    // statements walk about a page of rows, however many were found. A click while the found set is
    // still counted sorts what is there and places the trade once the count reaches it.
    void titleClicksKeepTheTrade_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whileCounting");
        QTest::addColumn<bool>("sortedElsewhere"); // every order's keys read on a connection of their own
        QTest::newRow("a common goods word") << u"按商品名称查询"_s << u"围巾"_s << false << false;
        QTest::newRow("a common goods word, still counted") << u"按商品名称查询"_s << u"围巾"_s << true << false;
        QTest::newRow("a common goods word, sorted elsewhere") << u"按商品名称查询"_s << u"围巾"_s << false << true;
        QTest::newRow("a customer name") << u"按客户姓名查询"_s << u"李四"_s << false << false;
        QTest::newRow("every trade") << QString() << QString() << false << false;
        QTest::newRow("every trade, sorted elsewhere") << QString() << QString() << false << true;
    }
    void titleClicksKeepTheTrade()
    {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(bool, whileCounting);
        QFETCH(bool, sortedElsewhere);
        // Every row sampled on a server; a word of more than three lines is common there. A data
        // file's index judges a word common when it names more than FewRows lines.
        JudgeCommonWords(1, 3);
        const auto restoreJudge = qScopeGuard([] { JudgeCommonWords(100, substring::FewRows); });
        ClickShop shop(onServer() ? 3000 : substring::FewRows + 4000);
        Db& db = shop.db();
        const int wait = std::exchange(SqlListModel::countWaitMs, whileCounting ? 0 : SqlListModel::countWaitMs);
        const auto restoreWait = qScopeGuard([wait] { SqlListModel::countWaitMs = wait; });

        TForm_TradeSearch w;
        w.resize(1100, 680);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SqlListModel* model = w.listModel();
        auto* grid = w.findChild<QTableView*>(u"DBGrid1"_s);
        auto* rowPanel = w.findChild<QLabel*>(u"StatusPanel1"_s);
        QString condition; // the rows found, as SQL states them independently
        QVariantList params;
        if (!mode.isEmpty()) {
            auto* modes = w.findChild<QComboBox*>(u"ComboBox1"_s);
            modes->setCurrentIndex(modes->findText(mode));
            w.findChild<QLineEdit*>(u"Edit_Find"_s)->setText(text);
            w.BitBtn1Click();
            condition = mode == u"按客户姓名查询"_s
                ? u"客户姓名 LIKE ? ESCAPE '\\'"_s
                : u"EXISTS (SELECT 1 FROM 货品列表 g WHERE g.交易编号 = 交易.交易编号 AND g.名称 LIKE ? ESCAPE '\\')"_s;
            params = {LikeContains(text)};
        }
        if (mode == u"按商品名称查询"_s) // a found set whose own statement walks the list
            QVERIFY(!TradeSearchQuery(mode, text).countFromWhere.isEmpty());
        if (whileCounting)
            QVERIFY(!model->totalFinal());
        else
            QTRY_VERIFY_WITH_TIMEOUT(model->totalFinal(), 60000);
        QCOMPARE(w.currentTradeNo(), shop.m);
        // What the window's connection walks for a refresh of the list: its first page.
        const qint64 refreshSteps = onServer() ? 0 : stepsRun(db, [&] { w.N1Click(); });
        QCOMPARE(w.currentTradeNo(), shop.m);
        // A first page in a new order is quick when it costs what a refresh's does; on a server, in
        // the rows sorted elsewhere, none is.
        const qint64 quickSteps = 2 * refreshSteps + 100 * SqlListModel::PageSize;
        const qint64 steps0 = std::exchange(SqlListModel::quickPageSteps, sortedElsewhere ? 0 : quickSteps);
        const int ms0 = std::exchange(SqlListModel::quickPageMs, sortedElsewhere ? 1 : SqlListModel::quickPageMs);
        const auto restoreQuick = qScopeGuard([=] {
            SqlListModel::quickPageSteps = steps0;
            SqlListModel::quickPageMs = ms0;
        });
        const int found = db.scalar(u"SELECT count(*) FROM 交易"_s + (condition.isEmpty() ? QString() : u" WHERE "_s + condition), params).toInt();
        QVERIFY(found > 2 * SqlListModel::PageSize);

        QHeaderView* titles = grid->horizontalHeader();
        struct Title {
            int column;
            QString field;
            bool pinyin;
        };
        const QList<Title> columns{{3, u"客户姓名"_s, true}, {8, u"货款合计"_s, false},
                                   {5, u"收到货款时间"_s, false}, {0, u"交易编号"_s, false}};
        for (const Title& title : columns) {
            for (const bool ascending : {true, false}) {
                const QString what = u"%1, %2"_s.arg(title.field, ascending ? u"ascending"_s : u"descending"_s);
                const auto click = [&] {
                    titles->sectionClicked(title.column);
                };
                if (onServer()) {
                    click();
                } else {
                    const qint64 steps = stepsRun(db, click);
                    // The rows before the trade, walked on this connection, were thousands of trades
                    // with their lines. The click reads the first page in the new order, as a refresh
                    // reads it in the list's own, and makes a count here only when an index answers it
                    // at once (a common word's count is never made here). A column without an index of
                    // its own read every trade for the first page here: its keys are read in order on
                    // a connection of their own, after a try as long as a quick first page's.
                    const qint64 budget = quickSteps + 100 * SqlListModel::PageSize
                        + (mode == u"按商品名称查询"_s ? 0 : SqlListModel::QuickLocateSteps);
                    QVERIFY2(steps < budget, qPrintable(u"%1: %2 steps (a refresh: %3) for %4 trades found"_s
                                                            .arg(what).arg(steps).arg(refreshSteps).arg(found)));
                }
                QTRY_COMPARE_WITH_TIMEOUT(w.currentTradeNo(), shop.m, 60000);
                QTRY_VERIFY_WITH_TIMEOUT(model->totalFinal(), 60000);
                const QStringList expected = shop.ordered(condition, params, title.field, title.pinyin, ascending);
                QCOMPARE(model->rowCount(), int(expected.size()));
                for (const int row : {0, 1, SqlListModel::PageSize - 1, SqlListModel::PageSize, int(expected.size()) / 2,
                                      int(expected.size()) - 1})
                    QVERIFY2(model->value(row, u"交易编号"_s).toString() == expected.at(row),
                             qPrintable(u"%1: row %2 is %3, not %4"_s.arg(what).arg(row).arg(
                                 model->value(row, u"交易编号"_s).toString(), expected.at(row))));
                const int at = int(expected.indexOf(shop.m));
                // Not on the first page, where the page read answers without a count.
                if (found > 4 * SqlListModel::PageSize)
                    QVERIFY2(at > SqlListModel::PageSize && at < expected.size() - SqlListModel::PageSize,
                             qPrintable(u"%1: M at %2 of %3"_s.arg(what).arg(at).arg(expected.size())));
                QCOMPARE(w.currentRow(), at);
                QCOMPARE(rowPanel->text(), CurrentRowText(at + 1));
                QCOMPARE(titles->sortIndicatorSection(), title.column);
                QCOMPARE(titles->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
            }
        }
        QCOMPARE(shop.msg.texts(), QStringList{});
    }

    // An operator who scrolled the list sideways to a title and clicks it finds the list where it was:
    // a second click on the same spot reverses the order, it does not hit the title beside it.
    void titleClickKeepsTheSidewaysPlace()
    {
        ClickShop shop(3 * SqlListModel::PageSize);
        TForm_TradeSearch w;
        w.resize(700, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = w.findChild<QTableView*>(u"DBGrid1"_s);
        QHeaderView* titles = grid->horizontalHeader();
        QScrollBar* sideways = grid->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        const int column = 8; // 货款合计
        sideways->setValue(std::min(sideways->maximum(), titles->sectionPosition(column) - 100));
        const int x = sideways->value();
        QVERIFY(x > 0);
        const QPoint spot(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            QCOMPARE(titles->logicalIndexAt(spot), column);
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, spot);
            QTRY_COMPARE_WITH_TIMEOUT(w.currentTradeNo(), shop.m, 60000);
            QCOMPARE(titles->sortIndicatorSection(), column);
            QCOMPARE(titles->sortIndicatorOrder(), order);
            QCOMPARE(sideways->value(), x);
        }
    }

    void window()
    {
        Shop shop;
        TForm_TradeSearch w;
        w.resize(1100, 680);
        w.show();
        QCOMPARE(shop.msg.texts(), QStringList{});
        QCOMPARE(listed(w), (QStringList{u"JY-1"_s, u"JY-2"_s, u"JY-3"_s}));
        QCOMPARE(w.currentTradeNo(), u"JY-1"_s);
        auto* mode = w.findChild<QComboBox*>(u"ComboBox1"_s);
        auto* edit = w.findChild<QLineEdit*>(u"Edit_Find"_s);
        QCOMPARE(mode->currentIndex(), -1);
        QCOMPARE(mode->currentText(), u"模糊查询 "_s);
        QCOMPARE(w.findChild<QLabel*>(u"StatusPanel0"_s)->text(), u"总记录：3条"_s);

        edit->setText(u"  "_s);
        w.BitBtn1Click();
        QCOMPARE(shop.msg.texts(), QStringList{u"请输入查询内容后再查询！"_s});
        QCOMPARE(edit->text(), QString());
        edit->setText(u"张三"_s);
        w.BitBtn1Click();
        QCOMPARE(listed(w), (QStringList{u"JY-3"_s, u"JY-1"_s}));
        edit->setText(u"nobody"_s);
        w.BitBtn1Click();
        QCOMPARE(shop.msg.texts().last(), u"无此记录，请重新输入！"_s);
        QCOMPARE(edit->text(), u"nobody"_s);

        // The tree lists a state; "列表" prints the list as shown.
        auto* tree = w.findChild<QTreeWidget*>(u"TreeView1"_s);
        tree->setCurrentItem(tree->topLevelItem(0)->child(3)); // 已经结束
        w.TreeView1Click();
        QCOMPARE(listed(w), QStringList{u"JY-2"_s});
        QCOMPARE(w.shownQuery().params, QVariantList{StateCompleted});

        // Corrections on the completed JY-2: its own check mark, cancelling refused, moved back by force.
        w.PopupMenu1Popup();
        QVERIFY(w.popupMenu()->findChild<QAction*>(u"N11"_s)->isChecked());
        QVERIFY(!w.popupMenu()->findChild<QAction*>(u"N8"_s)->isChecked());
        shop.msg.clear();
        w.N11Click(); // its own state: nothing
        w.N13Click();
        QCOMPARE(shop.msg.texts(), QStringList{u"该交易已经完成，不能被取消！"_s});
        shop.msg.clear();
        shop.msg.answer(false);
        w.changeTradeState(StatePaymentShipping);
        QCOMPARE(shop.msg.texts(), (QStringList{u"您确认要转到收款发货阶段吗？"_s, u"操作被取消"_s}));
        shop.msg.clear();
        shop.msg.answer(true);
        w.changeTradeState(StatePaymentShipping);
        QCOMPARE(shop.msg.texts(), (QStringList{u"您确认要转到收款发货阶段吗？"_s, u"交易被转到收款发货！"_s}));
        // The row shows its new state where it stood, though it has left "已经结束".
        QCOMPARE(listed(w), QStringList{u"JY-2"_s});
        QCOMPARE(w.currentValue(u"交易状态"_s).toString(), StatePaymentShipping);
        QCOMPARE(shop.db().scalar(u"SELECT 交易状态 FROM 交易 WHERE 交易编号 = 'JY-2'"_s).toString(), StatePaymentShipping);

        // Marks show at once; an operator without 改变交易状态 is refused before any question.
        w.markTrade(true);
        QCOMPARE(w.currentValue(u"flag"_s).toInt(), 1);
        SetCurrentSession(Session{u"王二"_s, rights::TradeSearch});
        shop.msg.clear();
        w.changeTradeState(StateWaiting);
        QCOMPARE(shop.msg.texts(), QStringList{u"您没有此项操作权限！"_s});

        if (const QString shot = qEnvironmentVariable("QUORVEL_SCREENSHOT"); !shot.isEmpty()) {
            SetCurrentSession(shop.session);
            tree->setCurrentItem(tree->topLevelItem(0));
            w.TreeView1Click();
            edit->setText(u"围巾"_s);
            mode->setCurrentIndex(mode->findText(u"按商品名称查询"_s));
            w.BitBtn1Click();
            w.grab().save(shot);
        }
    }
};

QUORVEL_TEST(tradesearch, TestTradeSearch)
#include "tst_tradesearch.moc"
