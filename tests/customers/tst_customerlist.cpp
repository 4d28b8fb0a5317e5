// The customer directory's rows: the trees' bases, the search modes and the blacklist view, as the
// one query value every list-wide command takes.

#include "IndexCheck.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "common/Globals.h"

#include "customers/CustomerList.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/SubstringIndex.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using customers::CustomerBase;
using customers::CustomerBaseChoice;

// QTest's addColumn() refuses at compile time a type that is not declared as a metatype, and the
// macro has to stand outside the namespaces, ahead of the first use in search_data().
Q_DECLARE_METATYPE(customers::CustomerBaseChoice)

namespace {

void addCustomer(Db& db, const QVariantHash& values) { ShopFixture::InsertRow(db, u"客户"_s, values); }

// The rows stay in the order the query yields them and repeats are kept, so a comparison with an
// expected list also catches a changed order or a customer found twice.
QStringList names(Db& db, const customers::CustomerListQuery& q)
{
    QStringList result;
    QSqlQuery rows = db.exec(q.select(u"客户.网名"_s), q.params);
    while (rows.next())
        result << rows.value(0).toString();
    return result;
}

} // namespace

class TestCustomerList : public QObject {
    Q_OBJECT

    void fill(Db& db)
    {
        // The four customers differ just enough to tell the searches apart. ann alone is given a
        // 助记码 and a 风格, and shares 北京 and 金卡 with cat but not the class.
        addCustomer(db, {{u"网名"_s, u"ann"_s}, {u"姓名"_s, u"张三"_s}, {u"助记码"_s, u"ZS"_s}, {u"城市"_s, u"北京"_s},
                         {u"类别"_s, u"批发"_s}, {u"会员等级"_s, u"金卡"_s}, {u"风格"_s, u"过于计较"_s}});
        addCustomer(db, {{u"网名"_s, u"bob"_s}, {u"姓名"_s, u"李四"_s}, {u"城市"_s, u"上海"_s}, {u"类别"_s, u"零售"_s},
                         {u"邮编"_s, u"200001"_s}, {u"黑名单"_s, 1}});
        // The QQ holds both LIKE wildcards side by side, for the rows that search for them
        // literally.
        addCustomer(db, {{u"网名"_s, u"cat"_s}, {u"姓名"_s, u"王五"_s}, {u"城市"_s, u"北京"_s}, {u"类别"_s, u"零售"_s},
                         {u"会员等级"_s, u"金卡"_s}, {u"QQ"_s, u"100%_ok"_s}, {u"黑名单"_s, 1}});
        // 北京 stands in the address and no city is set, which separates the fuzzy search from the
        // one by city. The name carries a quote.
        addCustomer(db, {{u"网名"_s, u"d'Arcy"_s}, {u"地址"_s, u"北京路1号"_s}, {u"类别"_s, u"批发"_s}});
    }

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<CustomerBaseChoice>("base");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const CustomerBaseChoice all;
        const CustomerBaseChoice retail{CustomerBase::Class, u"零售"_s};
        const CustomerBaseChoice gold{CustomerBase::Level, u"金卡"_s};
        QTest::newRow("fuzzy, all: pinyin initials") << all << u"模糊查询"_s << u"zs"_s << QStringList{u"ann"_s};
        QTest::newRow("fuzzy, all: city or address") << all << u"模糊查询"_s << u"北京"_s
                                                      << QStringList{u"ann"_s, u"cat"_s, u"d'Arcy"_s};
        // Base and text must both hold: ann and d'Arcy match 北京 but are 批发, bob is 零售 but in 上海,
        // which leaves cat.
        QTest::newRow("fuzzy, class") << retail << u"模糊查询"_s << u"北京"_s << QStringList{u"cat"_s};
        QTest::newRow("fuzzy, level") << gold << u"模糊查询"_s << u"北京"_s << QStringList{u"ann"_s, u"cat"_s};
        QTest::newRow("fuzzy finds 邮编") << all << u"模糊查询"_s << u"2000"_s << QStringList{u"bob"_s};
        // The trailing blank makes the caption differ from the known one. The search still finds
        // 李四, so such a caption neither fails nor shows the whole list.
        QTest::newRow("an unknown caption searches fuzzily") << all << u"模糊查询 "_s << u"李"_s << QStringList{u"bob"_s};
        QTest::newRow("city, all") << all << u"按城市查询"_s << u"北京"_s << QStringList{u"ann"_s, u"cat"_s};
        QTest::newRow("city, class") << retail << u"按城市查询"_s << u"北京"_s << QStringList{u"cat"_s};
        QTest::newRow("name, level") << gold << u"按姓名查询"_s << u"王"_s << QStringList{u"cat"_s};
        QTest::newRow("manner") << all << u"按客户风格查询"_s << u"计较"_s << QStringList{u"ann"_s};
        // The typed x matches neither bob nor cat, yet both appear: this mode ignores the text.
        // Some text is needed all the same, since an empty one is refused in this mode too.
        QTest::newRow("show all keeps the base") << retail << u"显示全部"_s << u"x"_s
                                                 << QStringList{u"bob"_s, u"cat"_s};
        QTest::newRow("quote literal") << all << u"按网名查询"_s << u"d'"_s << QStringList{u"d'Arcy"_s};
        QTest::newRow("percent literal") << all << u"按QQ/MSN"_s << u"%"_s << QStringList{u"cat"_s};
        QTest::newRow("underscore literal") << all << u"按QQ/MSN"_s << u"%_"_s << QStringList{u"cat"_s};
        // Taken as a wildcard, the underscore would match all four names; none contains a real
        // one, so the list is empty.
        QTest::newRow("underscore matches no other character") << all << u"按网名查询"_s << u"_"_s << QStringList{};
        // bob is 零售, so he appears only if the base 批发 is dropped. The text still narrows the
        // view: cat is blacklisted too, but in 北京.
        QTest::newRow("blacklist ignores the class") << CustomerBaseChoice{CustomerBase::Class, u"批发"_s}
                                                     << u"显示黑名单"_s << u"上海"_s << QStringList{u"bob"_s};
        // cat's name 王五 would begin with w in pinyin, but her 助记码 was not filled in, so neither
        // blacklisted customer matches.
        QTest::newRow("blacklist narrowed fuzzily") << all << u"显示黑名单"_s << u"w"_s << QStringList{};
        QTest::newRow("blanks around the text") << all << u"按网名查询"_s << u"  bo  "_s << QStringList{u"bob"_s};
    }

    void search()
    {
        QFETCH(CustomerBaseChoice, base);
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        ShopFixture shop;
        fill(shop.db());
        QCOMPARE(names(shop.db(), customers::SearchCustomers(base, mode, typed)), found);
    }

    // On a server the fuzzy search is served by the indexes of all its columns together (a text of two
    // characters by their doubled form), and finds what it finds without them; a text too short for
    // any index reads the rows.
    void fuzzySearchOnServer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("three characters") << u"北京路"_s << true << QStringList{u"d'Arcy"_s};
        QTest::newRow("two characters") << u"北京"_s << true << QStringList{u"ann"_s, u"cat"_s, u"d'Arcy"_s};
        QTest::newRow("two letters, other case") << u"Zs"_s << true << QStringList{u"ann"_s};
        QTest::newRow("one character") << u"李"_s << false << QStringList{u"bob"_s};
    }

    void fuzzySearchOnServer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, indexed);
        QFETCH(QStringList, found);
        ShopFixture shop;
        if (!shop.db().onServer())
            QSKIP("the indexes are a server's");
        fill(shop.db());
        const customers::CustomerListQuery query = customers::SearchCustomers({}, u"模糊查询"_s, typed);
        QCOMPARE(names(shop.db(), query), found);
        // EXPLAIN is run on plain text, so each value takes the place of the first question mark
        // left, in the order of the parameters, with its quotes doubled. This works as long as no
        // value itself contains a question mark; the typed texts here have none.
        QString sql = u"EXPLAIN SELECT 客户.网名 "_s + query.fromWhere;
        for (const QVariant& value : query.params)
            sql.replace(sql.indexOf(u'?'), 1, u'\'' + value.toString().replace(u'\'', u"''"_s) + u'\'');
        // With four rows the planner would read the table anyway. Switched off, a sequential scan
        // remains in the plan only where no index can serve the search, as for the single
        // character 李.
        shop.db().exec(u"SET enable_seqscan = off"_s);
        QStringList plan;
        for (QSqlQuery q = shop.db().exec(sql); q.next();)
            plan << q.value(0).toString();
        // Reset before the comparison, because a failing QCOMPARE leaves the function at once.
        shop.db().exec(u"RESET enable_seqscan"_s);
        QCOMPARE(plan.join(u'\n').contains(u"Seq Scan"_s), !indexed);
    }

    void emptyTextRefusedInEveryMode()
    {
        for (const QString& mode : customers::CustomerSearchModes())
            for (const QString& typed : {QString(), u"   "_s}) {
                try {
                    customers::SearchCustomers({}, mode, typed);
                    // Reached only when the search did not throw; the message names the mode that
                    // accepted the empty text.
                    QFAIL(qPrintable(mode));
                } catch (const AppError& e) {
                    QCOMPARE(e.message(), u"请输入查询内容后再查询！"_s);
                }
            }
    }

    void basesAndViews()
    {
        ShopFixture shop;
        fill(shop.db());
        Db& db = shop.db();
        QCOMPARE(customers::CustomerSearchModes().size(), 15);
        QCOMPARE(customers::CustomerSearchModes().first(), u"显示全部"_s);
        QCOMPARE(customers::CustomerSearchModes().last(), u"显示黑名单"_s);
        QCOMPARE(names(db, customers::AllCustomers()), (QStringList{u"ann"_s, u"bob"_s, u"cat"_s, u"d'Arcy"_s}));
        QCOMPARE(names(db, customers::CustomersOf({CustomerBase::Class, u"批发"_s})),
                 (QStringList{u"ann"_s, u"d'Arcy"_s}));
        QCOMPARE(names(db, customers::CustomersOf({CustomerBase::Level, u"金卡"_s})), (QStringList{u"ann"_s, u"cat"_s}));
        QCOMPARE(names(db, customers::BlacklistedCustomers()), (QStringList{u"bob"_s, u"cat"_s}));
    }

    // Pages of the customers' search index lost while the books are open (a failing disk): the search
    // that meets the damage has the index made afresh from the table and says so once, and every search
    // answers as the table holds, on both kinds of journal.
    void searchMeetsADamagedIndex_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("local, write-ahead log") << false;
        QTest::newRow("shared path, rollback journal") << true;
    }

    void searchMeetsADamagedIndex()
    {
        QFETCH(bool, shared);
        ShopFixture shop;
        if (shop.db().onServer())
            QSKIP("a data file's search index");
        // The connections are closed before the setting changes and set up again after it, and
        // MainDb() is fetched only then, so that the books are opened with the journal under test.
        CloseDataConnections();
        ConnStr.shared = shared;
        SetDataConnections(ConnStr, RefConnStr);
        Db& db = MainDb();
        // The multiplication scatters the leading numbers instead of letting them rise with i: 100
        // gives 791900 % 99991 = 91963, so "91963客100". The i at the end keeps the names distinct.
        const auto netName = [](int i) { return u"%1客%2"_s.arg(i * 7919 % 99991).arg(i); };
        {
            Transaction tx(db);
            for (int i = 0; i < 3000; ++i)
                db.exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {netName(i)});
            tx.commit();
        }
        QStringList told;
        substring::SetIndexesRemadeNotice([&told](const QString& text) { told << text; });
        // The notice holds a reference to told. Declared after it, the guard runs first on
        // leaving, also when a check fails midway, so the notice never outlives the list.
        const auto quiet = qScopeGuard([] { substring::SetIndexesRemadeNotice({}); });
        QCOMPARE(indextest::DropHalfTheLeaves(DbPath, u"客户_fts"_s), QString());

        QStringList wrong;
        for (int i = 0; i < 3000; i += 100) {
            try {
                const QStringList found = names(db, customers::SearchCustomers({}, u"按网名查询"_s, netName(i)));
                if (found != QStringList{netName(i)})
                    wrong << netName(i) + u": "_s + found.join(u", "_s);
            } catch (const DbError& e) {
                // An error is noted like a wrong answer and the loop goes on, so the final message
                // shows each of the 30 searches that went wrong.
                wrong << netName(i) + u": "_s + e.message();
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        // One notice for all 30 searches: the first to meet the damage has the index remade, and
        // the later ones stay silent.
        QCOMPARE(told, QStringList{substring::IndexesRemadeText({u"客户_fts"_s})});
        QCOMPARE(told.first(), u"数据文件中客户的搜索索引已经损坏，搜索会找不到记录或者出错。系统已经按数据表把它重新建立，账目没有受到影响。"_s);
        QCOMPARE(indextest::IndexProblem(DbPath), QString());
    }

    // The list pages its rows: no cut at 5000, whatever the search.
    void manyCustomers()
    {
        ShopFixture shop;
        Db& db = shop.db();
        Transaction tx(db);
        // Padding to five digits makes text order equal number order, so the last of the 5001
        // names, c05000, belongs at row 5000.
        for (int i = 0; i < 5001; ++i)
            db.exec(u"INSERT INTO 客户 (网名, 城市) VALUES (?, '杭州')"_s, {u"c%1"_s.arg(i, 5, 10, QChar(u'0'))});
        tx.commit();
        const customers::CustomerListQuery q = customers::SearchCustomers({}, u"按城市查询"_s, u"杭"_s);
        SqlListModel model(db);
        model.setColumns(customers::CustomerListColumns());
        model.setQuery(q.fromWhere, q.params, QString::fromUtf16(customers::CustomerListKey),
                       customers::CustomerListOrder());
        // A list this long is counted on after it shows.
        QTRY_VERIFY(model.totalFinal());
        QCOMPARE(RecordCountText(model), u"总记录：5001条"_s);
        // Row 5000 is the 5001st, the first one a cut at 5000 would lose.
        QCOMPARE(model.value(5000, u"网名"_s).toString(), u"c05000"_s);
    }
};

QUORVEL_TEST(customerlist, TestCustomerList)
#include "tst_customerlist.moc"
