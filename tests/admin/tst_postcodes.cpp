// The postcode and area-code lookup: the seeded rows, the contains search, the sort toggle and the
// CSV import.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Postcodes.h"
#include "admin/TForm_Code.h"
#include "data/DbError.h"
#include "data/Gbk.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Replaces the seeded rows, so that a test's expected lists and counts depend on its own rows
// alone. The values are bound, which lets O'Hare and 100% through unchanged.
void useRows(Db& ref, const QList<ZipRow>& rows)
{
    ref.exec(u"DELETE FROM zip"_s);
    for (const ZipRow& r : rows)
        ref.exec(u"INSERT INTO zip (省, 地区, 区号, 邮编) VALUES (?, ?, ?, ?)"_s,
                 {r.province, r.area, r.areaCode, r.postcode});
}

// The order here is the order the searches are expected to return. The last row is made for the
// awkward keys: an apostrophe, a percent sign, and an area code that shares the digits 571 with
// Hangzhou's 0571.
const QList<ZipRow> Fixture{
    {u"浙江省"_s, u"杭州"_s, u"0571"_s, u"310000"_s},
    {u"广东省"_s, u"广州"_s, u"020"_s, u"510000"_s},
    {u"四川省"_s, u"成都"_s, u"028"_s, u"610000"_s},
    {u"测试"_s, u"O'Hare"_s, u"5710"_s, u"100%"_s},
};

QStringList areas(const QList<ZipRow>& rows)
{
    QStringList result;
    for (const ZipRow& r : rows)
        result << r.area;
    return result;
}

// Writes to one fixed name, so a second call replaces the first file under the same path. The file
// is closed when f goes out of scope, before the caller reads it.
QString writeFile(const TestAppDir& dir, const QByteArray& bytes)
{
    const QString path = dir.file(u"zip.csv"_s);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

class TestPostcodes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seededRowsAreTheCapitals()
    {
        TestAppDir dir;
        // An empty key lists the whole table, here the 31 seeded rows.
        const QList<ZipRow> rows = FindZipRows(dir.ref(), {});
        QCOMPARE(rows.size(), 31);
        QVERIFY(rows.contains(ZipRow{u"北京市"_s, u"北京"_s, u"010"_s, u"100000"_s}));
        QVERIFY(rows.contains(ZipRow{u"新疆维吾尔自治区"_s, u"乌鲁木齐"_s, u"0991"_s, u"830000"_s}));
        for (const ZipRow& r : rows) {
            QVERIFY2(r.postcode.size() == 6 && r.postcode.endsWith(u"0000"_s), qPrintable(r.area));
            // The leading zero survives only while area codes are kept as text.
            QVERIFY2(r.areaCode.startsWith(u'0'), qPrintable(r.area));
        }
    }

    void search_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("blanks list all") << u"   "_s << QStringList{u"杭州"_s, u"广州"_s, u"成都"_s, u"O'Hare"_s};
        // Found inside 0571 and inside 5710: the key may stand anywhere in the field.
        QTest::newRow("area code and postcode") << u"571"_s << QStringList{u"杭州"_s, u"O'Hare"_s};
        QTest::newRow("province") << u"四川"_s << QStringList{u"成都"_s};
        // The key is in lower case and the row has O'H, so letter case does not matter.
        QTest::newRow("apostrophe as itself") << u"o'h"_s << QStringList{u"O'Hare"_s};
        // As a wildcard the % would let "0%" match the other rows too, since they contain zeros.
        QTest::newRow("percent as itself") << u"0%"_s << QStringList{u"O'Hare"_s};
        // As a wildcard the underscore would match any row with a character in it; taken as itself
        // it matches none.
        QTest::newRow("underscore as itself") << u"_"_s << QStringList{};
    }

    void search()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, found);
        TestAppDir dir;
        useRows(dir.ref(), Fixture);
        QCOMPARE(areas(FindZipRows(dir.ref(), key)), found);
    }

    void windowFiltersCountsAndSorts()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        useRows(dir.ref(), Fixture);
        TForm_Code w;
        auto* status = Child<QStatusBar>(&w, "StatusBar1");
        auto* grid = Child<QTableView>(&w, "DBGrid1");
        QCOMPARE(status->currentMessage(), u" 总条目：4"_s);
        QTest::keyClicks(Child<QLineEdit>(&w, "Edit1"), u"571"_s); // narrowed on every stroke
        QCOMPARE(status->currentMessage(), u" 总条目：2"_s);
        // Lifts the search, so that the sort below runs over the four rows again.
        Child<QLineEdit>(&w, "Edit1")->clear();

        auto firstAreas = [&] {
            QStringList r;
            for (int i = 0; i < grid->model()->rowCount(); ++i)
                r << grid->model()->index(i, 2).data().toString();
            return r;
        };
        const QStringList ascending{u"020"_s, u"028"_s, u"0571"_s, u"5710"_s};
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // The first click on a column sorts ascending and further clicks on it turn the order
        // round, hence three rounds.
        for (const QStringList& expected : {ascending, descending, ascending}) {
            // Emits the header's own signal, which stands in for a mouse click on the column.
            grid->horizontalHeader()->sectionClicked(2);
            QCOMPARE(firstAreas(), expected);
        }
        // The last order was ascending, so a toggle carried over from column 2 would give
        // descending here.
        grid->horizontalHeader()->sectionClicked(3); // another column starts ascending
        QVERIFY(!w.sortOrder().descending);
        QCOMPARE(msg.infoTexts(), QStringList{});
    }

    void import()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        // Holds the same row as the first data line of the file, to show that a repeated row is
        // skipped.
        useRows(dir.ref(), {Fixture[0]});
        const QString path = writeFile(
            dir, ToGbk(u"省,地区,区号,邮编\r\n浙江省,杭州,0571,310000\r\n\"江苏省\",\"苏州, 姑苏\",0512,215000\r\n\r\n"_s));
        msg.answerText(path);
        TForm_Code w;
        Child<QPushButton>(&w, "ImportButton")->click();
        QCOMPARE(msg.infoTexts(), QStringList{u"导入完成，新增1条记录。"_s}); // the row already held is not doubled
        QCOMPARE(areas(FindZipRows(dir.ref(), {})), (QStringList{u"杭州"_s, u"苏州, 姑苏"_s}));
        QCOMPARE(Child<QStatusBar>(&w, "StatusBar1")->currentMessage(), u" 总条目：2"_s);

        // A short line refuses the whole file.
        writeFile(dir, u"福建省,厦门,0592,361000\n福建省,泉州\n"_s.toUtf8());
        try {
            ImportZipCsv(dir.ref(), path);
            QFAIL("a line of two fields was taken");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"第2行不是“省,地区,区号,邮编”四列，没有导入任何数据。"_s);
        }
        QCOMPARE(FindZipRows(dir.ref(), {}).size(), 2);
    }
};

QUORVEL_TEST(postcodes, TestPostcodes)
#include "tst_postcodes.moc"
