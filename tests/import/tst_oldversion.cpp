// The take-over of a version 1.6 data file, on a stand-in: a SQLite file with the old tables and
// columns, read through the same interface as the real file; and on a Jet 3 file in GBK like the
// old version's, made by JetFiles.h.

#include "TestRegistry.h"
#include "ImportFixtures.h"
#include "JetFiles.h"
#include "ShopFixture.h"
#include "TestDoubles.h"

#include "admin/Login.h"
#include "common/IniFile.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "import/OldDatabase.h"
#include "import/OldVersionMigration.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace import;
using importtest::OldRows;
using importtest::WriteStandIn;

namespace {

QString refusal(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A text the target column takes, by its kind, and what it reads back as.
QPair<QString, QString> SampleFor(const schema::Column& c, const QString& name)
{
    switch (c.type) {
    case schema::ColType::Integer: return {u"7"_s, u"7"_s};
    case schema::ColType::Currency: return {u"12.5"_s, Money::parse(u"12.5").value().toDb().toString()};
    case schema::ColType::Date: return {u"2005-1-3"_s, u"2005-01-03"_s};
    case schema::ColType::DateTime: return {u"2005/1/3 8:05:09"_s, u"2005-01-03 08:05:09"_s};
    case schema::ColType::Boolean: return {u"1"_s, u"1"_s};
    default: return {u"值"_s + name, u"值"_s + name};
    }
}

QByteArray Gbk(const QString& text)
{
    return QStringEncoder("GBK").encode(text);
}

// A date as Jet keeps it: days since 1899-12-30, the time of day as their fraction.
QByteArray JetDate(QDate day, double seconds)
{
    return jettest::Jet3Date(double(QDate(1899, 12, 30).daysTo(day)) + seconds / 86400.0);
}

// A Jet 3 file laid out like version 1.6's: every table and column the take-over reads, names and
// texts in GBK, the dates of 交易 as Jet dates; values holds the one row of the tables named there.
QByteArray OldJet3File(const QHash<QString, QHash<QString, QByteArray>>& values)
{
    QList<jettest::Jet3Table> tables;
    for (const QString& table : MigrationTables()) {
        jettest::Jet3Table t{Gbk(table), {}, {}};
        QList<std::optional<QByteArray>> row;
        for (const MigrationColumn& m : MigrationMap()) {
            if (m.table != table)
                continue;
            const bool isDate = table == u"交易"_s && m.kind == CopyKind::DateTime;
            t.columns << jettest::Jet3Column{Gbk(m.column), isDate ? jettest::Jet3DateTime : jettest::Jet3Text};
            row << (values.value(table).contains(m.column) ? std::optional(values[table][m.column]) : std::nullopt);
        }
        if (values.contains(table))
            t.rows << row;
        tables << t;
    }
    return jettest::Jet3File(tables);
}

} // namespace

class TestOldVersion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mapMatchesTheSchema()
    {
        QCOMPARE(MigrationTables().size(), 25);
        QCOMPARE(MigrationStepTexts().size(), 29);
        for (const MigrationColumn& m : MigrationMap()) {
            const schema::Table* t = schema::FindTable(m.table);
            QVERIFY2(t && t->column(m.column), qPrintable(m.table + u'.' + m.column));
            QVERIFY2(m.derived.isEmpty() || t->column(m.derived), qPrintable(m.table + u'.' + m.derived));
        }
    }

    // Every table's map: each mapped column arrives in the column of its name, converted to its kind.
    void everyTableMapped_data()
    {
        QTest::addColumn<QString>("table");
        for (const QString& t : MigrationTables())
            QTest::newRow(qPrintable(t)) << t;
    }

    void everyTableMapped()
    {
        QFETCH(QString, table);
        ShopFixture shop;
        QTemporaryDir dir;
        QVariantHash row;
        QMap<QString, QString> expected;
        for (const MigrationColumn& m : MigrationMap()) {
            if (m.table != table)
                continue;
            const schema::Column& c = *schema::FindTable(table)->column(m.column);
            const auto [text, stored] = SampleFor(c, m.column);
            row[m.column] = table == u"基本信息"_s && m.column == u"标志"_s ? u"OK"_s : text;
            expected[m.column] = table == u"基本信息"_s && m.column == u"标志"_s ? u"OK"_s : stored;
        }
        const QString path = WriteStandIn(dir.filePath(u"old.db"_s), {{table, {row}}});
        const auto old = OpenSqliteOldDatabase(path);
        QSqlQuery before = shop.db().exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table));
        before.next();
        const int rowsBefore = table == u"基本信息"_s || table == u"模板"_s ? 0 : before.value(0).toInt();
        MigrateOldVersionData(shop.db(), shop.session, *old);

        QSqlQuery q = shop.db().exec(u"SELECT * FROM \"%1\""_s.arg(table));
        int rows = 0;
        QSqlRecord last;
        while (q.next()) {
            ++rows;
            last = q.record();
        }
        QCOMPARE(rows, rowsBefore + 1);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QString value = last.value(it.key()).toString();
            if (table == u"用户管理"_s && it.key() == u"密码"_s) {
                QVERIFY(VerifyPassword(value, it.value()));
                continue;
            }
            QCOMPARE(value, it.value());
        }
    }

    void copyRules()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        shop.insertRow(u"模板"_s, {{u"名称"_s, u"现在的模板"_s}});
        shop.insertRow(u"用户管理"_s, {{u"用户名"_s, u"wang"_s}, {u"姓名"_s, u"现在的王"_s}});
        const OldRows rows{
            {u"商品目录"_s,
             {{{u"商品编号"_s, u"A1"_s}, {u"商品名称"_s, u"苹果"_s}, {u"零售价"_s, u"80"_s}, {u"批发价"_s, u"60"_s},
               {u"助记码"_s, u"XX"_s}},
              {{u"商品编号"_s, u"A2"_s}, {u"零售价"_s, u"9"_s}, {u"批发价"_s, QVariant()}, {u"警戒库存"_s, u"0"_s},
               {u"说明"_s, u""_s}}}},
            {u"客户"_s, {{{u"网名"_s, u"old1"_s}, {u"姓名"_s, u"张三"_s}, {u"交易额"_s, u"123.45"_s}, {u"交易次数"_s, u"3"_s}}}},
            {u"模板"_s, {{{u"名称"_s, u"旧模板"_s}}}},
            {u"用户管理"_s, {{{u"用户名"_s, u"WANG"_s}, {u"密码"_s, u"x"_s}}, {{u"用户名"_s, u"zhao"_s}, {u"密码"_s, u"secret"_s},
                                                                            {u"订单登记"_s, u"1"_s}}}},
            {u"基本信息"_s,
             {{{u"标志"_s, u"OK"_s}, {u"网名"_s, u"小店"_s}, {u"姓名"_s, u"店主"_s}, {u"警告天"_s, u"5"_s}},
              {{u"标志"_s, u"OK"_s}, {u"网名"_s, u""_s}, {u"主页"_s, u"http://shop"_s}, {u"警告天"_s, u""_s},
               {u"允许负库存"_s, u"1"_s}}}},
            {u"交易"_s,
             {{{u"交易编号"_s, u"JY-1"_s}, {u"客户姓名"_s, u"张三"_s}, {u"发货时间"_s, u""_s}, {u"登记时间"_s, u"2005-2-1"_s}}}},
        };
        const auto old = OpenSqliteOldDatabase(WriteStandIn(dir.filePath(u"old.db"_s), rows));
        const auto before = shop.snapshot({u"用户管理"_s});
        QStringList statuses;
        int steps = 0;
        MigrationProgress progress{[&](const QString& s) { statuses << s; }, [](int) {}, [&] { ++steps; }};
        const MigrationResult result = MigrateOldVersionData(shop.db(), shop.session, *old, progress);
        QCOMPARE(statuses, MigrationStepTexts());
        QCOMPARE(steps, 2 + 1 + 1 + 2 + 2 + 1);
        QCOMPARE(result.skippedOperators, QStringList{u"WANG"_s});

        Db& db = shop.db();
        // 零售价/批发价 with their derived columns; null and empty not written, 0 written; 助记码 computed.
        QSqlQuery g = db.exec(u"SELECT 商品编号, 商品名称, 助记码, 零售价, 会员价, 批发价, 进货价, 警戒库存, 说明 FROM 商品目录 "
                              u"ORDER BY id"_s);
        QVERIFY(g.next());
        QCOMPARE(g.value(2).toString(), u"PG"_s);
        QCOMPARE(Money::fromDb(g.value(3)), Money::fromUnits(80));
        QCOMPARE(Money::fromDb(g.value(4)), Money::fromUnits(80));
        QCOMPARE(Money::fromDb(g.value(5)), Money::fromUnits(60));
        QCOMPARE(Money::fromDb(g.value(6)), Money::fromUnits(60));
        QVERIFY(g.next());
        QVERIFY(g.value(1).isNull());
        QVERIFY(g.value(2).isNull());
        QCOMPARE(Money::fromDb(g.value(4)), Money::fromUnits(9));
        QCOMPARE(g.value(5).toLongLong(), 0);
        QCOMPARE(g.value(6).toLongLong(), 0);
        QVERIFY(g.value(8).isNull());

        QSqlQuery c = db.exec(u"SELECT 助记码, 交易额, 已换算金额, 交易次数 FROM 客户 WHERE 网名='old1'"_s);
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toString(), u"ZS"_s);
        QCOMPARE(Money::fromDb(c.value(1)), Money::parse(u"123.45").value());
        QCOMPARE(c.value(2), c.value(1));
        QCOMPARE(c.value(3).toInt(), 3);

        QCOMPARE(Joined(db, u"SELECT 名称 FROM 模板"_s), u"旧模板"_s);
        // One settings row: the second old row over the first, its empty texts not written.
        QSqlQuery s = db.exec(u"SELECT 网名, 姓名, 主页, 警告天, 允许负库存, upgrade, COUNT(*) OVER () FROM 基本信息"_s);
        QVERIFY(s.next());
        QCOMPARE(s.value(0).toString(), u"小店"_s);
        QCOMPARE(s.value(1).toString(), u"店主"_s);
        QCOMPARE(s.value(2).toString(), u"http://shop"_s);
        QCOMPARE(s.value(3).toInt(), 0);
        QCOMPARE(s.value(4).toInt(), 1);
        QCOMPARE(s.value(5).toInt(), 1);
        QCOMPARE(s.value(6).toInt(), 1);

        QSqlQuery t = db.exec(u"SELECT 收货人, 发货时间, 登记时间 FROM 交易 WHERE 交易编号='JY-1'"_s);
        QVERIFY(t.next());
        QCOMPARE(t.value(0).toString(), u"张三"_s);
        QVERIFY(t.value(1).isNull());
        QCOMPARE(t.value(2).toString(), u"2005-02-01 00:00:00"_s);

        // The existing operator stays as he was; the new one has a hashed password.
        const QStringList users = shop.diff(before);
        QCOMPARE(users.size(), 1);
        QVERIFY2(users[0].contains(u"用户名=zhao"_s) && users[0].contains(u"订单登记=1"_s), qPrintable(users[0]));
        QVERIFY(VerifyPassword(db.scalar(u"SELECT 密码 FROM 用户管理 WHERE 用户名='zhao'"_s).toString(), u"secret"_s));
    }

    // A failure at any step leaves the data file as it was.
    void failureChangesNothing_data()
    {
        QTest::addColumn<QString>("missingTable");
        QTest::addColumn<QString>("trade");   // a trade number the shop holds already
        QTest::addColumn<QString>("message"); // how the refusal begins
        QTest::newRow("bad value at step 20")
            << QString() << QString() << u"货品列表第2行（交易编号=JY-2）：“数量”不能保存这个值：许多"_s;
        QTest::newRow("trade number taken")
            << QString() << u"JY-2"_s << u"交易第1行（交易编号=JY-2）：与现有的数据重复，不能写入（"_s;
        QTest::newRow("table missing") << u"盘点单"_s << QString() << u"旧版本的数据文件中没有“盘点单”表。"_s;
    }

    void failureChangesNothing()
    {
        QFETCH(QString, missingTable);
        QFETCH(QString, trade);
        QFETCH(QString, message);
        ShopFixture shop;
        QTemporaryDir dir;
        shop.insertRow(u"模板"_s, {{u"名称"_s, u"现在的模板"_s}});
        if (!trade.isEmpty())
            shop.insertRow(u"交易"_s, {{u"交易编号"_s, trade}});
        const bool badValue = trade.isEmpty() && missingTable.isEmpty();
        const OldRows rows{{u"客户"_s, {{{u"网名"_s, u"old1"_s}}}},
                           {u"货品列表"_s,
                            {{{u"交易编号"_s, u"JY-1"_s}, {u"数量"_s, u"2"_s}},
                             {{u"交易编号"_s, u"JY-2"_s}, {u"数量"_s, badValue ? u"许多"_s : u"3"_s}}}},
                           {u"交易"_s, {{{u"交易编号"_s, u"JY-2"_s}}}}};
        const auto old = OpenSqliteOldDatabase(WriteStandIn(dir.filePath(u"old.db"_s), rows, missingTable));
        const auto before = shop.snapshot();
        const QString refused = refusal([&] { MigrateOldVersionData(shop.db(), shop.session, *old); });
        QVERIFY2(refused.startsWith(message), qPrintable(refused));
        QCOMPARE(shop.diff(before), QStringList());
    }

    // An earlier version's file in SQLite form holds tables only: a trigger or view there would run code
    // of its own as the take-over reads it, and is refused by name before anything is read.
    void sqliteFileWithCodeRefused()
    {
        QTemporaryDir dir;
        const QString path = WriteStandIn(dir.filePath(u"old.db"_s), {{u"客户"_s, {{{u"网名"_s, u"old1"_s}}}}});
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plant"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE VIEW 交易视图 AS SELECT 1"_s));
        }
        QSqlDatabase::removeDatabase(u"plant"_s);
        QCOMPARE(refusal([&] { OpenSqliteOldDatabase(path); }), u"数据文件含有本系统不建立的视图“交易视图”。"_s);
    }

    // A date the Jet reader cannot express (before 1899-12-30, the year 9999) arrives as a text that is
    // no date: the take-over goes on with an empty date there and says so in its log.
    void unreadableDates()
    {
        ShopFixture shop;
        QTemporaryDir dir;
        const OldRows rows{
            {u"出库单"_s, {{{u"单据编号"_s, u"CK-1"_s}, {u"填单时间"_s, UnreadableDate}, {u"数量"_s, u"2"_s}}}},
            {u"交易"_s,
             {{{u"交易编号"_s, u"JY-1"_s}, {u"登记时间"_s, u"2005-2-1 8:00:00"_s}, {u"发货时间"_s, UnreadableDate}},
              {{u"交易编号"_s, u"JY-2"_s}, {u"登记时间"_s, UnreadableDate}}}},
        };
        const auto old = OpenSqliteOldDatabase(WriteStandIn(dir.filePath(u"old.db"_s), rows));
        MigrationResult result;
        QCOMPARE(refusal([&] { result = MigrateOldVersionData(shop.db(), shop.session, *old); }), QString());
        const QStringList notes{u"出库单第1行（单据编号=CK-1）：“填单时间”的日期无法读出，按空日期升级"_s,
                                u"交易第1行（交易编号=JY-1）：“发货时间”的日期无法读出，按空日期升级"_s,
                                u"交易第2行（交易编号=JY-2）：“登记时间”的日期无法读出，按空日期升级"_s};
        QCOMPARE(result.notes, notes);
        QCOMPARE(Joined(shop.db(), u"SELECT 单据编号 || '|' || COALESCE(填单时间, '-') || '|' || 数量 FROM 出库单"_s),
                 u"CK-1|-|2"_s);
        QCOMPARE(Joined(shop.db(), u"SELECT 交易编号 || '|' || COALESCE(登记时间, '-') || '|' || COALESCE(发货时间, '-') "
                                   u"FROM 交易 ORDER BY 交易编号"_s),
                 u"JY-1|2005-02-01 08:00:00|-,JY-2|-|-"_s);

        // The notes go to the take-over's log, each with its time; none write nothing.
        const QDateTime now(QDate(2026, 12, 14), QTime(9, 30, 5));
        LogTakeOverNotes(dir.path(), now, {});
        QVERIFY(!QFile::exists(dir.filePath(u"upgrade.log"_s)));
        LogTakeOverNotes(dir.path(), now, result.notes);
        QFile log(dir.filePath(u"upgrade.log"_s));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(log.readAll()), u"2026-12-14 09:30:05 "_s + notes.join(u"\n2026-12-14 09:30:05 "_s) + u'\n');
    }

    // The whole take-over from a Jet 3 file laid out like version 1.6's: table and column names and
    // texts in GBK, dates as Jet keeps them, one of them in the year 9999.
    void jet3File()
    {
        const auto g = Gbk;
        const QHash<QString, QHash<QString, QByteArray>> values{
            {u"客户"_s, {{u"网名"_s, g(u"old1"_s)}, {u"姓名"_s, g(u"张三"_s)}, {u"地址"_s, g(u"北京市海淀区楊家胡同"_s)},
                        {u"交易额"_s, g(u"123.45"_s)}}},
            {u"交易"_s, {{u"交易编号"_s, g(u"JY-1"_s)}, {u"客户姓名"_s, g(u"张三"_s)},
                        {u"登记时间"_s, JetDate(QDate(2005, 1, 3), 8 * 3600 + 5 * 60 + 9)},
                        {u"发货时间"_s, JetDate(QDate(9999, 12, 31), 0)}, {u"交易状态"_s, g(u"收款发货"_s)}}},
        };
        QTemporaryDir dir;
        QFile file(dir.filePath(u"db.mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OldJet3File(values));
        file.close();

        ShopFixture shop;
        MigrationResult result;
        QCOMPARE(refusal([&] { result = MigrateOldVersionData(shop.db(), shop.session, *OpenJetDatabase(file.fileName())); }),
                 QString());
        QCOMPARE(result.notes, QStringList{u"交易第1行（交易编号=JY-1）：“发货时间”的日期无法读出，按空日期升级"_s});
        QSqlQuery c = shop.db().exec(u"SELECT 姓名, 助记码, 地址, 交易额 FROM 客户 WHERE 网名='old1'"_s);
        QVERIFY(c.next());
        QCOMPARE(c.value(0).toString(), u"张三"_s);
        QCOMPARE(c.value(1).toString(), u"ZS"_s);
        QCOMPARE(c.value(2).toString(), u"北京市海淀区楊家胡同"_s);
        QCOMPARE(Money::fromDb(c.value(3)), Money::parse(u"123.45"_s).value());
        QSqlQuery t = shop.db().exec(u"SELECT 客户姓名, 收货人, 登记时间, 发货时间, 交易状态 FROM 交易 WHERE 交易编号='JY-1'"_s);
        QVERIFY(t.next());
        QCOMPARE(t.value(0).toString(), u"张三"_s);
        QCOMPARE(t.value(1).toString(), u"张三"_s);
        QCOMPARE(t.value(2).toString(), u"2005-01-03 08:05:09"_s);
        QVERIFY(t.value(3).isNull());
        QCOMPARE(t.value(4).toString(), u"收款发货"_s);
    }

    // Dates at the edge of the Jet reader's arithmetic never stop the take-over: a time it rounds up to
    // 24:00:00 is the next day's start, and a value that is no date (NaN, which the reader gives as
    // "2030437202-01--211 -1011703407:-30:-8") is taken over as a date that cannot be read, empty and
    // with its note.
    void jet3DatesAtTheReadersEdge_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QString>("stored"); // 登记时间 as taken over; empty: none
        const QDate day(2005, 1, 3);
        QTest::newRow("23:59:59") << JetDate(day, 86399) << u"2005-01-03 23:59:59"_s;
        QTest::newRow("23:59:59.5") << JetDate(day, 86399.5) << u"2005-01-04 00:00:00"_s;
        QTest::newRow("23:59:59.9 of a year's last day") << JetDate(QDate(2005, 12, 31), 86399.9)
                                                         << u"2006-01-01 00:00:00"_s;
        QTest::newRow("NaN") << jettest::Jet3Date(std::numeric_limits<double>::quiet_NaN()) << QString();
    }

    void jet3DatesAtTheReadersEdge()
    {
        QFETCH(QByteArray, date);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        QFile file(dir.filePath(u"db.mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OldJet3File({{u"交易"_s, {{u"交易编号"_s, Gbk(u"JY-1"_s)}, {u"登记时间"_s, date},
                                             {u"交易状态"_s, Gbk(u"交易完成"_s)}}}}));
        file.close();

        ShopFixture shop;
        MigrationResult result;
        QCOMPARE(refusal([&] { result = MigrateOldVersionData(shop.db(), shop.session, *OpenJetDatabase(file.fileName())); }),
                 QString());
        QCOMPARE(result.notes, stored.isEmpty()
                                   ? QStringList{u"交易第1行（交易编号=JY-1）：“登记时间”的日期无法读出，按空日期升级"_s}
                                   : QStringList());
        QSqlQuery t = shop.db().exec(u"SELECT 登记时间, 交易状态 FROM 交易 WHERE 交易编号='JY-1'"_s);
        QVERIFY(t.next());
        QCOMPARE(t.value(0).isNull() ? QString() : t.value(0).toString(), stored);
        QCOMPARE(t.value(1).toString(), u"交易完成"_s);
    }

    void oldFileAccess()
    {
        QTemporaryDir dir;
        QFile junk(dir.filePath(u"db.mdb"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY(refusal([&] { OpenJetDatabase(junk.fileName()); }).startsWith(u"无法读取旧版本的数据文件："_s));
        QVERIFY(refusal([&] { OpenJetDatabase(dir.filePath(u"none.mdb"_s)); }).startsWith(u"无法读取旧版本的数据文件："_s));

        QCOMPARE(OldInstallFolder(u"C:\\Program Files\\Q16\\q.exe"_s), u"C:\\Program Files\\Q16\\"_s);
        IniFile oldIni(dir.filePath(u"config.ini"_s));
        oldIni.setValue(u"Other"_s, u"user"_s, u"店主"_s);
        oldIni.setValue(u"DateMode"_s, u"Path"_s, u"C:\\old\\db.mdb"_s);
        QVERIFY(oldIni.save());
        IniFile current(dir.filePath(u"current.ini"_s));
        current.setValue(u"DateMode"_s, u"Flag"_s, u"0"_s);
        QVERIFY(current.save());
        QVERIFY(CarryRememberedUser(oldIni.path(), current.path()));
        QVERIFY(current.load());
        QCOMPARE(current.value(u"Other"_s, u"user"_s), u"店主"_s);
        QCOMPARE(current.value(u"DateMode"_s, u"Path"_s), QString());

        // A real old data file, when the tester provides one.
        const QString real = qEnvironmentVariable("QUORVEL_OLD_MDB");
        if (real.isEmpty())
            QSKIP("QUORVEL_OLD_MDB names no version 1.6 db.mdb");
        const auto mdb = OpenJetDatabase(real);
        CheckOldDatabase(*mdb);
        int rows = 0;
        mdb->readRows(u"客户"_s, [&](const QStringList&) { ++rows; });
        qInfo() << "客户 rows in the old file:" << rows;
    }
};

QUORVEL_TEST(oldversion, TestOldVersion)
#include "tst_oldversion.moc"
