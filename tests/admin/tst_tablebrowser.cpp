// The back-end table browser: free queries that can only read, searches that bind their value, edits
// typed through the schema and written as one batch when the table changes, and the accounts table
// shown without its passwords.

#include "HeapPeak.h"
#include "WorkTime.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "ShopFixture.h"
#include "TestRegistry.h"

#include "admin/TForm_database.h"
#include "admin/TableBrowser.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "data/Money.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SqlFailed = u"您输入的SQL语句可能有误，操作失败！"_s;

int entryOf(const QString& caption)
{
    const auto& entries = admin::BrowserEntries();
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].caption == caption)
            return i;
    return -1;
}

void clickEntry(TForm_database& w, const QString& caption)
{
    auto* list = Child<QListWidget>(&w, "ListView1");
    QListWidgetItem* item = list->item(entryOf(caption));
    QVERIFY(item);
    list->setCurrentItem(item);
    Q_EMIT list->itemClicked(item);
}

int columnOf(const QAbstractItemModel* m, const QString& name)
{
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == name)
            return c;
    return -1;
}

QStringList columnTexts(const QAbstractItemModel* m, const QString& name)
{
    QStringList texts;
    const int c = columnOf(m, name);
    for (int r = 0; c >= 0 && r < m->rowCount(); ++r)
        texts << m->index(r, c).data().toString();
    return texts;
}

QStringList titles(const QAbstractItemModel* m)
{
    QStringList t;
    for (int c = 0; c < m->columnCount(); ++c)
        t << m->headerData(c, Qt::Horizontal).toString();
    return t;
}

void addCustomers(ShopFixture& shop, const QStringList& netNames)
{
    for (const QString& n : netNames)
        shop.insertRow(u"客户"_s, {{u"网名"_s, n}, {u"姓名"_s, u"客"_s + n}});
}

} // namespace

class TestTableBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetCurrentSession({u"admin"_s, AllRights}); }
    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
    }

    void freeQueryOnlyReads_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("delete") << u"DELETE FROM 交易"_s;
        QTest::newRow("delete, lower case") << u"  delete from 交易 where 1=1"_s;
        QTest::newRow("select, then delete") << u"SELECT 1; DELETE FROM 交易"_s;
        QTest::newRow("update") << u"UPDATE 交易 SET 交易状态='交易取消'"_s;
        QTest::newRow("with, then delete") << u"WITH t AS (SELECT 1) DELETE FROM 交易"_s;
        QTest::newRow("with, then insert") << u"WITH t AS (SELECT 1) INSERT INTO 客户 (网名) SELECT 'x' FROM t"_s;
        QTest::newRow("drop") << u"DROP TABLE 交易"_s;
        QTest::newRow("pragma") << u"PRAGMA query_only=0"_s;
        QTest::newRow("attach") << u"ATTACH DATABASE 'x.db' AS x"_s;
        QTest::newRow("vacuum") << u"VACUUM"_s;
        QTest::newRow("not SQL") << u"总之查一下"_s;
        // Answers an address in the program's memory.
        QTest::newRow("fts3_tokenizer") << u"SELECT hex(fts3_tokenizer('simple'))"_s;
    }

    // Anything but one SELECT is refused with the window's message and changes nothing; the grid stays.
    void freeQueryOnlyReads()
    {
        QFETCH(QString, sql);
        ShopFixture shop;
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-1"_s}, {u"交易状态"_s, u"联系客户"_s}});
        addCustomers(shop, {u"a"_s});
        const auto before = shop.snapshot();
        ScriptedMsg msg;
        TForm_database w;
        msg.answerText(sql);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(msg.infoTexts(), QStringList{SqlFailed});
        QCOMPARE(msg.shown().value(0).caption, u"Quorvel"_s);
        QVERIFY(!w.showingFreeQuery());
        QCOMPARE(w.currentTable(), u"交易"_s);
        QCOMPARE(columnTexts(Child<QTableView>(&w, "DBGrid1")->model(), u"交易编号"_s), QStringList{u"JY-1"_s});
        QCOMPARE(shop.diff(before), QStringList());
    }

    // A good query is shown read-only; the password column reads as nothing; an empty answer does nothing.
    void freeQueryShowsItsRows()
    {
        ShopFixture shop;
        if (shop.db().onServer())
            QSKIP("the data file's read-only connection; the server's reader role is tested in data/server");
        shop.insertRow(u"用户管理"_s, {{u"用户名"_s, u"boss"_s}, {u"密码"_s, u"$argon2id$v=19$secret"_s},
                                   {u"权限"_s, u"超级用户"_s}});
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-2"_s}});
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-1"_s}});
        ScriptedMsg msg;
        TForm_database w;
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        msg.answerText(QString());
        Child<QPushButton>(&w, "suiButton3")->click();
        QVERIFY(!w.showingFreeQuery());

        msg.answerText(u"select 交易编号 from 交易 order by 交易编号"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        QVERIFY(w.showingFreeQuery());
        QCOMPARE(columnTexts(grid->model(), u"交易编号"_s), (QStringList{u"JY-1"_s, u"JY-2"_s}));
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：2条"_s);
        QCOMPARE(w.currentTable(), u"交易"_s); // the search still queries the table it had
        grid->horizontalHeader()->sectionClicked(0);
        grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(columnTexts(grid->model(), u"交易编号"_s), (QStringList{u"JY-2"_s, u"JY-1"_s}));

        msg.answerText(u"SELECT 用户名, 密码 FROM 用户管理"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(columnTexts(grid->model(), u"用户名"_s), QStringList{u"boss"_s});
        QCOMPARE(columnTexts(grid->model(), u"密码"_s), QStringList{QString()});
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    // A query without end (an endless recursion) is stopped: the operator is told the result is too
    // big, the grid keeps what it showed, and the window goes on answering.
    void freeQueryWithoutEnd()
    {
        ShopFixture shop;
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-1"_s}});
        ScriptedMsg msg;
        TForm_database w;
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        msg.answerText(u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n, 'x' FROM r"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY2(msg.infoTexts()[0].startsWith(u"查询结果太大"_s), qPrintable(msg.infoTexts()[0]));
        QVERIFY(!w.showingFreeQuery());
        QCOMPARE(columnTexts(grid->model(), u"交易编号"_s), QStringList{u"JY-1"_s});

        msg.answerText(u"SELECT 交易编号 FROM 交易"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        QVERIFY(w.showingFreeQuery());
        QCOMPARE(columnTexts(grid->model(), u"交易编号"_s), QStringList{u"JY-1"_s});
        QCOMPARE(msg.infoTexts().size(), 1);
    }

    // Each limit stops the query with its reason and the query's connection answers the next one; a
    // result just within the limits is shown whole.
    void freeQueryLimits_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("maxRows");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QString>("why");
        const QString endless = u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "_s;
        QTest::newRow("rows") << endless + u"SELECT n FROM r"_s << qint64(1000) << qint64(1) << 60000
                              << u"查询结果太大：超过1000行。"_s;
        QTest::newRow("time, before the first row") << endless + u"SELECT count(*) FROM r"_s << qint64(100000)
                                                    << qint64(1) << 200 << u"查询结果太大：0.2秒内没有完成。"_s;
        QTest::newRow("size") << endless + u"SELECT randomblob(1000000) FROM r"_s << qint64(100000) << qint64(10)
                              << 60000 << u"查询结果太大：超过10 MB。"_s;
    }
    void freeQueryLimits()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, maxRows);
        QFETCH(qint64, maxBytes);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, why);
        ShopFixture shop;
        if (shop.db().onServer())
            QSKIP("the data file's read-only connection; the server's reader role is tested in data/server");
        const QString file = shop.db().settings().path;
        const admin::FreeQueryLimits limits{maxRows, maxBytes << 20, timeLimitMs};
        try {
            delete admin::RunFreeQuery(file, sql, nullptr, limits);
            QFAIL("the query ran past its limit");
        } catch (const admin::FreeQueryRefused& e) {
            QCOMPARE(e.message(), why);
        }
        // A query within the rows and bytes answers. Its time limit leaves room for starting the copy
        // the query runs in, which on a busy machine alone can take longer than the short limit above.
        const QString within = u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 1000) SELECT n FROM r"_s;
        const admin::FreeQueryLimits roomy{maxRows, maxBytes << 20, std::max(timeLimitMs, 60000)};
        std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(file, within, nullptr, roomy));
        QCOMPARE(m->rowCount(), 1000);
        QCOMPARE(m->index(999, 0).data().toInt(), 1000);
    }

    // One value past the length a value may have is refused as SQLite makes it, before it is held:
    // quickly, holding little, writing nothing; the connection then answers the next query. The
    // program's own connection keeps SQLite's own limit.
    void freeQueryHugeValue_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("zeroblob of 300 000 000 bytes") << u"SELECT zeroblob(300000000)"_s;
        QTest::newRow("randomblob of 200 000 000 bytes") << u"SELECT randomblob(200000000)"_s;
        QTest::newRow("text of 20 000 000 characters put together")
            << u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 20) "
               "SELECT group_concat(hex(zeroblob(500000)), '') FROM r"_s;
        // printf and format give up such a text silently: an empty value, not the limit.
        QTest::newRow("printf of 1 000 000 000 characters") << u"SELECT printf('%.*c', 1e9, 'x')"_s;
        QTest::newRow("format of a 20 000 000 wide number") << u"SELECT format('%20000000d', 1)"_s;
        QTest::newRow("printf quoting 10 000 000 quotes") << u"SELECT printf('%q', replace(hex(zeroblob(5000000)), '0', ''''))"_s;
    }
    void freeQueryHugeValue()
    {
        QFETCH(QString, sql);
        ShopFixture shop;
        if (shop.db().onServer())
            QSKIP("the data file's read-only connection");
        const QString file = shop.db().settings().path;
        const auto before = shop.snapshot();
        QString refusal;
        testsupport::WorkTime clock;
        const long long peak = testsupport::HeapPeak::of([&] {
            try {
                delete admin::RunFreeQuery(file, sql, nullptr);
            } catch (const admin::FreeQueryRefused& e) {
                refusal = e.message();
            }
        });
        QCOMPARE(refusal, u"查询结果太大：超过16 MB。"_s);
        // Generous bounds: a value put together piece by piece grows up to the 16 MB limit, and growing
        // it holds the old and the new copy at once. The copy the query runs in touches that much fresh
        // memory: about a second of processor time alone, but 5.6 s was seen beside the whole suite on a
        // virtual machine, where every page fault costs several times more.
        QVERIFY_WITHIN(clock, 20000, sql);
        if (testsupport::HeapPeak::available())
            QVERIFY2(peak < 48 * 1024 * 1024, qPrintable(u"%1 bytes held"_s.arg(peak)));
        QCOMPARE(shop.diff(before), QStringList());

        std::unique_ptr<QAbstractItemModel> m(admin::RunFreeQuery(
            file, u"SELECT length(zeroblob(16000000)), printf('%5.2f|%-3d|%.3c|%q|%s', 3.14159, 7, 'z', 'it''s', NULL), format('%!.*c', 2, '中')"_s, nullptr));
        QCOMPARE(m->index(0, 0).data().toLongLong(), 16000000);
        QCOMPARE(m->index(0, 1).data().toString(), u" 3.14|7  |zzz|it''s|"_s);
        QCOMPARE(m->index(0, 2).data().toString(), u"中中"_s);
        QCOMPARE(shop.db().scalar(u"SELECT length(zeroblob(20000000))"_s).toLongLong(), 20000000);
    }

    // instr over long texts works inside one step of SQLite, where nothing interrupts it: the query is
    // still given up at its time limit, the program's events go on meanwhile, nothing is written.
    void freeQueryStepPastItsLimit()
    {
        ShopFixture shop;
        if (shop.db().onServer())
            QSKIP("the data file's copy; the server stops its own statement");
        const QString file = shop.db().settings().path;
        const auto before = shop.snapshot();
        bool eventsRan = false;
        QTimer::singleShot(300, [&] { eventsRan = true; });
        QString refusal;
        testsupport::WorkTime clock;
        try {
            delete admin::RunFreeQuery(file,
                u"SELECT instr(replace(hex(zeroblob(1600000)), '0', 'a') || 'c', replace(hex(zeroblob(800000)), '0', 'a') || 'b')"_s,
                nullptr, admin::FreeQueryLimits{100000, qint64(256) << 20, 2000});
        } catch (const admin::FreeQueryRefused& e) {
            refusal = e.message();
        }
        QCOMPARE(refusal, u"查询结果太大：2秒内没有完成。"_s);
        QVERIFY(eventsRan);
        QVERIFY_WITHIN(clock, 10'000, u"instr of 1 600 000 in 3 200 000 characters"_s);
        QCOMPARE(shop.diff(before), QStringList());
    }

    void searchBindsItsValue_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("equal, apostrophe") << u"等于"_s << u"O'Brien"_s << QStringList{u"O'Brien"_s};
        QTest::newRow("equal, other case, blanks trimmed")
            << u"等于"_s << u"  o'brien "_s << QStringList{u"O'Brien"_s};
        QTest::newRow("contains, apostrophe") << u"包含"_s << u"'"_s << QStringList{u"O'Brien"_s};
        QTest::newRow("contains, % literally") << u"包含"_s << u"0%"_s << QStringList{u"100%"_s};
        QTest::newRow("contains, _ literally") << u"包含"_s << u"_"_s << QStringList{u"a_b"_s};
        QTest::newRow("injection finds nothing") << u"等于"_s << u"x' OR '1'='1"_s << QStringList{};
    }

    void searchBindsItsValue()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QStringList, found);
        ShopFixture shop;
        addCustomers(shop, {u"O'Brien"_s, u"OBrien"_s, u"100%"_s, u"1000"_s, u"a_b"_s, u"axb"_s});
        ScriptedMsg msg;
        TForm_database w;
        clickEntry(w, u"客户"_s);
        QCOMPARE(w.currentTable(), u"客户"_s);
        Child<QComboBox>(&w, "suiComboBox1")->setCurrentText(u"网名"_s);
        Child<QComboBox>(&w, "suiComboBox2")->setCurrentText(mode);
        Child<QLineEdit>(&w, "suiEdit1")->setText(value);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg.infoTexts(), QStringList());
        QCOMPARE(columnTexts(Child<QTableView>(&w, "DBGrid1")->model(), u"网名"_s), found);
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：%1条"_s.arg(found.size()));
    }

    // "Excel" writes what the grid shows: the searched rows in the title sort with every column (an edit
    // not yet written is written first), and a free query's result as it is sorted.
    void excelWritesWhatTheGridShows()
    {
        ShopFixture shop;
        addCustomers(shop, {u"ann"_s, u"bob"_s, u"anna"_s, u"joanne"_s});
        QTemporaryDir dir;
        ScriptedMsg msg;
        TForm_database w;
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        clickEntry(w, u"客户"_s);
        Child<QComboBox>(&w, "suiComboBox1")->setCurrentText(u"网名"_s);
        Child<QComboBox>(&w, "suiComboBox2")->setCurrentText(u"包含"_s);
        Child<QLineEdit>(&w, "suiEdit1")->setText(u"ann"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        const int netName = columnOf(grid->model(), u"网名"_s);
        grid->horizontalHeader()->sectionClicked(netName);
        grid->horizontalHeader()->sectionClicked(netName);
        QCOMPARE(columnTexts(grid->model(), u"网名"_s), (QStringList{u"joanne"_s, u"anna"_s, u"ann"_s}));
        const int name = columnOf(grid->model(), u"姓名"_s);
        QVERIFY(grid->model()->setData(grid->model()->index(0, name), u"改过"_s));

        const QString tablePath = dir.filePath(u"customers.xlsx"_s);
        msg.answerText(tablePath);
        Child<QPushButton>(&w, "SpeedButton2")->click();
        QCOMPARE(msg.infoTexts().join(u'|'), QString());
        const Sheet sheet = ReadSheet(tablePath);
        QCOMPARE(sheet.rows.size(), 4);
        QCOMPARE(sheet.rows[0], titles(grid->model()));
        QCOMPARE(sheet.rows[1].at(netName), u"joanne"_s);
        QCOMPARE(sheet.rows[1].at(name), u"改过"_s);
        QCOMPARE(sheet.rows[3].at(netName), u"ann"_s);
        QCOMPARE(shop.db().scalar(u"SELECT 姓名 FROM 客户 WHERE 网名 = 'joanne'"_s).toString(), u"改过"_s);

        msg.answerText(u"SELECT 网名 FROM 客户 ORDER BY 网名"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        grid->horizontalHeader()->sectionClicked(0);
        grid->horizontalHeader()->sectionClicked(0);
        const QString queryPath = dir.filePath(u"query.xlsx"_s);
        msg.answerText(queryPath);
        Child<QPushButton>(&w, "SpeedButton2")->click();
        QCOMPARE(ReadSheet(queryPath).rows, (QList<QStringList>{{u"网名"_s}, {u"joanne"_s}, {u"bob"_s}, {u"anna"_s},
                                                                {u"ann"_s}}));
    }

    // The three checks of the search, and the field list taken from the schema, for an empty table too.
    void searchChecksAndFieldList()
    {
        ShopFixture shop;
        ScriptedMsg msg;
        TForm_database w;
        auto* fields = Child<QComboBox>(&w, "suiComboBox1");
        QCOMPARE(Child<QComboBox>(&w, "suiComboBox2")->currentText(), u"等于"_s);
        QCOMPARE(fields->itemText(0), u"交易编号"_s);
        QVERIFY(fields->currentText().isEmpty());
        Child<QLineEdit>(&w, "suiEdit1")->setText(u"x"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        fields->setCurrentIndex(0);
        Child<QLineEdit>(&w, "suiEdit1")->setText(u"   "_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(msg.infoTexts(), (QStringList{u"请选择要查询的字段!"_s, u"请选择要查询的值!"_s}));

        clickEntry(w, u"图例"_s); // no rows
        QStringList items;
        for (int i = 0; i < fields->count(); ++i)
            items << fields->itemText(i);
        QCOMPARE(items, (QStringList{u"编号"_s, u"路径"_s}));
        QCOMPARE(titles(Child<QTableView>(&w, "DBGrid1")->model()), (QStringList{u"编号"_s, u"路径"_s, u"flag"_s}));

        clickEntry(w, u"用户管理"_s);
        for (int i = 0; i < fields->count(); ++i)
            QVERIFY(fields->itemText(i) != u"密码"_s);
    }

    // A pending edit is written when another table is chosen, and before a search; a write that fails
    // shows the error and keeps the grid with the edit.
    void pendingEditsAreWrittenOnSwitch()
    {
        ShopFixture shop;
        addCustomers(shop, {u"a"_s, u"b"_s});
        shop.stock(u"A"_s, 1);
        ScriptedMsg msg;
        TForm_database w;
        clickEntry(w, u"客户"_s);
        admin::TableBrowserModel* m = w.tableModel();
        const int name = columnOf(m, u"姓名"_s);
        const int net = columnOf(m, u"网名"_s);
        QVERIFY(m->setData(m->index(0, name), u"新名字"_s));
        QCOMPARE(shop.db().scalar(u"SELECT 姓名 FROM 客户 WHERE 网名='a'"_s).toString(), u"客a"_s);
        auto before = shop.snapshot({u"客户"_s});
        clickEntry(w, u"库存"_s);
        QCOMPARE(w.currentTable(), u"库存"_s);
        QCOMPARE(shop.diff(before), QStringList{u"客户#1 姓名: 客a -> 新名字"_s});

        // Before a search.
        clickEntry(w, u"客户"_s);
        QVERIFY(m->setData(m->index(1, name), u"另一个"_s));
        Child<QComboBox>(&w, "suiComboBox1")->setCurrentText(u"网名"_s);
        Child<QLineEdit>(&w, "suiEdit1")->setText(u"b"_s);
        Child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(shop.db().scalar(u"SELECT 姓名 FROM 客户 WHERE 网名='b'"_s).toString(), u"另一个"_s);
        QCOMPARE(m->rowCount(), 1);

        // A duplicate net name cannot be written: the grid stays, with the edit still pending.
        clickEntry(w, u"客户"_s);
        QVERIFY(m->setData(m->index(1, net), u"a"_s));
        before = shop.snapshot({u"客户"_s});
        msg.clear();
        clickEntry(w, u"库存"_s);
        QCOMPARE(msg.infoTexts().size(), 1);
        QCOMPARE(w.currentTable(), u"客户"_s);
        QVERIFY(m->hasPending());
        QCOMPARE(m->index(1, net).data().toString(), u"a"_s);
        QCOMPARE(shop.diff(before), QStringList());
        QVERIFY(m->setData(m->index(1, net), u"c"_s));
        clickEntry(w, u"库存"_s);
        QCOMPARE(shop.diff(before), QStringList{u"客户#2 网名: b -> c"_s});

        // A value the column cannot hold is told once the grid's editor has handed it over.
        msg.clear();
        QVERIFY(!m->setData(m->index(0, columnOf(m, u"库存"_s)), u"viele"_s));
        QCOMPARE(msg.infoTexts(), QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(msg.infoTexts(), QStringList{u"“库存”列不能保存这个值：viele"_s});
    }

    void editsAreTyped_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("integer") << u"库存"_s << u"库存"_s << u" 12 "_s << u"12"_s;
        QTest::newRow("integer, letters") << u"库存"_s << u"库存"_s << u"12a"_s << QString();
        QTest::newRow("currency") << u"交易"_s << u"货款合计"_s << u"12.5"_s << u"125000"_s;
        QTest::newRow("currency, text") << u"交易"_s << u"货款合计"_s << u"十元"_s << QString();
        QTest::newRow("date") << u"交易"_s << u"网上成交时间"_s << u"2026-02-28"_s << u"2026-02-28"_s;
        QTest::newRow("date, no such day") << u"交易"_s << u"网上成交时间"_s << u"2026-02-30"_s << QString();
        QTest::newRow("date and time, short") << u"交易"_s << u"登记时间"_s << u"2026-2-1 8:00"_s << QString();
        QTest::newRow("boolean") << u"交易"_s << u"收到货款"_s << u"是"_s << u"1"_s;
        QTest::newRow("boolean, 2") << u"交易"_s << u"收到货款"_s << u"2"_s << QString();
        QTest::newRow("text at its limit") << u"客户"_s << u"邮编"_s << u"1234567890"_s << u"1234567890"_s;
        QTest::newRow("text over its limit") << u"客户"_s << u"邮编"_s << u"邮编一二三四五"_s << QString();
    }

    void editsAreTyped()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        ShopFixture shop;
        shop.stock(u"A"_s, 3);
        shop.insertRow(u"交易"_s, {{u"交易编号"_s, u"JY-1"_s}});
        addCustomers(shop, {u"a"_s});
        admin::TableBrowserModel m;
        QSignalSpy refused(&m, &admin::TableBrowserModel::refused);
        m.openTable(table);
        const auto before = shop.snapshot({table});
        QCOMPARE(m.setData(m.index(0, columnOf(&m, column)), text), !stored.isEmpty());
        m.writePending();
        if (stored.isEmpty()) {
            QCOMPARE(refused.size(), 1);
            QVERIFY(refused[0][0].toString().contains(column));
            QCOMPARE(shop.diff(before), QStringList());
        } else {
            QCOMPARE(refused.size(), 0);
            QCOMPARE(shop.db().scalar(u"SELECT %1 FROM %2"_s.arg(column, table)).toString(), stored);
        }
    }

    // The accounts are only looked at here, without the password and the hidden id.
    void accountsAreReadOnly()
    {
        ShopFixture shop;
        shop.insertRow(u"用户管理"_s, {{u"用户名"_s, u"boss"_s}, {u"密码"_s, u"$argon2id$hash"_s}});
        admin::TableBrowserModel m;
        m.openTable(u"用户管理"_s);
        QCOMPARE(titles(&m).mid(0, 4), (QStringList{u"用户名"_s, u"姓名"_s, u"权限"_s, u"标志"_s}));
        QVERIFY(!titles(&m).contains(u"密码"_s));
        QVERIFY(!titles(&m).contains(u"id"_s));
        QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!m.setData(m.index(0, 0), u"x"_s));
        QCOMPARE(m.appendRow(), -1);
    }

    // New rows, deletes (asked first, written at once), an empty table that cannot get its first row,
    // the reference file's tables and the title sort.
    void rowsAddedDeletedAndSorted()
    {
        ShopFixture shop;
        addCustomers(shop, {u"b"_s, u"a"_s});
        TemplatesDb().exec(u"DELETE FROM HTML模板"_s); // the fresh file's own templates
        TemplatesDb().exec(u"INSERT INTO HTML模板 (标题, 文件名) VALUES ('T', 't.htm')"_s);
        ScriptedMsg msg;
        TForm_database w;
        admin::TableBrowserModel* m = w.tableModel();
        auto* grid = Child<QTableView>(&w, "DBGrid1");

        Child<QPushButton>(&w, "BitBtn1")->click(); // 交易 has no rows
        QCOMPARE(m->rowCount(), 0);

        clickEntry(w, u"客户"_s);
        QCOMPARE(columnTexts(m, u"网名"_s), (QStringList{u"a"_s, u"b"_s}));
        Child<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：3条"_s);
        QVERIFY(m->setData(m->index(2, columnOf(m, u"网名"_s)), u"c"_s));
        Child<QPushButton>(&w, "BitBtn1")->click(); // a second new row nobody types into is not written
        const auto before = shop.snapshot({u"客户"_s});
        clickEntry(w, u"客户"_s);
        QCOMPARE(shop.diff(before).size(), 1);
        QVERIFY(shop.diff(before)[0].startsWith(u"客户#3 added: "_s));

        grid->horizontalHeader()->sectionClicked(columnOf(m, u"网名"_s));
        QCOMPARE(columnTexts(m, u"网名"_s), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        grid->horizontalHeader()->sectionClicked(columnOf(m, u"网名"_s));
        QCOMPARE(columnTexts(m, u"网名"_s), (QStringList{u"c"_s, u"b"_s, u"a"_s}));

        grid->setCurrentIndex(m->index(1, 0));
        msg.answer(false).answer(true);
        Child<QPushButton>(&w, "BitBtn3")->click();
        QCOMPARE(m->rowCount(), 3);
        Child<QPushButton>(&w, "BitBtn3")->click();
        QCOMPARE(msg.texts(), (QStringList{u"确定删除吗？"_s, u"确定删除吗？"_s}));
        QCOMPARE(columnTexts(m, u"网名"_s), (QStringList{u"c"_s, u"a"_s}));
        QVERIFY(!shop.db().exists(u"SELECT 1 FROM 客户 WHERE 网名='b'"_s));
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：2条"_s);

        clickEntry(w, u"HTML模板"_s);
        QCOMPARE(columnTexts(m, u"标题"_s), QStringList{u"T"_s});
        QVERIFY(m->setData(m->index(0, columnOf(m, u"标题"_s)), u"新"_s));
        clickEntry(w, u"快递单模板"_s);
        QCOMPARE(TemplatesDb().scalar(u"SELECT 标题 FROM HTML模板"_s).toString(), u"新"_s);
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    // Pages after the first follow on correctly when rows of the first were deleted meanwhile.
    void pagesFollowOnAfterDeletes()
    {
        ShopFixture shop;
        for (int i = 0; i < admin::TableBrowserModel::PageSize + 10; ++i)
            shop.stock(u"G%1"_s.arg(i, 4, 10, QChar(u'0')), i);
        admin::TableBrowserModel m;
        m.openTable(u"库存"_s, u"商品编号"_s);
        QCOMPARE(m.rowCount(), admin::TableBrowserModel::PageSize);
        QCOMPARE(m.totalCount(), admin::TableBrowserModel::PageSize + 10);
        m.deleteRow(0);
        m.deleteRow(0);
        m.writePending();
        while (m.canFetchMore())
            m.fetchMore();
        QStringList codes = columnTexts(&m, u"商品编号"_s);
        QCOMPARE(codes.size(), admin::TableBrowserModel::PageSize + 8);
        QCOMPARE(codes.first(), u"G0002"_s);
        QCOMPARE(codes.last(), u"G0209"_s);
        QCOMPARE(codes.removeDuplicates(), 0);
        QCOMPARE(m.totalCount(), admin::TableBrowserModel::PageSize + 8);

        // Without the super user's rights nothing is written, and the edit waits.
        SetCurrentSession({u"clerk"_s, 0x00FFFFFFu});
        QVERIFY(m.setData(m.index(0, columnOf(&m, u"库存"_s)), u"77"_s));
        QVERIFY_THROWS_EXCEPTION(RightDenied, m.writePending());
        QVERIFY(m.hasPending());
        QCOMPARE(shop.db().scalar(u"SELECT 库存 FROM 库存 WHERE 商品编号='G0002'"_s).toInt(), 2);
    }

    // "当前第：k条" names the highlighted row wherever it goes: a title click on a query's result moves
    // the row the operator clicked to another place.
    void rowPanelFollowsTheCurrentRow()
    {
        ShopFixture shop;
        addCustomers(shop, {u"b"_s, u"a"_s, u"c"_s});
        ScriptedMsg msg;
        TForm_database w;
        w.resize(900, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        const auto panel = [&] { return Child<QLabel>(&w, "StatusPanel1")->text(); };
        msg.answerText(u"SELECT 网名 FROM 客户 ORDER BY 网名"_s);
        Child<QPushButton>(&w, "suiButton3")->click();
        QCOMPARE(panel(), u"当前第：0条"_s);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(grid->currentIndex().data().toString(), u"a"_s);
        QCOMPARE(panel(), u"当前第：1条"_s);
        for (const auto& [row, text] : {std::pair{0, u"当前第：1条"_s}, std::pair{2, u"当前第：3条"_s}}) {
            grid->horizontalHeader()->sectionClicked(0); // ascending, then descending
            QCOMPARE(grid->currentIndex().row(), row);
            QCOMPARE(grid->currentIndex().data().toString(), u"a"_s);
            QVERIFY(grid->selectionModel()->isSelected(grid->currentIndex()));
            QCOMPARE(panel(), text);
        }
        QCOMPARE(msg.infoTexts(), QStringList());
    }

    // The screenshot of the window over a small generated shop: the striped rows and the status panels.
    void looksLikeTheSystem()
    {
        ShopFixture shop;
        const QStringList names{u"王伟"_s, u"李芳"_s, u"张娜"_s, u"刘敏"_s, u"陈静"_s, u"杨丽"_s, u"黄强"_s, u"赵磊"_s};
        const QStringList states{u"联系客户"_s, u"收款发货"_s, u"等待完成"_s, u"交易完成"_s};
        for (int i = 0; i < 24; ++i)
            shop.insertRow(u"交易"_s,
                           {{u"交易编号"_s, u"JY-2612%1-%2"_s.arg(10 + i / 6).arg(i % 6 + 1)},
                            {u"客户编码"_s, u"KH%1"_s.arg(1000 + i)},
                            {u"客户姓名"_s, names[i % names.size()]},
                            {u"登记时间"_s, u"2026-12-%1 10:%2:00"_s.arg(10 + i / 6).arg(10 + i, 2, 10, QChar(u'0'))},
                            {u"网上成交时间"_s, u"2026-12-%1"_s.arg(10 + i / 6)},
                            {u"交易状态"_s, states[i % states.size()]},
                            {u"货款合计"_s, Money::fromUnits(35 + 7 * i).toDb()},
                            {u"收到货款"_s, i % 4 >= 1 ? 1 : 0}});
        ScriptedMsg msg;
        TForm_database w;
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(Child<QLabel>(&w, "StatusPanel0")->text(), u"总记录：24条"_s);
        QCOMPARE(Child<QListWidget>(&w, "ListView1")->count(), 25);
        // Even row numbers on the light yellow.
        QCOMPARE(grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xE1));
        QVERIFY(!grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        grid->setCurrentIndex(grid->model()->index(2, 1));
        QCOMPARE(Child<QLabel>(&w, "StatusPanel1")->text(), u"当前第：3条"_s);
        QCOMPARE(UnnamedEdits(&w), QStringList());


        if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS")) {
            w.resize(1100, 560);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/table-browser.png"_s));
        }
    }
};

QUORVEL_TEST(tablebrowser, TestTableBrowser)
#include "tst_tablebrowser.moc"
