// The templates a fresh app dir holds: each loads, carries every memo its document fills, binds the
// holder's data source names, and prints rows read from the data file without an unresolved field,
// with its boxes inside the margins and apart from each other.

#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "data/Money.h"
#include "reports/TForm_PackageBill.h"
#include "reports/engine/Report.h"
#include "reports/engine/ReportExport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using report::PageItem;
using report::PreparedPage;

namespace {

// The parse result is dereferenced unchecked, so the text has to be a valid number. Going through
// Money gives the rows the same stored form that the application reads back.
QVariant Cash(const char* text)
{
    return Money::parse(QString::fromLatin1(text))->toDb();
}

// Name, price and total are taken as given and nothing is multiplied here, so the caller keeps
// total equal to price times quantity, as in 35.8 x 3 = 107.4. The discount of 1 goes through the
// same money conversion as the price.
void AddGoodsLine(Db& db, const QString& trade, const QString& code, const QString& name, const char* price, int qty,
    const char* total)
{
    db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
            "VALUES (?, ?, ?, '500g', '袋', ?, ?, ?, ?)"_s,
        { trade, code, name, Cash(price), qty, Cash("1"), Cash(total) });
}

// A few rows of every table the templates print.
void Seed(Db& db)
{
    // JY-001 gets 2 + 1 + 3 = 6 pieces for 173 + 120 + 107.4 = 400.4, and JY-002 gets 2 pieces for
    // 240. The printed sums checked in documentsAsPrinted rest on these figures, so change both
    // together.
    AddGoodsLine(db, u"JY-001"_s, u"SP-0001"_s, u"云南普洱茶饼（熟茶）"_s, "86.5", 2, "173");
    AddGoodsLine(db, u"JY-001"_s, u"SP-0002"_s, u"安溪铁观音"_s, "120", 1, "120");
    AddGoodsLine(db, u"JY-001"_s, u"SP-0003"_s, u"紫砂茶杯两只装"_s, "35.8", 3, "107.4");
    AddGoodsLine(db, u"JY-002"_s, u"SP-0002"_s, u"安溪铁观音"_s, "120", 2, "240");
    // The three bill tables take one INSERT, but 出库单 names its price and total columns
    // differently. Column names cannot be bound as parameters, so they are put into the text with
    // arg() while the values stay bound. Row i has quantity i and total 10.5 x i, so 10.5, 21 and
    // 31.5, all under BILL-1.
    for (const QString& table : { u"入库单"_s, u"出库单"_s, u"采购单"_s }) {
        const bool out = table == u"出库单"_s;
        const QString price = out ? u"单价"_s : u"进货单价"_s;
        const QString total = out ? u"合计"_s : u"总金额"_s;
        for (int i = 1; i <= 3; ++i)
            db.exec(u"INSERT INTO %1 (单据编号, 填单时间, 经办人, 商品编号, 商品名称, 所属类别, 规格, 单位, 数量, %2, "
                    u"%3, 备注) "
                    "VALUES ('BILL-1', '2026-03-17', '张三', ?, ?, '茶叶', '500g', '袋', ?, ?, ?, '')"_s.arg(
                        table, price, total),
                { u"SP-000%1"_s.arg(i), u"商品%1"_s.arg(i), i, Cash("10.5"),
                    Money::parse(u"10.5"_s)->times(i).toDb() });
    }
    // The shared INSERT has no supplier column, so the supplier is set afterwards, on all rows of
    // 采购单.
    db.exec(u"UPDATE 采购单 SET 供应商='杭州茶叶批发公司'"_s);
    // 网名 has to equal the 客户编码 of the trades below, because SendGoodsSelection joins on it.
    db.exec(u"INSERT INTO 客户 (网名, 姓名, 地址, 邮编, 电话号码) VALUES "
            "('tea_lover', '李四', '浙江省杭州市西湖区文三路100号', '310012', '13800000000'), "
            "('buyer2', '王五', '上海市徐汇区漕溪北路88号', '200030', '021-64000000')"_s);
    // The charged amount is goods plus postage: 400.4 + 12 = 412.4 and 240 + 10 = 250. The goods
    // sums repeat the totals of the goods lines above.
    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 交易状态, 所在店铺, 货款合计, 应收邮资, 实际收费, 客户要求) VALUES "
            "('JY-001', 'tea_lover', '收款发货', '淘宝店', ?, ?, ?, '请用顺丰发货'), "
            "('JY-002', 'buyer2', '收款发货', '拍拍店', ?, ?, ?, '')"_s,
        { Cash("400.4"), Cash("12"), Cash("412.4"), Cash("240"), Cash("10"), Cash("250") });
    // The \n becomes a real line break in the stored note, so the notes template is run with text
    // of more than one line.
    db.exec(u"INSERT INTO 记事本 (记事时间, 记事人, 主题, 内容) VALUES ('2026-03-17', '张三', '进货计划', "
            "'下周一联系供应商补货：普洱茶二十饼，铁观音十盒。\n月底前盘点库存。')"_s);
    // One code is digits only and the other holds letters and a hyphen, so the barcode template
    // meets both forms.
    db.exec(u"INSERT INTO 条码 (商品编号, 商品名称, 规格, 会员价, 零售价, 条码) VALUES "
            "('SP-0001', '云南普洱茶饼', '357g', '80', '86.5', '6901234567892'), "
            "('SP-0002', '安溪铁观音', '250g', '110', '120', 'SP-0002')"_s);
}

// The inner join drops a trade whose customer is not in 客户. Sorting by trade number fixes the
// order of the sheets, which documentsAsPrinted relies on.
const QString SendGoodsSelection
    = u"SELECT 交易.交易编号, 交易.交易状态, 交易.货款合计, 交易.应收邮资, 交易.实际收费, 交易.客户要求, "
      "交易.客户编码, 交易.所在店铺, 客户.地址, 客户.电话号码, 客户.邮编, 客户.姓名 "
      "FROM 交易, 客户 WHERE 客户.网名 = 交易.客户编码 ORDER BY 交易.交易编号"_s;

report::DataSource Rows(Db& db, const QString& sql, const QStringList& tables)
{
    QSqlQuery q = db.exec(sql);
    return report::DataSource::FromQuery(q, tables);
}

// Where samples of the printed documents go for a look: QUORVEL_REPORT_SAMPLES, if set.
void KeepSample(const report::Report& r, const QString& name)
{
    // With the variable unset or empty nothing is written. The report must be prepared already,
    // since its pages are what is exported.
    const QString dir = qEnvironmentVariable("QUORVEL_REPORT_SAMPLES");
    if (!dir.isEmpty())
        report::ExportPages(r.pages(), report::ExportFormat::Pdf, QDir(dir).filePath(name));
}

} // namespace

// Each test run, and so each data row, builds and seeds its own TestAppDir, so no rows carry over
// and the order of the tests does not matter.
class TestTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the test of the same name without _data. The column names and types
    // must match the QFETCH lines there. dataSet is the name the template's master band is
    // expected to carry, and table is handed over with the query's rows.
    void everyTemplateCarriesItsMemosAndPrints_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("memos");
        const QStringList billMemos { u"Memo_ID"_s, u"Memo_Man"_s, u"Memo_Cause"_s, u"Memo_Date"_s, u"Memo_pri_date"_s,
            u"Memo_sum"_s };
        QTest::newRow("billin1") << u"billin1.frf"_s << u"frDBDataSet1"_s
                                 << u"SELECT * FROM 入库单 WHERE 单据编号='BILL-1'"_s << u"入库单"_s
                                 << billMemos + QStringList { u"Memo_Provider"_s };
        QTest::newRow("billout") << u"billout.frf"_s << u"frDBDataSet2"_s
                                 << u"SELECT * FROM 出库单 WHERE 单据编号='BILL-1'"_s << u"出库单"_s << billMemos;
        // This bill prints the goods lines of a trade, not rows of 出库单 as billout does.
        QTest::newRow("billout1") << u"billout1.frf"_s << u"frDBDataSet3"_s
                                  << u"SELECT * FROM 货品列表 WHERE 交易编号='JY-001'"_s << u"货品列表"_s << billMemos;
        QTest::newRow("sellbill") << u"sellbill.frf"_s << u"frDBDataSet4"_s
                                  << u"SELECT * FROM 货品列表 WHERE 交易编号='JY-001'"_s << u"货品列表"_s
                                  << QStringList { u"Memo_OperationNo"_s, u"Memo_Date"_s, u"Memo_WM"_s, u"Memo_XM"_s,
                                         u"Memo_SKFS"_s, u"Memo_HJYS"_s, u"Memo_SS"_s };
        QTest::newRow("order") << u"order.frf"_s << u"frDBDataSet5"_s
                               << u"SELECT * FROM 采购单 WHERE 单据编号='BILL-1'"_s << u"采购单"_s
                               << QStringList { u"Memo_ID"_s, u"Memo_Operator"_s, u"Memo_Date"_s, u"Memo_pridate"_s,
                                      u"Memo_sum"_s };
        QTest::newRow("SndGood1") << u"SndGood1.frf"_s << u"frDBDataSet6"_s << SendGoodsSelection << u"交易"_s
                                  << QStringList { u"Memo_Date"_s };
        QTest::newRow("notes") << u"notes.frf"_s << u"frDBDataSet8"_s << u"SELECT * FROM 记事本"_s << u"记事本"_s
                               << QStringList { u"Memo_author"_s, u"Memo_date"_s };
        // With no memos listed the memo loops do nothing, and the row checks the band, the binding
        // and the layout.
        QTest::newRow("barcode") << u"barcode.frf"_s << u"frDBDataSet1"_s << u"SELECT * FROM 条码"_s << u"条码"_s
                                 << QStringList {};
        // The query supplies 条码 as a constant under an alias, next to the columns read from 商品目录.
        QTest::newRow("_barcode")
            << u"_barcode.frf"_s << u"frDBDataSet1"_s
            << u"SELECT 商品编号, 商品名称, 规格, 会员价, 零售价, '6901234567892' AS 条码 FROM 商品目录"_s
            << u"商品目录"_s << QStringList {};
    }

    void everyTemplateCarriesItsMemosAndPrints()
    {
        QFETCH(QString, file);
        QFETCH(QString, dataSet);
        QFETCH(QString, query);
        QFETCH(QString, table);
        QFETCH(QStringList, memos);
        TestAppDir dir;
        Seed(dir.db());
        // Seed leaves 商品目录 empty, and the _barcode row needs one product there to print.
        dir.db().exec(
            u"INSERT INTO 商品目录 (商品编号, 商品名称, 规格, 会员价, 零售价) VALUES ('SP-9', '茶盘', '大号', ?, ?)"_s,
            { Cash("55"), Cash("66.6") });

        report::Report r;
        r.load(ReportFilePath(file));
        const report::ReportTemplate& t = r.reportTemplate();
        const report::Band* master = t.band(report::BandKind::MasterData);
        QVERIFY(master);
        QCOMPARE(master->dataSource, dataSet);
        for (const QString& memo : memos) {
            // Being found is not enough: the object must be a text object and bear exactly this
            // name. Each memo then gets a text containing its own name, so a mix-up between two
            // memos would show in the comparison after printing.
            const report::ReportObject* o = r.findObject(memo);
            QVERIFY2(o && o->type == report::ObjectType::Text && o->name == memo, qPrintable(memo));
            QVERIFY(r.setText(memo, memo + u"：文字"_s));
        }
        QVERIFY(r.missingObjects().isEmpty());

        r.bind(dataSet, Rows(dir.db(), query, { table, u"客户"_s }));
        // The goods lines of all trades are bound here, so the band's key field has to be the
        // trade number for each trade to get its own lines.
        if (const report::Band* detail = t.band(report::BandKind::DetailData)) {
            QCOMPARE(detail->dataSource, u"frDBDataSet7"_s);
            QCOMPARE(detail->keyField, u"交易编号"_s);
            r.bind(detail->dataSource, Rows(dir.db(), u"SELECT * FROM 货品列表"_s, { u"货品列表"_s }));
        }
        r.prepare();
        // The checks below look at the first page only, so the seeded rows must fit on one.
        QCOMPARE(r.pageCount(), 1);
        QVERIFY2(r.warnings().isEmpty(), qPrintable(r.warnings().join(u'\n')));

        const QRectF body = t.page.body();
        const PreparedPage& page = r.pages().first();
        // Holds pointers into page.items, which stay valid because the page is not changed during
        // the loop. Comparing each text with the earlier ones covers every pair once.
        QList<const PageItem*> texts;
        for (const PageItem& item : page.items) {
            // (Lines have no height, so no QRectF::contains.)
            const QRectF inside = body.adjusted(-0.01, -0.01, 0.01, 0.01);
            QVERIFY2(item.rect.left() >= inside.left() && item.rect.right() <= inside.right()
                    && item.rect.top() >= inside.top() && item.rect.bottom() <= inside.bottom(),
                qPrintable(item.name + item.text));
            if (item.kind != PageItem::Kind::Text)
                continue;
            // A reference that names no column stays in brackets.
            QVERIFY2(!item.text.contains(u'[') && !item.text.contains(u']'), qPrintable(item.text));
            for (const PageItem* other : std::as_const(texts)) {
                const QRectF overlap = item.rect.intersected(other->rect);
                // Boxes collide only when they share both width and height. Two cells that meet at
                // an edge share no area and pass, and 0.01 absorbs rounding.
                QVERIFY2(
                    overlap.width() < 0.01 || overlap.height() < 0.01, qPrintable(item.text + u" / "_s + other->text));
            }
            texts.append(&item);
        }
        for (const QString& memo : memos)
            QCOMPARE(page.itemsNamed(memo).first()->text, memo + u"：文字"_s);
        // The -sample ending keeps billout1 and SndGood1 from overwriting the files that
        // documentsAsPrinted writes.
        KeepSample(r, QFileInfo(file).completeBaseName() + u"-sample.pdf"_s);
    }

    // The documents as they print: the stock-out bill of a trade with three goods lines, and the
    // send-goods sheet of two trades, each with its own lines and sums.
    void documentsAsPrinted()
    {
        TestAppDir dir;
        Seed(dir.db());

        TForm_PackageBill holder;
        TemplateDocument bill;
        bill.templateFile = u"billout1.frf"_s;
        bill.rows = Rows(dir.db(), u"SELECT * FROM 货品列表 WHERE 交易编号='JY-001'"_s, { u"货品列表"_s });
        bill.memos = { { u"Memo_ID"_s, u"单据编号：JY-001"_s }, { u"Memo_Man"_s, u"经办人：张三"_s },
            { u"Memo_Cause"_s, u"出库原因：出售"_s }, { u"Memo_Date"_s, u"日期：2026-03-17"_s },
            { u"Memo_pri_date"_s, u"打印日期：2026-03-17 10:00:00"_s }, { u"Memo_sum"_s, u"合计金额：400.4元"_s } };
        // The number agrees with frDBDataSet3, the source billout1.frf is bound to in the test
        // above, as 6 does for SndGood1.frf below. PrepareDocument only sets the report up; pages
        // exist after prepare().
        report::Report& out = holder.PrepareDocument(3, bill);
        out.prepare();
        QCOMPARE(out.pageCount(), 1);
        const QStringList texts = out.pages().first().texts();
        // contains() compares whole texts, so a stored 86.5 has to print as exactly 86.50, while
        // the memo's 400.4 stays as it was passed in.
        for (const QString& line : { u"云南普洱茶饼（熟茶）"_s, u"86.50"_s, u"173.00"_s, u"紫砂茶杯两只装"_s,
                 u"107.40"_s, u"合计金额：400.4元"_s, u"第 1 页，共 1 页"_s })
            QVERIFY2(texts.contains(line), qPrintable(line));
        KeepSample(out, u"billout1.pdf"_s);

        TemplateDocument sheet;
        sheet.templateFile = u"SndGood1.frf"_s;
        sheet.rows = Rows(dir.db(), SendGoodsSelection, { u"交易"_s, u"客户"_s });
        sheet.detail = Rows(dir.db(), u"SELECT * FROM 货品列表 ORDER BY id"_s, { u"货品列表"_s });
        sheet.memos = { { u"Memo_Date"_s, u"制单日期：2026-03-17"_s } };
        report::Report& sent = holder.PrepareDocument(6, sheet);
        sent.prepare();
        QCOMPARE(sent.pageCount(), 1);
        const PreparedPage& page = sent.pages().first();
        QCOMPARE(page.itemsNamed(u"Memo_Date"_s).size(), 2); // one per sheet
        const QStringList sheetTexts = page.texts();
        // The quantities 6 and 2 are not in the trade rows: they are the sums of each trade's
        // goods lines, 2 + 1 + 3 and 2.
        for (const QString& line : { u"收货人：李四"_s, u"收货人：王五"_s, u"商品数量：6"_s, u"商品数量：2"_s,
                 u"实际收费：412.40"_s, u"实际收费：250.00"_s, u"邮编：310012"_s })
            QVERIFY2(sheetTexts.contains(line), qPrintable(line));
        // The second trade's block starts below the first one's goods lines.
        const QStringList order = sheetTexts.filter(QRegularExpression(u"^(收货人：|安溪|紫砂)"_s));
        // The pattern leaves out the 云南 line, so JY-001 shows two of its three goods. Lines given
        // to the wrong trade would add or move names in this list.
        QCOMPARE(order,
            (QStringList {
                u"收货人：李四"_s, u"安溪铁观音"_s, u"紫砂茶杯两只装"_s, u"收货人：王五"_s, u"安溪铁观音"_s }));
        KeepSample(sent, u"SndGood1.pdf"_s);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included at the end, where
// the class is complete.
QUORVEL_TEST(templates, TestTemplates)
#include "tst_templates.moc"
