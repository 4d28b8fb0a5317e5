// The substring index behind the "contains" search modes: every such mode of the program (the trade
// lists, the catalogue, both pickers) finds through the index exactly the rows that LIKE alone finds,
// over texts in Chinese, Latin of mixed case, digits, blanks and the characters % _ \ and ", with keys
// of one, two, three and more characters, also after rows were changed and deleted; a file of an
// earlier build gets its index at open, once; a plain SQLite connection can still write to the tables.

#include "ForkedReads.h"
#include "SlicedFill.h"
#include "SyncCount.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "data/Db.h"
#include "data/DbError.h"
#include "data/SubstringIndex.h"
#include "data/UpgradeProgress.h"
#include "data/TradeStates.h"
#include "stock/GoodsCatalogue.h"
#include "stock/PickerLists.h"
#include "trade/TradeActions.h"
#include "trade/TradeSearch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The keys every mode is tried with: one, two, three and more characters; cases, blanks, wildcards,
// quotes, a backslash; texts that are in no row.
const QStringList Keys{
    u"王"_s, u"芳"_s, u"王芳"_s, u"芳王"_s, u"王小芳"_s, u"王芳芳"_s, u"wang"_s, u"WANG"_s, u"Wa"_s, u"a"_s, u"A"_s,
    u"_"_s, u"%"_s, u"\\"_s, u"\""_s, u"1"_s, u"12"_s, u"123"_s, u"0101"_s, u"T2026010100"_s, u"ng_F"_s, u"0% 纯"_s,
    u"引号\""_s, u"两个空格"_s, u"g  两"_s, u"ems"_s, u"顺丰"_s, u"b\\c"_s, u"x%y"_s, u"x_y"_s, u"路8号"_s, u"@qq"_s,
    u"杭州"_s, u"T恤"_s, u"xl"_s, u"没有这个"_s, u"zz"_s, u"q"_s,
};

// Chinese names (two and three characters), mixed-case Latin, digits, inner blanks and the
// characters that LIKE or FTS5 treat specially.
void fixture(Db& db)
{
    const auto trade = [&db](const QString& no, const QString& net, const QString& name, const QVariant& shop,
                             const QVariant& parcel, const QVariant& pay, const QVariant& ship, const QVariant& remark,
                             const QString& state) {
        db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 所在店铺, 邮寄包裹编号, 接受汇款方式, 发货方式, 备注, 交易状态) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {no, net, name, shop, parcel, pay, ship, remark, state});
    };
    trade(u"T20260101001"_s, u"Wang_Fang"_s, u"王芳"_s, u"淘宝店"_s, u"EA123456789CN"_s, u"支付宝"_s, u"EMS"_s,
          u"100% 纯棉"_s, trade::StateContact);
    trade(u"T20260101002"_s, u"wangfang"_s, u"王小芳"_s, u"Shop A"_s, u"ea987"_s, u"银行 转账"_s, u"顺丰"_s,
          u"a_b\\c \"引号\""_s, trade::StateContact);
    trade(u"T20260101003"_s, u"王芳芳"_s, u"芳王"_s, u"店"_s, QVariant(), QString(), u"平邮"_s,
          u"WANG fang  两个空格"_s, trade::StateContact);
    trade(u"T20260101004"_s, u"x%y"_s, u"李四"_s, u"shop b"_s, u"12 34"_s, u"现金"_s, u"ems"_s, u"x_y"_s, trade::StateContact);
    // The same texts in another state: a search stays inside its list.
    trade(u"T20260101005"_s, u"Wang_Fang"_s, u"王芳"_s, u"淘宝店"_s, u"EA1234"_s, u"支付宝"_s, u"EMS"_s, u"王芳"_s,
          trade::StateCompleted);

    const auto customer = [&db](const QString& net, const QString& name, const QString& initials, const QString& city,
                                const QString& address, const QString& phone, const QString& mail, const QString& qq) {
        db.exec(u"INSERT INTO 客户 (网名, 姓名, 助记码, 城市, 地址, 电话号码, 电子邮件地址, QQ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {net, name, initials, city, address, phone, mail, qq});
    };
    customer(u"Wang_Fang"_s, u"王芳"_s, u"WF"_s, u"杭州"_s, u"西湖区文三路8号"_s, u"0571-1234567"_s, u"wf@QQ.com"_s, u"12345"_s);
    customer(u"wangfang"_s, u"王小芳"_s, u"wxf"_s, u"Hangzhou"_s, u"Room 5_1, 100% Road"_s, u"139 0000 1111"_s,
             u"w.f@mail.cn"_s, u"MSN:wang\\fang"_s);
    customer(u"王芳芳"_s, u"王芳芳"_s, u"wff"_s, u"上海"_s, u"路8号 \"大楼\""_s, u"12"_s, u"x_y@qq.com"_s, u"q"_s);
    customer(u"x%y"_s, u"李四"_s, u"ls"_s, u"杭州市"_s, u"  "_s, u"123"_s, u""_s, u"A"_s);

    const auto line = [&db](const QString& no, const QString& code, const QString& name) {
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称) VALUES (?, ?, ?)"_s, {no, code, name});
    };
    line(u"T20260101001"_s, u"A-100"_s, u"纯棉T恤 XL"_s);
    line(u"T20260101001"_s, u"B_2"_s, u"王芳牌 茶杯"_s);
    line(u"T20260101002"_s, u"a100"_s, u"t恤 xl 100%"_s);
    line(u"T20260101003"_s, u"C\\3"_s, u"\"引号\"礼盒"_s);
    line(u"T20260101005"_s, u"A-100"_s, u"纯棉T恤 XL"_s);

    const auto goods = [&db](const QString& code, const QString& name, const QString& goodsClass,
                             const QString& barcode, const QString& initials, const QString& note, const QString& size,
                             const QString& unit) {
        db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 条码, 助记码, 说明, 规格, 单位) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {code, name, goodsClass, barcode, initials, note, size, unit});
    };
    goods(u"A-100"_s, u"纯棉T恤"_s, u"服装"_s, u"6901234567892"_s, u"CMTX"_s, u"100% 纯棉"_s, u"XL"_s, u"件"_s);
    goods(u"B_2"_s, u"王芳牌 茶杯"_s, u"杯子"_s, u"12"_s, u"wfp"_s, u"a_b\\c"_s, u"x%y"_s, u"个"_s);
    goods(u"C\\3"_s, u"\"引号\"礼盒"_s, u"礼品"_s, u""_s, u"yhlh"_s, u"两个  空格"_s, u"大 号"_s, u"盒"_s);
}

// The condition without its index part: the placeholder of each "… rowid IN (… MATCH ?) AND" goes with
// its bound value, leaving the LIKE tests alone.
// While an index is being filled, the part is "(… MATCH ?) OR … rowid BETWEEN (SELECT done …) + 1 AND (…)) AND".
QPair<QString, QVariantList> withoutIndex(QString sql, QVariantList params)
{
    static const QString inIndex = uR"([^\s(]+\.rowid IN \(SELECT rowid FROM \S+ WHERE \S+ MATCH \?\))"_s;
    static const QRegularExpression part(
        uR"((?:\(%1 OR \S+ BETWEEN \(SELECT done FROM \S+\) \+ 1 AND \(SELECT max\(rowid\) FROM \S+\)\)|%1) AND )"_s.arg(inIndex));
    for (QRegularExpressionMatch m = part.match(sql); m.hasMatch(); m = part.match(sql)) {
        params.removeAt(sql.left(m.capturedStart()).count(u'?'));
        sql.remove(m.capturedStart(), m.capturedLength());
    }
    return {sql, params};
}

QList<qint64> ids(Db& db, const QString& sql, const QVariantList& params)
{
    QList<qint64> result;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        result.append(q.value(0).toLongLong());
    return result;
}

struct Search {
    QString name;
    QString select;   // "SELECT rowid " or the like, before the FROM of the search
    QString fromWhere;
    QVariantList params;
};

// Every "contains" search of the program for the key.
QList<Search> searches(const QString& key)
{
    QList<Search> result;
    for (const QString& mode : trade::StepSearchModes()) {
        if (mode == trade::ShowAllMode)
            continue;
        const trade::TradeListQuery q = trade::StepSearchQuery(trade::StateContact, mode, key);
        result.append({u"trade list "_s + mode, u"SELECT 交易.流水号 "_s, q.fromWhere, q.params});
        // A step's few trades test each of theirs against the related rows the index names, where it
        // names more than a few; every trade is looked up from them.
        GatherForFewListedUpTo(-1);
        const trade::TradeListQuery each = trade::StepSearchQuery(trade::StateContact, mode, key);
        GatherForFewListedUpTo(1000);
        result.append({u"trade list, each trade tested "_s + mode, u"SELECT 交易.流水号 "_s, each.fromWhere, each.params});
        const trade::TradeListQuery all = trade::TradeSearchQuery(mode, key);
        result.append({u"trade search "_s + mode, u"SELECT 交易.流水号 "_s, all.fromWhere, all.params});
    }
    for (const QString& mode : stock::SearchModes() + QStringList{QString::fromUtf16(stock::FuzzySearchCaption)}) {
        if (mode == QString::fromUtf16(stock::ShowAllCaption))
            continue;
        const stock::CatalogueFilter f = stock::SearchGoods(mode, key);
        result.append({u"catalogue "_s + mode, u"SELECT 商品目录.rowid "_s, f.fromWhere, f.params});
    }
    const trade::PickerQuery goods = trade::PickerSearch(trade::PickerList::Goods, key);
    result.append({u"goods picker"_s, u"SELECT 商品目录.rowid "_s, goods.fromWhere, goods.params});
    const trade::PickerQuery customers = trade::PickerSearch(trade::PickerList::Customers, key);
    result.append({u"customer picker"_s, u"SELECT 客户.rowid "_s, customers.fromWhere, customers.params});
    return result;
}

// Compares every search with every key: the first disagreement, or empty; `found` counts the
// (search, key) pairs that found rows, so that a comparison of empty results alone cannot pass.
// `served` counts the searches an index narrowed; unless `partly`, every search must be one.
QString compareAll(Db& db, int& found, const QStringList& keys = Keys, bool partly = false, int* served = nullptr)
{
    found = 0;
    if (served)
        *served = 0;
    for (const QString& key : keys) {
        for (const Search& s : searches(key)) {
            const QString where = s.name + u" / \""_s + key + u'"';
            if (!s.fromWhere.contains(u" MATCH ?"_s) && !partly)
                return where + u": not served by an index"_s;
            if (served && s.fromWhere.contains(u" MATCH ?"_s))
                ++*served;
            const QString order = u" ORDER BY 1"_s;
            const QList<qint64> indexed = ids(db, s.select + s.fromWhere + order, s.params);
            const auto [plainSql, plainParams] = withoutIndex(s.fromWhere, s.params);
            if (plainSql.contains(u"MATCH"_s))
                return where + u": index part left in "_s + plainSql;
            const QList<qint64> plain = ids(db, s.select + plainSql + order, plainParams);
            if (indexed != plain) {
                QString shown;
                QDebug(&shown) << "index" << indexed << "LIKE" << plain;
                return where + u": "_s + shown;
            }
            if (!plain.isEmpty())
                ++found;
        }
    }
    return {};
}

// The program's own connection to the file: the searches ask it whether an index is filled.
Db& openAsProgram(const QString& path)
{
    CloseDataConnections();
    SetDataConnections({path, false}, {});
    return MainDb();
}

QList<qint64> tradeSearch(const QString& mode, const QString& key)
{
    const trade::TradeListQuery q = trade::StepSearchQuery(trade::StateContact, mode, key);
    return ids(MainDb(), u"SELECT 交易.流水号 "_s + q.fromWhere + u" ORDER BY 1"_s, q.params);
}

// The fixture and `trades` more trades, in a file as an earlier build left it: no search index at all.
void earlierFile(TestAppDir& dir, int trades)
{
    Db& db = dir.db();
    fixture(db);
    Transaction tx(db);
    for (int i = 0; i < trades; ++i) {
        const QString no = u"T2025%1"_s.arg(i, 6, 10, QChar(u'0'));
        db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态) VALUES (?, ?, ?, ?)"_s,
                {no, u"buyer%1"_s.arg(i), i % 2 ? u"赵六"_s : u"钱七"_s, trade::StateContact});
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称) VALUES (?, ?, ?)"_s,
                {no, u"A-%1"_s.arg(i % 50), u"羊毛围巾 %1号"_s.arg(i % 40)});
    }
    tx.commit();
    for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s}) {
        db.exec(u"DROP TABLE "_s + index);
        db.exec(u"DROP TABLE %1_fill"_s.arg(index));
    }
    CloseDataConnections();
}

} // namespace

class TestSubstringIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameRowsAsLike()
    {
        TestAppDir dir;
        Db& db = dir.db();
        fixture(db);
        int found = 0;
        QString failure = compareAll(db, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100, qPrintable(QString::number(found)));

        // A few answers spelled out, so that the comparison above is known to compare real finds.
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"王芳"_s), (QList<qint64>{1}));
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"芳"_s), (QList<qint64>{1, 2, 3}));
        QCOMPARE(tradeSearch(u"按客户网名查询"_s, u"WANG"_s), (QList<qint64>{1, 2}));
        QCOMPARE(tradeSearch(u"按备注查询"_s, u"_"_s), (QList<qint64>{2, 4}));
        QCOMPARE(tradeSearch(u"按备注查询"_s, u"g  两"_s), (QList<qint64>{3}));
        QCOMPARE(tradeSearch(u"按商品名称查询"_s, u"t恤 x"_s), (QList<qint64>{1, 2}));
        QCOMPARE(tradeSearch(u"按客户地址查询"_s, u"路8号"_s), (QList<qint64>{1, 3}));
        QCOMPARE(tradeSearch(trade::FuzzyMode, u"\""_s), (QList<qint64>{2}));

        // Rows changed and deleted: the index follows, so the searches still agree with LIKE.
        db.exec(u"UPDATE 交易 SET 客户姓名 = '张三', 备注 = 'Wang' WHERE 流水号 = 1"_s);
        db.exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 流水号 = 3"_s, {trade::StateWaiting}); // not an indexed column
        db.exec(u"UPDATE 交易 SET 交易状态 = ? WHERE 流水号 = 3"_s, {trade::StateContact});
        db.exec(u"DELETE FROM 交易 WHERE 流水号 = 2"_s);
        db.exec(u"UPDATE 货品列表 SET 名称 = '茶杯' WHERE 交易编号 = 'T20260101001'"_s);
        db.exec(u"DELETE FROM 客户 WHERE 网名 = '王芳芳'"_s);
        db.exec(u"UPDATE 客户 SET 地址 = '路8号' WHERE 网名 = 'x%y'"_s);
        db.exec(u"UPDATE 商品目录 SET 商品名称 = '王芳' WHERE 商品编号 = 'A-100'"_s);
        db.exec(u"DELETE FROM 商品目录 WHERE 商品编号 = 'B_2'"_s);
        failure = compareAll(db, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 50, qPrintable(QString::number(found)));
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"王芳"_s), QList<qint64>());
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"张三"_s), (QList<qint64>{1}));
        QCOMPARE(tradeSearch(u"按备注查询"_s, u"wan"_s), (QList<qint64>{1, 3}));
        QCOMPARE(tradeSearch(u"按商品名称查询"_s, u"t恤 x"_s), QList<qint64>());
        QCOMPARE(tradeSearch(u"按客户地址查询"_s, u"路8号"_s), (QList<qint64>{1, 4}));
    }

    // Texts holding a NUL or other control characters (a damaged sheet, an old file) keep the index
    // sound: its own check passes after rows are added, changed and deleted, and searches, for keys
    // with such characters too, still find what LIKE finds.
    void controlCharacters()
    {
        TestAppDir dir;
        Db& db = dir.db();
        fixture(db);
        const QString nul(1, QChar(0));
        // A key is looked for as the one-line text it stands for, a tab or line break as one blank (as
        // the books keep names): "子\r\n" finds the last text.
        const QStringList texts{u"王"_s + nul + u"芳"_s, nul, u"a\u0001b\u001Fc\u007F"_s, u"杯\t子\r\n"_s + nul + nul,
                                nul + u"王芳牌"_s, u"杯 子 "_s + nul};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 说明) VALUES (?, ?, ?)"_s,
                    {u"N%1"_s.arg(i), texts[i], texts[(i + 1) % texts.size()]});
            db.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 备注, 交易状态) VALUES (?, ?, ?, ?)"_s,
                    {u"TN%1"_s.arg(i), texts[i], texts[i], trade::StateContact});
        }
        const auto sound = [&db] {
            for (const QString& index : {u"商品目录_fts"_s, u"交易_fts"_s})
                db.exec(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(index));
        };
        try {
            sound();
            db.exec(u"UPDATE 商品目录 SET 商品名称 = 说明 WHERE 商品编号 LIKE 'N%'"_s);
            db.exec(u"DELETE FROM 交易 WHERE 交易编号 IN ('TN0', 'TN3')"_s);
            sound();
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.detail()));
        }
        int found = 0;
        QString failure = compareAll(db, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (const QString& key : {nul, u"王"_s + nul, u"\u0001b"_s, u"子\r\n"_s + nul}) {
            QList<qint64> indexed, plain;
            for (const Search& s : searches(key)) {
                const auto [plainSql, plainParams] = withoutIndex(s.fromWhere, s.params);
                indexed += ids(db, s.select + s.fromWhere + u" ORDER BY 1"_s, s.params);
                plain += ids(db, s.select + plainSql + u" ORDER BY 1"_s, plainParams);
            }
            QCOMPARE(indexed, plain);
            QVERIFY(!plain.isEmpty());
        }
    }

    // A file of an earlier build whose index is damaged (a lost page, or the cut tokens an earlier
    // build wrote for NULs) is checked when it is opened, and the failing index made afresh; the
    // searches then find what LIKE finds. Later opens do not check it again.
    void damagedIndexOfAnEarlierFile()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        {
            Db db({path, false}, u"first"_s);
            fixture(db);
        }
        const auto plain = [&path](const QString& statement) {
            QString error;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (!q.exec(statement))
                    error = q.lastError().text();
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(u"plain"_s);
            QCOMPARE(error, QString());
        };
        // The file as an earlier build left it: nothing says its index was checked.
        plain(u"DELETE FROM 交易_fts_data WHERE id = (SELECT max(id) FROM 交易_fts_data)"_s);
        plain(u"PRAGMA user_version = 0"_s);

        const auto closed = qScopeGuard([] { CloseDataConnections(); });
        Db& db = openAsProgram(path);
        try {
            for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s})
                db.exec(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(index));
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.detail()));
        }
        int found = 0;
        const QString failure = compareAll(db, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100, qPrintable(QString::number(found)));
        QVERIFY(db.scalar(u"PRAGMA user_version"_s).toInt() > 0);
    }

    // A file of an earlier build keeps in its indexes which columns hold a token, and has an index of
    // the goods lines by trade and name; its first open makes the indexes afresh without the columns
    // and drops that index, and the searches still find what LIKE finds. A copy of the file (as the
    // backups make it) is then smaller than before.
    void fileOfThePreviousBuildGetsTheSmallerIndexes()
    {
        TestAppDir dir;
        const auto copySize = [&dir](Db& db, const QString& name) {
            db.exec(u"VACUUM INTO ?"_s, {dir.file(name)});
            return QFileInfo(dir.file(name)).size();
        };
        qint64 before = 0;
        {
            Db& db = dir.db();
            fixture(db);
            // Enough goods lines and trades for the indexes' size to show.
            Transaction tx(db);
            for (int i = 0; i < 3000; ++i) {
                const QString no = u"T2025%1"_s.arg(i, 6, 10, QChar(u'0'));
                db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 邮寄包裹编号, 交易状态) VALUES (?, ?, ?, ?, ?)"_s,
                        {no, u"buyer%1"_s.arg(i * 7), i % 2 ? u"王小芳"_s : u"李四"_s, u"EA%1CN"_s.arg(i * 3571),
                         trade::StateCompleted});
                db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称) VALUES (?, ?, ?)"_s,
                        {no, u"A-%1"_s.arg(i % 50), u"纯棉T恤 %1号"_s.arg(i % 40)});
            }
            tx.commit();
            db.exec(u"CREATE INDEX IF NOT EXISTS ix_货品列表_交易编号_名称_zhkey ON 货品列表 (交易编号, 名称_zhkey)"_s);
            for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s}) {
                const QString sql = db.scalar(u"SELECT sql FROM sqlite_schema WHERE name = ?"_s, {index}).toString();
                Transaction rebuild(db);
                db.exec(u"DROP TABLE "_s + index);
                db.exec(QString(sql).replace(QRegularExpression(u"detail=\\w+"_s), u"detail=column"_s));
                db.exec(u"INSERT INTO %1 (%1) VALUES ('rebuild')"_s.arg(index));
                rebuild.commit();
            }
            before = copySize(db, u"before.mdb"_s);
            CloseDataConnections();
        }

        // The progress window says what the open is doing while it gives the old index back.
        QStringList steps;
        SetUpgradeProgress([&steps](const QString& step, qint64, qint64) {
            if (!steps.contains(step))
                steps << step;
            return true;
        });
        const auto quiet = qScopeGuard([] { SetUpgradeProgress(nullptr); });
        Db& db = dir.db();
        QVERIFY2(steps.contains(u"正在升级数据文件：去掉旧的搜索索引（交易）"_s), qPrintable(steps.join(u" / "_s)));
        for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s}) {
            const QString sql = db.scalar(u"SELECT sql FROM sqlite_schema WHERE name = ?"_s, {index}).toString();
            QVERIFY2(sql.contains(u"detail=none"_s), qPrintable(sql));
        }
        QVERIFY(!db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = 'ix_货品列表_交易编号_名称_zhkey'"_s));
        int found = 0;
        const QString failure = compareAll(db, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100, qPrintable(QString::number(found)));
        QCOMPARE(tradeSearch(u"按商品名称查询"_s, u"t恤 x"_s), (QList<qint64>{1, 2}));
        const qint64 after = copySize(db, u"after.mdb"_s);
        QVERIFY2(after < before * 9 / 10, qPrintable(u"%1 → %2 bytes"_s.arg(before).arg(after)));
    }

    // The free query, which reads in a copy of the process, forked while the fill's thread works
    // on the file reads it: the fork waits for the fill's step instead of copying it half done.
    void readersCopyForkedDuringTheFillReads()
    {
        TestAppDir dir;
        earlierFile(dir, 6000);
        // Small steps, so that the fill is under way at every fork.
        const auto atOnceAgain = FillAfterTheOpen(10, -1);
        dir.db();
        const ForkedReads reads = CountTradesInForksWhile(
            dir.file(u"db17.mdb"_s), MainDb().scalar(u"SELECT count(*) FROM 交易"_s).toLongLong(), 10,
            [] { return substring::Filling(MainDb()); });
        QVERIFY2(reads.failure.isEmpty(), qPrintable(reads.failure));
        QVERIFY2(reads.forks >= 5, qPrintable(u"the fill ended after %1 forks"_s.arg(reads.forks)));
        // Nor does any other thread's allocation in SQLite hold a lock a fork could copy: none is counted.
        QCOMPARE(sqlite3_memory_used(), 0);
    }

    // The fill's commits do not wait for the disk: they hold the write lock, and an operator's write
    // waited through each slice's sync (on a busy disk, most of a second at the first login after an
    // upgrade). What they wrote is whole after the fill, as the index's own check says.
    void fillSlicesDoNotSync()
    {
        TestAppDir dir;
        earlierFile(dir, 3000);
        const auto atOnceAgain = FillAfterTheOpen(100, -1);
        SyncCount syncs;
        dir.db();
        QDeadlineTimer deadline(60000);
        while (substring::Filling(MainDb()) && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY(!substring::Filling(MainDb()));
        // About 60 slices of 100 rows (trades and their goods lines); a copy into the file syncs twice.
        QVERIFY2(syncs.onOtherThreads() < 10, qPrintable(u"%1 syncs on other threads"_s.arg(syncs.onOtherThreads())));
        for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s})
            MainDb().exec(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(index));
    }

    // A file of an earlier build whose trades are more than an open fills at once: their indexes are
    // filled after the open, in slices on a thread of their own, while this thread handles no event.
    // Meanwhile those searches read the table with LIKE alone, and rows added, changed and deleted
    // before the filling starts and on both sides of how far it stands end up in the index as they
    // are, also when the program ends half-way and the next open goes on. Filled, every search is
    // served by the index again and finds what LIKE finds, and the indexes pass their own check.
    void longTablesAreFilledAfterTheOpen()
    {
        TestAppDir dir;
        constexpr int Trades = 10000;
        earlierFile(dir, Trades);
        // No slice runs until the test lets one.
        const auto atOnceAgain = FillAfterTheOpen(Trades / 3, 0);
        const auto mark = [](const QString& index) {
            return MainDb().scalar(u"SELECT done FROM %1_fill"_s.arg(index));
        };
        const auto served = [](const QString& mode) {
            return trade::StepSearchQuery(trade::StateContact, mode, u"赵六"_s).fromWhere.contains(u" MATCH ?"_s);
        };

        Db& db = dir.db();
        QVERIFY(substring::Filling(MainDb()));
        QCOMPARE(mark(u"交易_fts"_s).toInt(), 0);
        QVERIFY(!served(u"按客户姓名查询"_s));
        QVERIFY(!served(u"按商品名称查询"_s));
        QVERIFY(substring::IndexFor(u"客户"_s, {u"姓名"_s})); // a short table: filled at once
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"王芳"_s), (QList<qint64>{1}));
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"赵六"_s).size(), Trades / 2);
        // Before the first slice.
        db.exec(u"UPDATE 交易 SET 客户姓名 = '孙八' WHERE 流水号 = 2"_s);

        // The goods lines are filled first: one slice fills them whole (the fixture's too), the
        // trades not begun.
        substring::FillForTests(2 * Trades, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!mark(u"货品列表_fts"_s).isValid(), 60000);
        QCOMPARE(mark(u"交易_fts"_s).toInt(), 0);
        QVERIFY(served(u"按商品名称查询"_s));
        QVERIFY(!served(u"按客户姓名查询"_s));

        // One slice: the trades are filled part of the way.
        substring::FillForTests(Trades / 3, 1);
        QTRY_VERIFY_WITH_TIMEOUT(mark(u"交易_fts"_s).toInt() != 0, 60000);
        const qint64 half = mark(u"交易_fts"_s).toLongLong();
        QVERIFY2(half > 10 && half < Trades - 10, qPrintable(QString::number(half)));
        // Below the mark (in the index) and above it (not yet), and a new trade.
        for (const qint64 id : {qint64(6), half, half + 1, qint64(Trades)}) {
            db.exec(u"UPDATE 交易 SET 客户姓名 = '周九', 备注 = 'moved' WHERE 流水号 = ?"_s, {id});
            db.exec(u"DELETE FROM 交易 WHERE 流水号 = ?"_s, {id + 2});
        }
        const qint64 added = db.insert(u"交易"_s, u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) VALUES ('T1', '周九', ?)"_s,
                                       {trade::StateContact});

        // The program ends half-way; the next open goes on from the mark.
        CloseDataConnections();
        Db& again = dir.db();
        QVERIFY(substring::Filling(MainDb()));
        QCOMPARE(mark(u"交易_fts"_s).toLongLong(), half);
        // The rest is filled on the fill's own thread, this one handling no event meanwhile.
        substring::FillForTests(0, -1);
        QDeadlineTimer deadline(60000);
        while (substring::Filling(MainDb()) && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY(!substring::Filling(MainDb()));
        QVERIFY(served(u"按客户姓名查询"_s));
        QVERIFY(served(u"按商品名称查询"_s));
        for (const QString& index : {u"交易_fts"_s, u"货品列表_fts"_s, u"客户_fts"_s, u"商品目录_fts"_s}) {
            QVERIFY(!again.exists(u"SELECT 1 FROM %1_fill"_s.arg(index)));
            again.exec(u"INSERT INTO %1 (%1) VALUES ('integrity-check')"_s.arg(index));
        }
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"孙八"_s), (QList<qint64>{2}));
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"周九"_s), (QList<qint64>{6, half, half + 1, Trades, added}));
        QCOMPARE(tradeSearch(u"按备注查询"_s, u"moved"_s), (QList<qint64>{6, half, half + 1, Trades}));
        const trade::TradeListQuery scarves = trade::StepSearchQuery(trade::StateContact, u"按商品名称查询"_s, u"围巾 3号"_s);
        const auto [plainSql, plainParams] = withoutIndex(scarves.fromWhere, scarves.params);
        const QList<qint64> viaIndex = ids(again, u"SELECT 交易.流水号 "_s + scarves.fromWhere + u" ORDER BY 1"_s, scarves.params);
        QCOMPARE(viaIndex, ids(again, u"SELECT 交易.流水号 "_s + plainSql + u" ORDER BY 1"_s, plainParams));
        QVERIFY2(viaIndex.size() > Trades / 50, qPrintable(QString::number(viaIndex.size())));
        int found = 0;
        const QString failure = compareAll(again, found);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100, qPrintable(QString::number(found)));
    }

    // While an index is being filled, a search narrows by it the rows it holds already (those up to
    // its mark) and reads with LIKE only the rows past the mark: the rows found are LIKE's, rows
    // changed on both sides of the mark after the fill began included, gathered or tested for each
    // listed row. The statement takes the index's rows by row number and the rest as a range of row
    // numbers, and does a fraction of the work LIKE alone does on the table.
    void searchesWhileTheIndexFills()
    {
        TestAppDir dir;
        constexpr int Trades = 10000;
        earlierFile(dir, Trades);
        // A slice fills 9 000 rows: the goods lines first, then the trades.
        const auto atOnceAgain = FillAfterTheOpen(9000, 0);
        const auto mark = [](const QString& index) { return MainDb().scalar(u"SELECT done FROM %1_fill"_s.arg(index)); };
        Db& db = dir.db();
        const auto changed = [&db](const QString& table, const QString& set, qint64 below, qint64 above) {
            for (const qint64 id : {below, above}) {
                db.exec(u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(table, set), {id});
                db.exec(u"DELETE FROM %1 WHERE rowid = ?"_s.arg(table), {id + 2});
            }
        };
        const QStringList keys = Keys + QStringList{u"赵六"_s, u"周九"_s, u"钱七"_s, u"buyer12"_s, u"围巾 3号"_s, u"紫色"_s};

        // The pages of the file a statement reads (from the disk or the connection's cache): the rows
        // it reads, and the index entries it looks rows up by.
        const auto pages = [&db](const QString& sql, const QVariantList& params) {
            sqlite3* handle = NativeHandle(db.database());
            const auto read = [handle] {
                int total = 0;
                for (const int kind : {SQLITE_DBSTATUS_CACHE_HIT, SQLITE_DBSTATUS_CACHE_MISS}) {
                    int now = 0, most = 0;
                    sqlite3_db_status(handle, kind, &now, &most, 0);
                    total += now;
                }
                return total;
            };
            const int before = read();
            ids(db, sql, params);
            return read() - before;
        };
        const auto plan = [&db](const QString& sql, const QVariantList& params) {
            QStringList lines;
            for (QSqlQuery q = db.exec(u"EXPLAIN QUERY PLAN "_s + sql, params); q.next();)
                lines << q.value(3).toString();
            return lines.join(u" | "_s);
        };
        // One search through the program's search path against LIKE alone: the same rows, for a
        // fraction of the pages (`share` %) LIKE alone reads; answers the plan of the search.
        const auto narrowed = [&](const QString& what, const trade::TradeListQuery& q, int share) {
            const QString sql = u"SELECT 交易.流水号 "_s + q.fromWhere + u" ORDER BY 1"_s;
            const auto [plainSql, plainParams] = withoutIndex(sql, q.params);
            [&] {
                QVERIFY2(sql.contains(u" MATCH ?"_s), qPrintable(what + u": "_s + sql));
                const QList<qint64> found = ids(db, sql, q.params);
                QCOMPARE(found, ids(db, plainSql, plainParams));
                QVERIFY2(!found.isEmpty(), qPrintable(what));
                const int work = pages(sql, q.params), alone = pages(plainSql, plainParams);
                QVERIFY2(work > 0 && work * 100 < alone * share,
                         qPrintable(u"%1: %2 pages, LIKE alone %3; %4"_s.arg(what).arg(work).arg(alone).arg(plan(sql, q.params))));
                qInfo().noquote() << what << work << "pages, LIKE alone" << alone;
            }();
            return plan(sql, q.params);
        };

        // The goods lines are filled first: filled part of the way, the trades not begun.
        substring::FillForTests(9000, 1);
        QTRY_COMPARE_WITH_TIMEOUT(mark(u"货品列表_fts"_s).toLongLong(), qint64(9000), 60000);
        QCOMPARE(mark(u"交易_fts"_s).toLongLong(), qint64(0));
        const qint64 added = db.insert(u"交易"_s, u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) VALUES ('T1', '周九', ?)"_s,
                                       {trade::StateContact});
        changed(u"货品列表"_s, u"名称 = '紫色围巾'"_s, 11, 9600);
        db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称) VALUES ('T1', 'Z', '紫色手套')"_s);
        QCOMPARE(tradeSearch(u"按商品名称查询"_s, u"紫色"_s),
                 (QList<qint64>{db.scalar(u"SELECT 流水号 FROM 交易 WHERE 交易编号 = (SELECT 交易编号 FROM 货品列表 WHERE rowid = 11)"_s).toLongLong(),
                                db.scalar(u"SELECT 流水号 FROM 交易 WHERE 交易编号 = (SELECT 交易编号 FROM 货品列表 WHERE rowid = 9600)"_s).toLongLong(),
                                added}));
        int found = 0, served = 0;
        QString failure = compareAll(db, found, keys, true, &served);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100 && served > 200, qPrintable(u"%1 found, %2 served"_s.arg(found).arg(served)));
        const QString goods = narrowed(u"goods lines gathered"_s, trade::TradeSearchQuery(u"按商品名称查询"_s, u"紫色"_s), 50);
        QVERIFY2(goods.contains(u"MULTI-INDEX OR"_s) && goods.contains(u"USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)"_s), qPrintable(goods));
        // Each listed trade tested: its goods lines looked up by trade, each tested against the index's
        // rows and the mark before LIKE reads it.
        GatherForFewListedUpTo(-1);
        const trade::TradeListQuery each = trade::StepSearchQuery(trade::StateContact, u"按商品名称查询"_s, u"紫色"_s);
        GatherForFewListedUpTo(1000);
        QVERIFY2(each.fromWhere.contains(u"+货品列表.rowid"_s), qPrintable(each.fromWhere));
        const QString perRow = narrowed(u"goods lines of each trade"_s, each, 75);
        QVERIFY2(perRow.contains(u"SEARCH 货品列表 USING INDEX ix_货品列表_交易编号"_s) && perRow.contains(u"SCAN 货品列表_fts VIRTUAL TABLE"_s)
                     && !perRow.split(u" | "_s).contains(u"SCAN 货品列表"_s) && !perRow.contains(u"MULTI-INDEX OR"_s),
                 qPrintable(perRow));

        // The goods lines whole, the trades filled part of the way.
        substring::FillForTests(9000, 2);
        QTRY_COMPARE_WITH_TIMEOUT(mark(u"交易_fts"_s).toLongLong(), qint64(9000), 60000);
        QVERIFY(!mark(u"货品列表_fts"_s).isValid());
        changed(u"交易"_s, u"客户姓名 = '周九', 备注 = 'moved'"_s, 7, 9500);
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"周九"_s), (QList<qint64>{7, 9500, added}));
        failure = compareAll(db, found, keys, true, &served);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(found > 100 && served > 200, qPrintable(u"%1 found, %2 served"_s.arg(found).arg(served)));
        const QString gathered = narrowed(u"trade search"_s, trade::TradeSearchQuery(u"按客户姓名查询"_s, u"周九"_s), 50);
        // The rows of the index looked up by row number, the rows past the mark read as one range.
        QVERIFY2(gathered.contains(u"MULTI-INDEX OR"_s) && gathered.contains(u"USING INTEGER PRIMARY KEY (rowid=?)"_s)
                     && gathered.contains(u"USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)"_s) && gathered.contains(u"VIRTUAL TABLE"_s),
                 qPrintable(gathered));
        // A word's share of the table is judged on the filled part: 赵六 is in every second trade.
        const substring::RowsGathered common =
            substring::RowsFound(substring::ServingIndex(u"交易"_s, {u"客户姓名"_s}), substring::MatchQuery(u"赵六"_s));
        QVERIFY2(common.found > 4800 && common.found < 5200 && common.unfilled > 900 && common.unfilled < 1100,
                 qPrintable(u"%1 found, %2 unfilled"_s.arg(common.found).arg(common.unfilled)));

        // Filled: the whole index serves the searches, and holds the rows changed meanwhile.
        substring::FillForTests(0, -1);
        QTRY_VERIFY_WITH_TIMEOUT(!substring::Filling(MainDb()), 120000);
        const trade::TradeListQuery whole = trade::TradeSearchQuery(u"按商品名称查询"_s, u"紫色"_s);
        QVERIFY(whole.fromWhere.contains(u" MATCH ?"_s) && !whole.fromWhere.contains(u"SELECT done"_s));
        QCOMPARE(ids(db, u"SELECT 交易.流水号 "_s + whole.fromWhere + u" ORDER BY 1"_s, whole.params).size(), 3);
        QCOMPARE(tradeSearch(u"按客户姓名查询"_s, u"周九"_s), (QList<qint64>{7, 9500, added}));
    }

    // A file written by an earlier build has no index: the first open makes and fills it. Other tools
    // without the tokenizer can still write to the tables afterwards.
    void earlierFileAndPlainTools()
    {
        QTemporaryDir temp;
        const QString path = temp.filePath(u"db17.mdb"_s);
        CreateDataFile(path, schema::DbFile::Main);
        const auto plainInsert = [&path](const QString& no, const QString& name) {
            QString error;
            {
                QSqlDatabase plain = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plain"_s);
                plain.setDatabaseName(path);
                QVERIFY(plain.open());
                QSqlQuery q(plain);
                if (!q.exec(u"INSERT INTO 交易 (交易编号, 客户姓名, 交易状态) VALUES ('%1', '%2', '%3')"_s.arg(no, name, trade::StateContact)))
                    error = q.lastError().text();
                plain.close();
            }
            QSqlDatabase::removeDatabase(u"plain"_s);
            QCOMPARE(error, QString());
        };
        plainInsert(u"T1"_s, u"王芳"_s);
        const auto closed = qScopeGuard([] { CloseDataConnections(); });
        {
            Db& db = openAsProgram(path);
            QVERIFY(db.exists(u"SELECT 1 FROM sqlite_schema WHERE name = '交易_fts'"_s));
            const trade::TradeListQuery q = trade::StepSearchQuery(trade::StateContact, u"按客户姓名查询"_s, u"芳"_s);
            QCOMPARE(ids(db, u"SELECT 交易.流水号 "_s + q.fromWhere, q.params), QList<qint64>{1});
            CloseDataConnections();
        }
        // The plain connection wrote without the triggers, so the index lacks the new row; that the
        // next open leaves it so shows that an index in step is not refilled at every start (at a
        // million trades that would take minutes).
        plainInsert(u"T2"_s, u"李芳"_s);
        {
            Db& db = openAsProgram(path);
            const trade::TradeListQuery q = trade::StepSearchQuery(trade::StateContact, u"按客户姓名查询"_s, u"芳"_s);
            QCOMPARE(ids(db, u"SELECT 交易.流水号 "_s + q.fromWhere, q.params), QList<qint64>{1});
            QCOMPARE(db.scalar(u"SELECT count(*) FROM 交易 WHERE 客户姓名 LIKE '%芳%'"_s).toInt(), 2);
        }
        // The index tables are none of the described tables.
        QVERIFY(substring::IsIndexTable(u"交易_fts"_s));
        QVERIFY(substring::IsIndexTable(u"交易_fts_data"_s));
        QVERIFY(!substring::IsIndexTable(u"交易"_s));
        QVERIFY(!substring::IsIndexTable(u"货品列表"_s));
    }
};

QUORVEL_TEST(substringindex, TestSubstringIndex)
#include "tst_substringindex.moc"
