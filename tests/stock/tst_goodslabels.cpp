// Goods labels: the number of labels asked for and the scratch rows it writes, the template the
// settings choose, and the label sheets the catalogue window previews, whose bar codes are read back
// from their bars.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Rights.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/Money.h"
#include "reports/TForm_PackageBill.h"
#include "reports/engine/ReportExport.h"
#include "stock/GoodsLabels.h"
#include "stock/TForm_goodsList.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

qint64 AddGoods(Db& db, const QString& code, const QString& name, const QString& goodsClass, const QString& barcode)
{
    return db.insert(u"商品目录"_s, u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 规格, 会员价, 零售价, 条码) "
                     "VALUES (?, ?, ?, '大号', ?, ?, ?)"_s,
                     {code, name, goodsClass, Money::parse(u"55")->toDb(), Money::parse(u"66.6")->toDb(), barcode});
}

int LabelRows(Db& db) { return db.scalar(u"SELECT COUNT(*) FROM 条码"_s).toInt(); }

// The Code 128 symbol characters by their bar and space widths in modules.
const QStringList Code128Patterns{
    u"212222"_s, u"222122"_s, u"222221"_s, u"121223"_s, u"121322"_s, u"131222"_s, u"122213"_s, u"122312"_s,
    u"132212"_s, u"221213"_s, u"221312"_s, u"231212"_s, u"112232"_s, u"122132"_s, u"122231"_s, u"113222"_s,
    u"123122"_s, u"123221"_s, u"223211"_s, u"221132"_s, u"221231"_s, u"213212"_s, u"223112"_s, u"312131"_s,
    u"311222"_s, u"321122"_s, u"321221"_s, u"312212"_s, u"322112"_s, u"322211"_s, u"212123"_s, u"212321"_s,
    u"232121"_s, u"111323"_s, u"131123"_s, u"131321"_s, u"112313"_s, u"132113"_s, u"132311"_s, u"211313"_s,
    u"231113"_s, u"231311"_s, u"112133"_s, u"112331"_s, u"132131"_s, u"113123"_s, u"113321"_s, u"133121"_s,
    u"313121"_s, u"211331"_s, u"231131"_s, u"213113"_s, u"213311"_s, u"213131"_s, u"311123"_s, u"311321"_s,
    u"331121"_s, u"312113"_s, u"312311"_s, u"332111"_s, u"314111"_s, u"221411"_s, u"431111"_s, u"111224"_s,
    u"111422"_s, u"121124"_s, u"121421"_s, u"141122"_s, u"141221"_s, u"112214"_s, u"112412"_s, u"122114"_s,
    u"122411"_s, u"142112"_s, u"142211"_s, u"241211"_s, u"221114"_s, u"413111"_s, u"241112"_s, u"134111"_s,
    u"111242"_s, u"121142"_s, u"121241"_s, u"114212"_s, u"124112"_s, u"124211"_s, u"411212"_s, u"421112"_s,
    u"421211"_s, u"212141"_s, u"214121"_s, u"412121"_s, u"111143"_s, u"111341"_s, u"131141"_s, u"114113"_s,
    u"114311"_s, u"411113"_s, u"411311"_s, u"113141"_s, u"114131"_s, u"311141"_s, u"411131"_s, u"211412"_s,
    u"211214"_s, u"211232"_s};

// Reads a Code 128 symbol back from its bars as a scanner would: widths in modules, symbol characters,
// the check character, then the data in code sets A, B and C. Empty when the bars are no valid symbol.
QString DecodeCode128(const QList<QRectF>& bars)
{
    if (bars.size() < 4)
        return {};
    // Every start character opens with a bar two modules wide.
    const double module = bars.first().width() / 2;
    QString widths;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        widths += QString::number(std::lround(bars[i].width() / module));
        if (i + 1 < bars.size())
            widths += QString::number(std::lround((bars[i + 1].left() - bars[i].right()) / module));
    }
    if (!widths.endsWith(u"2331112"_s))
        return {};
    widths.chop(7);
    if (widths.size() % 6)
        return {};
    QList<int> values;
    for (qsizetype i = 0; i < widths.size(); i += 6) {
        const qsizetype v = Code128Patterns.indexOf(widths.mid(i, 6));
        if (v < 0)
            return {};
        values << int(v);
    }
    if (values.size() < 3 || values.first() < 103)
        return {};
    int sum = values.first();
    for (qsizetype i = 1; i + 1 < values.size(); ++i)
        sum += int(i) * values[i];
    if (sum % 103 != values.last())
        return {};
    QString text;
    char set = values.first() == 103 ? 'A' : values.first() == 104 ? 'B' : 'C';
    for (qsizetype i = 1; i + 1 < values.size(); ++i) {
        const int v = values[i];
        if (v == 99 || v == 100 || v == 101) {
            set = v == 99 ? 'C' : v == 100 ? 'B' : 'A';
            continue;
        }
        if (set == 'C')
            text += u"%1"_s.arg(v, 2, 10, QChar(u'0'));
        else if (set == 'B' || v < 64)
            text += QChar(v + 32);
        else
            text += QChar(v - 64);
    }
    return text;
}

// The label report the next preview shows, read when its pages are ready, and the sheet kept as a PDF
// when pictures are asked for.
struct PreviewedLabels {
    QString templateFile;
    QList<report::PreparedPage> pages;
    qsizetype rows = -1;
};

void CaptureLabels(PreviewedLabels& seen, const QString& pdfName = {})
{
    OnNextModal([&seen, pdfName](QWidget* modal) {
        auto* holder = modal->parent()->findChild<TForm_PackageBill*>();
        if (!holder)
            return;
        report::Report& r = holder->frReport1;
        if (!QTest::qWaitFor([&] { return r.isPrepared(); }))
            return;
        seen.templateFile = QFileInfo(r.fileName()).fileName();
        seen.pages = r.pages();
        seen.rows = r.source(u"frDBDataSet1"_s) ? r.source(u"frDBDataSet1"_s)->rowCount() : -1;
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (!pdfName.isEmpty() && !dir.isEmpty())
            report::ExportPages(r.pages(), report::ExportFormat::Pdf, QDir(dir).filePath(pdfName));
    });
}

QStringList DecodedBars(const QList<report::PreparedPage>& pages)
{
    QStringList codes;
    for (const report::PreparedPage& page : pages)
        for (const report::PageItem& item : page.items)
            if (item.kind == report::PageItem::Kind::Bars)
                codes << DecodeCode128(item.bars);
    return codes;
}

void click(QWidget& w, const char* button) { Child<QAbstractButton>(&w, button)->click(); }

} // namespace

class TestGoodsLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ResetModalDriver();
        SetCurrentSession({.rights = AllRights});
    }
    void cleanup() { SetCurrentSession({}); }

    // n labels take (n + 1) / 2 scratch rows of the item; a count outside 1 to 1000 writes nothing.
    void countsAndRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows"); // -1: refused
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("2") << u"2"_s << 1;
        QTest::newRow("3") << u"3"_s << 2;
        QTest::newRow("blanks around") << u" 7 "_s << 4;
        QTest::newRow("1000") << u"1000"_s << 500;
        QTest::newRow("0") << u"0"_s << -1;
        QTest::newRow("-2") << u"-2"_s << -1;
        QTest::newRow("1001") << u"1001"_s << -1;
        QTest::newRow("not a number") << u"2a"_s << -1;
        QTest::newRow("decimal") << u"1.5"_s << -1;
    }

    void countsAndRows()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        TestAppDir dir;
        const qint64 id = AddGoods(dir.db(), u"SP-1"_s, u"茶盘"_s, u"茶具"_s, u"6901234567892"_s);
        dir.db().exec(u"INSERT INTO 条码 (商品编号) VALUES ('OLD')"_s);
        int count = 0;
        try {
            count = stock::ParseLabelCount(typed);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"请输入数字！"_s);
            QCOMPARE(rows, -1);
            return;
        }
        QVERIFY(rows > 0);
        const report::DataSource written = stock::WriteItemLabelRows(dir.db(), id, count);
        QCOMPARE(written.rowCount(), rows);
        QCOMPARE(LabelRows(dir.db()), rows); // the old scratch row is gone
        QCOMPARE(dir.db().scalar(u"SELECT COUNT(*) FROM 条码 WHERE 商品编号 = 'SP-1' AND 商品名称 = '茶盘' AND 规格 = '大号' "
                                 "AND 会员价 = '55' AND 零售价 = '66.6' AND 条码 = '6901234567892'"_s)
                     .toInt(),
                 rows);
    }

    void templateFollowsTheSetting_data()
    {
        QTest::addColumn<QVariant>("memberPrice"); // invalid: no settings row
        QTest::addColumn<QString>("file");
        QTest::newRow("no settings row") << QVariant() << u"barcode.frf"_s;
        QTest::newRow("member price on") << QVariant(1) << u"barcode.frf"_s;
        QTest::newRow("member price off") << QVariant(0) << u"_barcode.frf"_s;
    }

    void templateFollowsTheSetting()
    {
        QFETCH(QVariant, memberPrice);
        QFETCH(QString, file);
        TestAppDir dir;
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        if (memberPrice.isValid())
            dir.db().exec(u"INSERT INTO 基本信息 (打印会员价) VALUES (?)"_s, {memberPrice});
        QCOMPARE(stock::LabelTemplateFile(dir.db()), file);
    }

    // The labels of the current item: the count asked, Cancel and a bad count print nothing, the sheet
    // follows the setting and its bar codes read back as the item's bar code.
    void itemLabelsFromTheWindow()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"SP-1"_s, u"茶盘"_s, u"茶具"_s, u"6901234567892"_s);
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        dir.db().exec(u"INSERT INTO 基本信息 (打印会员价) VALUES (0)"_s);
        TForm_goodsList w;

        msg.answerText(QString()); // Cancel
        click(w, "SpeedButton8");
        msg.answerText(u"1001"_s);
        click(w, "SpeedButton8");
        QCOMPARE(msg.infoTexts(), QStringList{u"请输入数字！"_s});
        QCOMPARE(msg.shown().first().caption, u"输入打印数目"_s);
        QCOMPARE(LabelRows(dir.db()), 0);

        PreviewedLabels seen;
        CaptureLabels(seen, u"labels-item.pdf"_s);
        msg.answerText(u"3"_s);
        click(w, "SpeedButton8");
        QVERIFY(AllModalsHandled());
        QCOMPARE(LabelRows(dir.db()), 2);
        QCOMPARE(seen.templateFile, u"_barcode.frf"_s);
        QCOMPARE(seen.rows, 2);
        QCOMPARE(DecodedBars(seen.pages), QStringList(4, u"6901234567892"_s)); // two labels a row
    }

    // The labels of the list follow the class chosen in the tree; without a template nothing shows.
    void listLabelsOfAClass()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A-1"_s, u"茶盘"_s, u"茶具"_s, u"A1"_s);
        AddGoods(dir.db(), u"A-2"_s, u"茶杯"_s, u"茶具"_s, u"A2"_s);
        AddGoods(dir.db(), u"B-1"_s, u"砚台"_s, u"文具"_s, u"B1"_s);
        dir.db().exec(u"UPDATE 基本信息 SET 打印会员价 = 1"_s);
        dir.db().exec(u"INSERT INTO 商品分类目录 (类别) VALUES ('茶具'), ('文具')"_s);
        TForm_goodsList w;
        auto* tree = Child<QTreeWidget>(&w, "TreeView1");
        const QList<QTreeWidgetItem*> nodes = tree->findItems(u"茶具"_s, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(nodes.size(), 1);
        w.TreeView1Click(nodes.first());

        PreviewedLabels seen;
        CaptureLabels(seen, u"labels-list.pdf"_s);
        click(w, "SpeedButton7");
        QVERIFY(AllModalsHandled());
        QCOMPARE(seen.templateFile, u"barcode.frf"_s);
        QCOMPARE(seen.rows, 2);
        QCOMPARE(DecodedBars(seen.pages), (QStringList{u"A1"_s, u"A1"_s, u"A2"_s, u"A2"_s}));
        QCOMPARE(LabelRows(dir.db()), 0); // the list's labels read the catalogue itself

        QVERIFY(QFile::remove(ReportFilePath(u"barcode.frf"_s)));
        click(w, "SpeedButton7"); // no template: no preview, no message
        QVERIFY(msg.shown().isEmpty());
    }
};

QUORVEL_TEST(goodslabels, TestGoodsLabels)
#include "tst_goodslabels.moc"
