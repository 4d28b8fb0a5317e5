// The search-mode helper: each kind of mode run against a small stock table, typed wildcards and
// quotes taken literally, the refusals of an empty text and of a number that is none, and the
// condition joined to a filter of the list.

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/SearchModes.h"
#include "data/DbError.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves both as the caption of the last mode and as the table's fallback, so the two can't drift
// apart.
const QString Fuzzy = u"模糊查询"_s;

const SearchModeTable& stockModes()
{
    // Built on the first call and shared by every test as a const reference. The order of the rows
    // is the order captions() must return. Several columns in one mode are alternatives: a hit in
    // one is enough. The mode with a SearchRelation looks for 经办人 in 出库单 and reaches the stock
    // rows through 商品编号.
    static const SearchModeTable modes(
        u"库存"_s,
        {
            {u"显示全部"_s, SearchKind::All, {}},
            {u"按编号查询"_s, SearchKind::Contains, {u"商品编号"_s}},
            {u"按类别查询"_s, SearchKind::Exact, {u"所属类别"_s}},
            {u"按库存量查询"_s, SearchKind::WholeNumber, {u"库存"_s}},
            {u"按经办人查询"_s, SearchKind::Contains, {u"经办人"_s}, SearchRelation{u"出库单"_s, u"商品编号"_s, u"商品编号"_s}},
            {Fuzzy, SearchKind::Contains, {u"商品名称"_s, u"规格"_s, u"备注"_s}},
        },
        Fuzzy);
    return modes;
}

// The remark is a QVariant so that a row can store NULL. All values are bound, so quotes and
// backslashes arrive in the table unchanged.
void addStock(Db& db, const QString& code, const QString& name, const QString& size, const QVariant& remark,
              const QString& goodsClass, int onHand)
{
    db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 规格, 备注, 所属类别, 库存) VALUES (?, ?, ?, ?, ?, ?)"_s,
            {code, name, size, remark, goodsClass, onHand});
}

// Texts that hold what SQL treats specially, a NULL column, and stock-out rows for the related mode.
void fixture(Db& db)
{
    addStock(db, u"A1"_s, u"纯棉T恤"_s, u"XL_2"_s, u"100%棉 tee"_s, u"Shirts"_s, 5);
    addStock(db, u"A2"_s, u"老王's茶"_s, u"500g"_s, u"c:\\tea"_s, u"茶"_s, -3);
    // A null QVariant of string type is bound as SQL NULL. Comparing it gives NULL, which must not
    // hide a hit in another column: 茶 still finds B1 by its name.
    addStock(db, u"B1"_s, u"绿茶"_s, u"250g"_s, QVariant(QMetaType::fromType<QString>()), u"茶"_s, 5);
    // B1 has two rows here, and 张三 is also part of 张三丰, so a search for 张三 must give A1 and B1. A2
    // has no row at all.
    for (const auto& [code, by] : {std::pair{u"A1"_s, u"张三"_s}, std::pair{u"B1"_s, u"李四"_s},
                                   std::pair{u"B1"_s, u"张三丰"_s}})
        db.exec(u"INSERT INTO 出库单 (单据编号, 商品编号, 经办人) VALUES ('ck-1', ?, ?)"_s, {code, by});
}

QStringList codes(Db& db, const SearchCondition& c)
{
    QStringList found;
    // where() brings its own WHERE and is empty for an empty condition, which then selects the
    // whole table. The fixed order lets the result be compared with a plain list.
    QSqlQuery q = db.exec(u"SELECT 商品编号 FROM 库存"_s + c.where() + u" ORDER BY 商品编号"_s, c.params);
    while (q.next())
        found << q.value(0).toString();
    return found;
}

} // namespace

class TestSearchModes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs modes() once for each row added here. A row with a refusal expects an
    // exception, and its found list is then not looked at.
    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asTyped");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("refusal");
        const QStringList none;
        const QStringList all{u"A1"_s, u"A2"_s, u"B1"_s};
        const QString empty = u"请输入查询内容后再查询！"_s;
        const QString number = u"请输入数字！"_s;

        QTest::newRow("fuzzy: name") << Fuzzy << u"茶"_s << false << QStringList{u"A2"_s, u"B1"_s} << QString();
        QTest::newRow("fuzzy: another column") << Fuzzy << u"250"_s << false << QStringList{u"B1"_s} << QString();
        QTest::newRow("fuzzy: two columns of one row, listed once") << Fuzzy << u"棉"_s << false
                                                                   << QStringList{u"A1"_s} << QString();
        QTest::newRow("fuzzy: letters in any case") << Fuzzy << u"xl"_s << false << QStringList{u"A1"_s} << QString();
        // The trailing blank makes this caption differ from the fuzzy one, so the search gets
        // there through the fallback.
        QTest::newRow("unknown caption: fuzzy") << u"模糊查询 "_s << u"g"_s << false << QStringList{u"A2"_s, u"B1"_s}
                                                << QString();
        // As a wildcard the % would match whatever follows a 0, so 500g and 250g would bring in A2
        // and B1; taken literally, only the 100% of A1 fits.
        QTest::newRow("% literal") << Fuzzy << u"0%"_s << false << QStringList{u"A1"_s} << QString();
        QTest::newRow("_ literal") << Fuzzy << u"L_"_s << false << QStringList{u"A1"_s} << QString();
        QTest::newRow("\\ literal") << Fuzzy << u"c:\\"_s << false << QStringList{u"A2"_s} << QString();
        QTest::newRow("quote") << Fuzzy << u"'s"_s << false << QStringList{u"A2"_s} << QString();
        QTest::newRow("blanks dropped") << Fuzzy << u" 绿茶\t"_s << false << QStringList{u"B1"_s} << QString();
        // The blank kept at the end matches nothing, while the trimmed text in the row before
        // finds B1.
        QTest::newRow("blanks as typed") << Fuzzy << u"绿茶 "_s << true << none << QString();
        QTest::newRow("one column") << u"按编号查询"_s << u"a"_s << false << QStringList{u"A1"_s, u"A2"_s}
                                    << QString();
        QTest::newRow("exact: whole value, any case") << u"按类别查询"_s << u"shirts"_s << false
                                                      << QStringList{u"A1"_s} << QString();
        QTest::newRow("exact: part of a value") << u"按类别查询"_s << u"Shirt"_s << false << none << QString();
        QTest::newRow("number") << u"按库存量查询"_s << u"5"_s << false << QStringList{u"A1"_s, u"B1"_s} << QString();
        QTest::newRow("negative number, blanks") << u"按库存量查询"_s << u" -3 "_s << false << QStringList{u"A2"_s}
                                                 << QString();
        QTest::newRow("number with letters") << u"按库存量查询"_s << u"12a"_s << false << none << number;
        QTest::newRow("decimal is no whole number") << u"按库存量查询"_s << u"1.5"_s << false << none << number;
        QTest::newRow("related rows") << u"按经办人查询"_s << u"张三"_s << false << QStringList{u"A1"_s, u"B1"_s}
                                      << QString();
        // 王 occurs in the name of A2, but this mode looks only at 经办人 in the related rows.
        QTest::newRow("related rows, none") << u"按经办人查询"_s << u"王"_s << false << none << QString();
        QTest::newRow("show all with a text") << u"显示全部"_s << u"x"_s << false << all << QString();
        QTest::newRow("empty") << Fuzzy << QString() << false << none << empty;
        QTest::newRow("blanks only") << Fuzzy << u" \t "_s << false << none << empty;
        QTest::newRow("empty as typed") << Fuzzy << QString() << true << none << empty;
        // Showing all ignores what the text says, yet still refuses an empty one.
        QTest::newRow("empty, show all") << u"显示全部"_s << QString() << false << none << empty;
        QTest::newRow("empty before number") << u"按库存量查询"_s << u"  "_s << false << none << empty;
    }

    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(bool, asTyped);
        QFETCH(QStringList, found);
        QFETCH(QString, refusal);
        // Each data row gets its own directory and database, so the fixture's rows don't pile up.
        TestAppDir dir;
        fixture(dir.db());
        const SearchText how = asTyped ? SearchText::AsTyped : SearchText::Trimmed;
        try {
            const SearchCondition c = stockModes().condition(mode, typed, how);
            QVERIFY2(refusal.isEmpty(), "no refusal");
            // Every placeholder needs its own parameter: a fuzzy search repeats the text for each
            // column.
            QCOMPARE(c.sql.count(u'?'), c.params.size());
            QCOMPARE(codes(dir.db(), c), found);
        } catch (const DbError& e) {
            // A database error fails the row here instead of being compared with the expected
            // refusal.
            QFAIL(qPrintable(e.message()));
        } catch (const AppError& e) {
            // Also catches an unexpected refusal: the expected text is then empty and differs from
            // the message.
            QCOMPARE(e.message(), refusal);
        }
    }

    void captionsAndFallback()
    {
        QCOMPARE(stockModes().captions(), (QStringList{u"显示全部"_s, u"按编号查询"_s, u"按类别查询"_s, u"按库存量查询"_s,
                                                       u"按经办人查询"_s, Fuzzy}));
        QCOMPARE(stockModes().mode(u"按编号查询"_s).columns, QStringList{u"商品编号"_s});
        QCOMPARE(stockModes().mode(u"something typed"_s).caption, Fuzzy);
        QVERIFY(stockModes().condition(u"显示全部"_s, u"x"_s).isEmpty());
    }

    // A search inside a filtered list: the filter holds for every alternative of the search.
    void joinedToAFilter()
    {
        TestAppDir dir;
        fixture(dir.db());
        // "e" is in the last searched column of A1 (another class) and A2.
        const SearchCondition filter = EqualsCondition(u"库存"_s, u"所属类别"_s, u"茶"_s);
        const SearchCondition search = stockModes().condition(Fuzzy, u"e"_s);
        QCOMPARE(codes(dir.db(), search), (QStringList{u"A1"_s, u"A2"_s}));
        // AND binds tighter than OR, so andWhere() has to keep the search's alternatives together;
        // otherwise A1, a shirt, would pass through its remark alone. The parameters are bound by
        // position, so the filter's come first, as in the SQL.
        QSqlQuery q = dir.db().exec(u"SELECT 商品编号 FROM 库存"_s + filter.where() + search.andWhere()
                                        + u" ORDER BY 商品编号"_s,
                                    filter.params + search.params);
        QStringList found;
        while (q.next())
            found << q.value(0).toString();
        QCOMPARE(found, QStringList{u"A2"_s});
        const SearchCondition shirts = EqualsCondition(u"库存"_s, u"所属类别"_s, u"shirts"_s);
        QCOMPARE(codes(dir.db(), shirts), QStringList{u"A1"_s});
        // Empty conditions add no text, so callers can append them without leaving a dangling
        // WHERE or AND.
        QCOMPARE(SearchCondition().where(), QString());
        QCOMPARE(SearchCondition().andWhere(), QString());
    }
};

QUORVEL_TEST(searchmodes, TestSearchModes)
#include "tst_searchmodes.moc"
