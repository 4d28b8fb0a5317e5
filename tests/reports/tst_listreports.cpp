// The list reports and the address labels on their page model: each prepared from a small shop,
// with its titles, a row, its sums and the labels its opener fills.

#include "ModalDriver.h"
#include "PrintFixture.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "reports/PrintScope.h"
#include "reports/TForm_Mailtag.h"
#include "reports/TForm_Preview.h"
#include "reports/TForm_customerListReport.h"
#include "reports/TForm_customerReport.h"
#include "reports/TForm_customertradelistReport.h"
#include "reports/TForm_rankingReport.h"
#include "reports/TForm_report_tradedetail.h"
#include "reports/TForm_sta_report.h"
#include "reports/TForm_stock_report.h"
#include "reports/TForm_stockdetailReport.h"
#include "reports/TForm_tradeList.h"
#include "reports/engine/ReportExport.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QToolButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using report::PageItem;
using report::PreparedPage;

namespace {

// The printed rows of every page, each row's cells joined by "|".
QStringList Rows(const BandReportForm& form)
{
    // TextRows leaves out cells that print no text, so a joined row can have fewer cells than its
    // band has columns. A customer without a telephone simply gives a shorter row, and the
    // expected strings in the tests are written that way.
    QStringList rows;
    for (const QStringList& row : report::TextRows(form.QuickRep1.pages()))
        rows << row.join(u'|');
    return rows;
}

// The first text item on the page with exactly this text.
const PageItem* TextItem(const PreparedPage& page, const QString& text)
{
    // The pointer goes into the page's own item list, so it holds only while that page lives. No
    // match gives null, and the text must match whole, not in part.
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Text && item.text == text)
            return &item;
    return nullptr;
}

// Seven values are bound in the order of the question marks; size, unit, warning level, supplier
// and remark are fixed in the SQL. Tests that print those columns expect exactly these constants,
// such as 500g and 放阴凉处, so a change here changes their rows too.
void AddStock(Db& db, const QString& code, const QString& name, const QString& kind, qint64 stock, qint64 ordered,
    const char* price, const QString& description = {})
{
    db.exec(u"INSERT INTO 库存 (商品编号, 商品名称, 所属类别, 规格, 单位, 库存, 订货量, 警戒库存, 进货单价, 供应商, "
            u"商品说明, 备注) "
            "VALUES (?, ?, ?, '500g', '件', ?, ?, 3, ?, '茶厂', ?, '放阴凉处')"_s,
        { code, name, kind, stock, ordered, printfixture::M(price), description });
}

// Counts the page objects in the raw bytes of a PDF. A file that can't be opened gives -1, which
// no real count can equal, so the comparison fails instead of passing by chance.
int PdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The lookahead keeps "/Type /Pages", the node of the page tree, from being counted as a page.
    // Latin-1 turns each byte into one character, so binary streams in the file can't upset the
    // search.
    static const QRegularExpression page(u"/Type\\s*/Page(?![s])"_s);
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace

// Every test follows the same path: open the form on a query or a record, set the labels its
// opener would fill, call Prepare, then read the finished pages. Labels come before Prepare
// because the pages are built there. The ranking and the current figures need no database, as
// their content is handed over directly.
class TestListReports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    // Holds today's date still while a test runs; the printed dates are compared as fixed texts.
    std::unique_ptr<FixedClock> clock;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        // This day is what the reports print as the current date, so 2005-01-05 in the expected
        // rows depends on it.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 1, 5), QTime(9, 30)));
        printfixture::Fill(dir->db());
    }

    void cleanup()
    {
        // Torn down in the reverse order of init.
        clock.reset();
        dir.reset();
    }

    void stockList()
    {
        Db& db = dir->db();
        AddStock(db, u"SP-1"_s, u"普洱茶"_s, u"茶叶"_s, 10, 2, "12.5");
        AddStock(db, u"SP-2"_s, u"茶杯"_s, u"茶具"_s, 5, 0, "3");
        TForm_stock_report r;
        // The order by 流水号 makes the rows come out as they were inserted, which the comparison
        // below relies on.
        r.Open(db, u"SELECT * FROM 库存 WHERE 库存 > ? ORDER BY 流水号"_s, { 0 });
        QVERIFY(r.SetLabel(u"QRLabel8"_s, TForm_stock_report::DateLine(Today())));
        // The total is plain text from the caller: 10 × 12.50 + 5 × 3.00 = 140. The report doesn't
        // work it out, as the empty list below shows, where the label keeps its bare caption.
        QVERIFY(r.SetLabel(u"QRLabel9"_s, u"库存总价值:140"_s));
        r.Prepare();
        QCOMPARE(Rows(r),
            (QStringList { u"当前库存列表"_s, u"货品编号|货品名称|所属类别|库存|定货量|进货单价"_s,
                u"SP-1|普洱茶|茶叶|10|2|12.50"_s, u"SP-2|茶杯|茶具|5|0|3.00"_s,
                u"库存总价值:140|当前日期：2005年1月5日"_s }));
        // Month and day are written without leading zeros, so both a one-digit and a two-digit
        // date are tried.
        QCOMPARE(TForm_stock_report::DateLine(QDate(2005, 12, 25)), u"当前日期：2005年12月25日"_s);

        // An empty stock list still shows its titles and its summary.
        TForm_stock_report empty;
        // No item has more than 1000 in stock, so the query finds no row. No labels are set
        // either, so the summary shows the template's own captions.
        empty.Open(db, u"SELECT * FROM 库存 WHERE 库存 > ?"_s, { 1000 });
        empty.Prepare();
        QCOMPARE(Rows(empty),
            (QStringList {
                u"当前库存列表"_s, u"货品编号|货品名称|所属类别|库存|定货量|进货单价"_s, u"库存总价值:|日期:"_s }));
    }

    // A ranking prints as its window lists it, under the title of its run.
    void rankingList()
    {
        stats::RankingList list;
        list.titles = QStringList{u"排行"_s, u"交易编号"_s, u"交易额"_s, u"发生邮资"_s, u"毛利"_s};
        // The rows arrive already ranked and with their amounts formatted; the report prints them
        // in the given order. In both, profit is turnover less postage: 9.00 - 3.00 = 6.00 and
        // 5.00 - 1.00 = 4.00.
        list.setRows({{1, u"JY-2"_s, u"9.00"_s, u"3.00"_s, u"6.00"_s}, {2, u"JY-1"_s, u"5.00"_s, u"1.00"_s, u"4.00"_s}});
        TForm_rankingReport r(list, u"3月份交易排行"_s);
        QCOMPARE(r.RowCount(), 2);
        r.Prepare();
        QCOMPARE(Rows(r), (QStringList{u"3月份交易排行"_s, u"排行|交易编号|交易额|发生邮资|毛利"_s,
                                      u"1|JY-2|9.00|3.00|6.00"_s, u"2|JY-1|5.00|1.00|4.00"_s}));
    }

    // One item's block; a long description grows its row, and the remark's row follows below it.
    void stockDetail()
    {
        Db& db = dir->db();
        QString description;
        // Each pass ends in a newline. The trimmed() below drops the last one, so the text has 12
        // lines and not an empty thirteenth.
        for (int i = 1; i <= 12; ++i)
            description += u"第%1行说明\n"_s.arg(i);
        AddStock(db, u"SP-9"_s, u"紫砂壶"_s, u"茶具"_s, 4, 1, "188", description.trimmed());
        TForm_stockdetailReport r;
        // OpenItem wants the row's 流水号, which the database gives out, so it is looked up by the
        // item's code.
        r.OpenItem(db, db.scalar(u"SELECT 流水号 FROM 库存 WHERE 商品编号 = ?"_s, { u"SP-9"_s }).toLongLong());
        QCOMPARE(r.RowCount(), 1);
        r.Prepare();
        const QStringList rows = Rows(r);
        QCOMPARE(rows.mid(0, 4),
            (QStringList { u"库存商品明细"_s, u"商品编号|SP-9|名称|紫砂壶"_s,
                u"所属类别|茶具|库存|4|定货量|1|进货单价|188.00"_s, u"规格|500g|单位|件|警戒库存|3|供货商|茶厂"_s }));
        QVERIFY(rows.contains(u"备注|放阴凉处"_s));

        const PreparedPage& page = r.QuickRep1.pages().first();
        const PageItem* text = TextItem(page, description.trimmed());
        const PageItem* remark = TextItem(page, u"备注"_s);
        QVERIFY(text && remark);
        QCOMPARE(text->lines.size(), 12);
        // Positions grow downwards, so the remark's top must not lie above the description's
        // bottom. The small tolerance allows for rounding in the sums of band heights.
        QVERIFY2(remark->rect.top() >= text->rect.bottom() - 1e-6,
            qPrintable(u"%1 < %2"_s.arg(remark->rect.top()).arg(text->rect.bottom())));
    }

    void customerDetailAndList()
    {
        Db& db = dir->db();
        // Fills the fields that the detail report prints. The contact time isn't set, so its
        // caption ends the fifth row without a value.
        db.exec(u"UPDATE 客户 SET QQ = '10001', 电子邮件地址 = 'alice@example.com', 信誉等级 = '良好', 登记时间 = "
                "'2004-12-01', 附注 = '老客户' WHERE 网名 = 'alice'"_s);
        TForm_customerReport detail;
        detail.OpenCustomer(db, db.scalar(u"SELECT 流水号 FROM 客户 WHERE 网名 = 'alice'"_s).toLongLong());
        detail.Prepare();
        QCOMPARE(Rows(detail),
            (QStringList { u"客户资料明细"_s, u"网名|alice|姓名|张三|城市|北京|登记时间|2004-12-01"_s,
                u"地址|北京市海淀区中关村大街1号|邮编|100080"_s, u"QQ/MSN|10001|电话|13800000001"_s,
                u"Email|alice@example.com|信誉|良好|联系时间"_s, u"备注|老客户"_s }));

        TForm_customerListReport list;
        // The limit keeps the list to the first three customers. Between them they cover a full
        // row, one without a city and one without city or telephone.
        list.Open(db, u"SELECT * FROM 客户 WHERE 流水号 <= ? ORDER BY 流水号"_s, { 3 });
        list.Prepare();
        QCOMPARE(Rows(list),
            (QStringList { u" 客户资料列表"_s, u"姓名|网名|电话|城市/省份|地址"_s,
                u"张三|alice|13800000001|北京|北京市海淀区中关村大街1号"_s,
                u"李四|bob|021-55550000|上海市浦东新区世纪大道100号"_s, u"王五|carol|广州市天河区体育西路3号"_s }));
    }

    void customerTrades()
    {
        TForm_customertradelistReport r;
        // The trades are found by the customer's 网名, unlike the customer detail, which is opened
        // by 流水号.
        r.OpenCustomer(dir->db(), u"carol"_s);
        QCOMPARE(r.RowCount(), 3);
        r.Prepare();
        // The sums are 35.00 + 40.00 + 50.00 = 125.00 and 5.00 + 8.00 + 10.00 = 23.00. The unset
        // dates leave no cell, so each trade shows seven of the ten columns.
        QCOMPARE(Rows(r),
            (QStringList { u"客户交易列表"_s, u"客户姓名:CAROL|客户网名:carol"_s,
                u"交易编号|当前状态|成交日期|收款日期|发货日期|完成日期|交易额|毛利|收款|发货"_s,
                u"JY-4|收款发货|2005-01-03|35.00|5.00|是|否"_s, u"JY-5|等待完成|2005-01-03|40.00|8.00|是|否"_s,
                u"JY-6|等待完成|2005-01-03|50.00|10.00|是|否"_s,
                u"合计交易额：125.00|合计毛利：23.00|当前日期:2005-01-05"_s }));
    }

    // Each trade's block with its own goods lines under the goods titles; a trade without goods
    // lines shows the titles alone; the sums run over every trade; the page number at the foot.
    void tradeList()
    {
        Db& db = dir->db();
        // The query and its bound values come from one selection and must be passed on together.
        // Here it yields the trades JY-3, JY-4 and JY-8, all in the state 收款发货.
        const auto selection = reports::SelectForPrint(
            reports::OpeningList::PaymentShippingStep, reports::PrintKind::TradeList, reports::PrintScope::All, {}, 0);
        TForm_tradeList r;
        r.Open(db, selection->sql(), selection->values);
        r.Prepare();
        QCOMPARE(r.QuickRep1.pageCount(), 1);
        const QString titles = u"商品编号|商品名称|规格|单位|单价|数量|折扣|合计"_s;
        const QString line1 = u"SP-1|普洱茶|500g|件|25.00|2|1|50.00"_s;
        const QString line2 = u"SP-2|茶杯|500g|件|18.50|1|1|18.50"_s;
        const QString line4 = u"SP-1|普洱茶|500g|件|25.00|1|1|25.00"_s;
        // Builds the two rows that head each trade. The three trades share one state and date, and
        // each name is the 网名 in capitals, so number and customer are enough.
        auto block = [&](const QString& no, const QString& customer) {
            return QStringList { u"交易编号|%1|交易状态|收款发货|客户网名|%2|姓名|%3"_s.arg(
                                     no, customer, customer.toUpper()),
                u"成交时间|2005-01-03|收款日期|发货日期|完成日期"_s };
        };
        QStringList expected { u"交易情况列表"_s };
        // The goods total is the sum of the two lines below, 50.00 + 18.50 = 68.50, and with 12.00
        // postage 80.50 is due.
        expected << block(u"JY-3"_s, u"alice"_s) << u"货款合计|68.50|应收邮资|12.00|合计应收|80.50|实际收款|80.50"_s
                 << u"交易费用|0.00|实际邮资|0.00|其它费用|0.00|收款方式"_s << u"发货方式|寄件编号|所在店铺"_s << titles
                 << line1 << line2;
        expected << block(u"JY-4"_s, u"carol"_s) << u"货款合计|25.00|应收邮资|10.00|合计应收|35.00|实际收款|35.00"_s
                 << u"交易费用|0.00|实际邮资|0.00|其它费用|0.00|收款方式"_s << u"发货方式|寄件编号|所在店铺"_s << titles
                 << line4;
        // This trade has no goods lines yet shows 80.00 for goods: the figure belongs to the trade
        // itself and isn't added up from lines.
        expected << block(u"JY-8"_s, u"ghost"_s) << u"货款合计|80.00|应收邮资|0.00|合计应收|80.00|实际收款|80.00"_s
                 << u"交易费用|0.00|实际邮资|0.00|其它费用|0.00|收款方式"_s << u"发货方式|寄件编号|所在店铺"_s
                 << titles;
        // Goods come to 68.50 + 25.00 + 80.00 = 173.50, and the amounts due to 80.50 + 35.00 +
        // 80.00 = 195.50.
        expected << u"货款合计:173.50|应收合计:195.50|打印日期：2005-01-05"_s << u"当前页码：1"_s;
        QCOMPARE(Rows(r), expected);

        // The same on A4 with 5 mm above and below: the page number sits on the bottom margin.
        const PreparedPage& page = r.QuickRep1.pages().first();
        QCOMPARE(page.size, QSizeF(210, 297));
        // 297 mm of page height less the 5 mm margin gives 292.
        QCOMPARE(TextItem(page, u"当前页码：1"_s)->rect.bottom(), 292.0);

        // An empty selection prints the title and zero sums.
        TForm_tradeList empty;
        empty.Open(db, u"SELECT * FROM 交易 WHERE 流水号 = ?"_s, { 0 });
        empty.Prepare();
        QCOMPARE(Rows(empty),
            (QStringList {
                u"交易情况列表"_s, u"货款合计:0.00|应收合计:0.00|打印日期：2005-01-05"_s, u"当前页码：1"_s }));
    }

    void tradeDetail()
    {
        Db& db = dir->db();
        db.exec(u"UPDATE 交易 SET 收货人 = '张三', 备注 = '周末送货', 处理天 = '3' WHERE 交易编号 = 'JY-3'"_s);
        TForm_report_tradedetail r;
        r.OpenTrade(db, u"JY-3"_s);
        r.Prepare();
        const QStringList rows = Rows(r);
        QCOMPARE(rows.first(), u"交易明细"_s);
        QCOMPARE(rows[1], u"交易编号|JY-3|交易状态|收款发货|所在店铺|处理天|3"_s);
        QVERIFY(rows.contains(u"发货方式|收货人|张三|包裹编号"_s));
        QVERIFY(rows.contains(u"备注|周末送货"_s));
        // The customer's fields come from 客户.
        QVERIFY(rows.contains(u"客户网名|alice|姓名|ALICE|城市|北京|信誉"_s));
        QVERIFY(rows.contains(u"地址|北京市海淀区中关村大街1号"_s));
        // The goods lines come last before the print date, so the end of the list is compared by
        // counting back from its size.
        QCOMPARE(rows.mid(rows.size() - 3),
            (QStringList { u"SP-1|普洱茶|500g|件|25.00|2|1|50.00"_s, u"SP-2|茶杯|500g|件|18.50|1|1|18.50"_s,
                u"打印日期：2005-01-05"_s }));

        // A trade without goods lines gets one empty line under the titles.
        TForm_report_tradedetail bare;
        bare.OpenTrade(db, u"JY-6"_s);
        bare.Prepare();
        const PreparedPage& page = bare.QuickRep1.pages().first();
        const PageItem* titles = TextItem(page, u"商品编号"_s);
        QVERIFY(titles);
        int emptyCells = 0;
        // Rows leaves out empty cells, so the blank line has to be found among the page's items:
        // empty texts whose top touches the bottom of the titles. There must be eight, one under
        // each goods title.
        for (const PageItem& item : page.items)
            if (item.kind == PageItem::Kind::Text && item.text.isEmpty()
                && qFuzzyCompare(item.rect.top(), titles->rect.bottom()))
                ++emptyCells;
        QCOMPARE(emptyCells, 8);
        QCOMPARE(Rows(bare).last(), u"打印日期：2005-01-05"_s);

        // No such trade: nothing is printed.
        TForm_report_tradedetail none;
        none.OpenTrade(db, u"JY-404"_s);
        QCOMPARE(none.RowCount(), 0);
        none.Prepare();
        // Even with no record, Prepare makes one page, which simply holds no text.
        QCOMPARE(none.QuickRep1.pageCount(), 1);
        QVERIFY(Rows(none).isEmpty());
    }

    void currentFigures()
    {
        TForm_sta_report r;
        const QStringList labels { u"yye_d"_s, u"djjy_d"_s, u"ml_d"_s, u"sdhk_d"_s, u"fh_d"_s, u"ys_d"_s, u"yye_m"_s,
            u"ml_m"_s, u"djjy_m"_s, u"sdhk_m"_s, u"fh_m"_s, u"QR_hjyz"_s };
        // Each label's text carries its own name, so two labels that changed places would show up
        // in the rows below. A false return from SetLabel means that the name wasn't found, and
        // the message says which.
        for (const QString& name : labels)
            QVERIFY2(r.SetLabel(name, name + u"：1"_s), qPrintable(name));
        QVERIFY(r.SetLabel(u"QRLabel1"_s, u"2005年1月业务情况"_s));
        r.Prepare();
        QCOMPARE(Rows(r),
            (QStringList { u"当天情况："_s, u"yye_d：1|djjy_d：1"_s, u"ml_d：1|sdhk_d：1"_s, u"fh_d：1|ys_d：1"_s,
                u"当月情况："_s, u"yye_m：1|ml_m：1"_s, u"djjy_m：1|sdhk_m：1"_s, u"fh_m：1|QR_hjyz：1"_s,
                u"2005年1月业务情况"_s }));
    }

    // Seven customers: six labels on the first page and one on the second, each ending in the dotted
    // cutting line, the texts where the label sheet puts them.
    void addressLabels()
    {
        Db& db = dir->db();
        // The fixture brings five customers; these two make seven, one more than a page of six
        // labels holds.
        printfixture::AddCustomer(db, u"erin"_s, u"孙八"_s, u"成都市武侯区一环路4号"_s, u"610041"_s, u"13700000007"_s);
        printfixture::AddCustomer(db, u"frank"_s, u"周九"_s, u"西安市雁塔区小寨路5号"_s, u"710061"_s, u"13600000008"_s);
        TForm_Mailtag tag;
        tag.Open(db, u"SELECT * FROM 客户 ORDER BY 流水号"_s);
        QVERIFY(tag.SetLabel(u"QRLabel4"_s, u"杭州市上城区解放路1号  茶叶小铺"_s));
        QVERIFY(tag.SetLabel(u"QRLabel5"_s, u"310002"_s));
        tag.Prepare();
        const QList<PreparedPage>& pages = tag.QuickRep1.pages();
        QCOMPARE(pages.size(), 2);
        // There is one dotted line to a label, so counting them counts the labels on a page.
        auto dotted = [](const PreparedPage& page) {
            int n = 0;
            for (const PageItem& item : page.items)
                n += item.kind == PageItem::Kind::Line && item.lineStyle == report::LineStyle::Dot;
            return n;
        };
        QCOMPARE(dotted(pages[0]), 6);
        QCOMPARE(dotted(pages[1]), 1);

        QCOMPARE(report::TextRows({ pages[0] }).mid(0, 5),
            (QList<QStringList> { { u"邮编："_s, u"100080"_s }, { u"收件地址："_s, u"北京市海淀区中关村大街1号"_s },
                { u"收件人："_s, u"张三"_s, u"电话："_s, u"13800000001"_s },
                { u"寄件地址："_s, u"杭州市上城区解放路1号  茶叶小铺"_s }, { u"邮编："_s, u"310002"_s } }));
        // Carol has no telephone: her caption stands alone.
        QVERIFY(report::TextRows({ pages[0] }).contains(QStringList { u"收件人："_s, u"王五"_s, u"电话："_s }));
        // Frank was added last and the query sorts by 流水号, so his postcode opens the second page.
        QCOMPARE(report::TextRows({ pages[1] }).first(), (QStringList { u"邮编："_s, u"710061"_s }));

        // Where the texts begin, from the page's corner: 2 mm margin, labels 47.4 mm apart.
        const QList<const PageItem*> senders = pages[0].itemsNamed(u"QRLabel4"_s);
        QCOMPARE(senders.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const PageItem* s = senders[i];
            // A line's origin is measured from its item's rectangle, so both are added to get
            // where the text starts on the page: 40.1 mm.
            QVERIFY(qAbs(s->rect.left() + s->lines.first().origin.x() - (2 + 38.1)) < 1e-6);
            // For the sixth label, i = 5, the top is 2 + 27.5 + 5 × 47.4 = 266.5 mm.
            QVERIFY(qAbs(s->rect.top() - (2 + 27.5 + i * 47.4)) < 1e-6);
        }

        // No customer: one empty page.
        TForm_Mailtag none;
        none.Open(db, u"SELECT * FROM 客户 WHERE 网名 = ?"_s, { u"nobody"_s });
        none.Prepare();
        QCOMPARE(none.QuickRep1.pageCount(), 1);
        QVERIFY(report::TextRows(none.QuickRep1.pages()).isEmpty());
    }

    // Both print and export as PDF pages.
    void pdfOfLabelsAndTradeList()
    {
        Db& db = dir->db();
        TForm_Mailtag tag;
        tag.Open(db, u"SELECT * FROM 客户 ORDER BY 流水号"_s);
        tag.SetLabel(u"QRLabel4"_s, u"杭州市上城区解放路1号  茶叶小铺"_s);
        tag.SetLabel(u"QRLabel5"_s, u"310002"_s);
        tag.Prepare();
        const QString labels = dir->file(u"信签.pdf"_s);
        // ExportPages returns the paths it wrote; a PDF holds all pages in one file, so there is
        // just one.
        QCOMPARE(report::ExportPages(tag.QuickRep1.pages(), report::ExportFormat::Pdf, labels), QStringList { labels });
        QCOMPARE(PdfPages(labels), 1);

        TForm_tradeList list;
        list.Open(db, u"SELECT * FROM 交易 ORDER BY 流水号"_s);
        list.Prepare();
        const QString trades = dir->file(u"交易情况列表.pdf"_s);
        report::ExportPages(list.QuickRep1.pages(), report::ExportFormat::Pdf, trades);
        QCOMPARE(PdfPages(trades), list.QuickRep1.pageCount());
        // Makes sure the comparison above was made on a list of several pages.
        QVERIFY(list.QuickRep1.pageCount() >= 2);
    }

    // The trade list sent to Excel from its preview: an amount, a count or a date that stands alone in
    // its text is a number or a date in the sheet; codes, words and texts around a figure stay texts. A
    // saved printout opened again exports the same.
    void previewExcelWritesNumbersAndDates()
    {
        ScriptedMsg msg;
        const auto exportSheet = [&msg](TForm_Preview& preview, const QString& path) {
            QAction* excel = Child<QToolButton>(&preview, "ExportButton")->menu()->findChild<QAction*>(u"ExportXLSX"_s);
            QVERIFY(excel);
            // The answer must be waiting before the action is triggered, because the export asks
            // for its path while trigger() runs.
            msg.answerText(path);
            excel->trigger();
        };
        // The row whose first cell is `first`, with each cell's text and its type as the file says it.
        const auto row = [](const Sheet& sheet, const QString& first) {
            // The first cell must match whole, so 货款合计 finds a trade's row and not the closing
            // 货款合计:173.50. value(0) gives an empty text for a row without cells.
            for (qsizetype r = 0; r < sheet.rows.size(); ++r)
                if (sheet.rows[r].value(0) == first)
                    return QPair<QStringList, QStringList>(sheet.rows[r], sheet.types[r]);
            // With no match both lists are empty, so the caller's comparison fails and nothing is
            // read out of range.
            return QPair<QStringList, QStringList>();
        };
        const auto check = [&](const QString& path) {
            const Sheet sheet = ReadSheet(path);
            QVERIFY(!sheet.anyFormula);
            using Cells = QPair<QStringList, QStringList>;
            QCOMPARE(row(sheet, u"交易编号"_s),
                     (Cells{{u"交易编号"_s, u"JY-3"_s, u"交易状态"_s, u"收款发货"_s, u"客户网名"_s, u"alice"_s, u"姓名"_s, u"ALICE"_s},
                            QStringList(8, u"text"_s)}));
            // Only three types are compared, because the payment date after them isn't set.
            QCOMPARE(row(sheet, u"成交时间"_s).second.mid(0, 3), (QStringList{u"text"_s, u"yyyy-mm-dd"_s, u"text"_s}));
            QCOMPARE(row(sheet, u"成交时间"_s).first.value(1), u"2005-01-03"_s);
            QCOMPARE(row(sheet, u"货款合计"_s),
                     (Cells{{u"货款合计"_s, u"68.50"_s, u"应收邮资"_s, u"12.00"_s, u"合计应收"_s, u"80.50"_s, u"实际收款"_s, u"80.50"_s},
                            {u"text"_s, u"0.00"_s, u"text"_s, u"0.00"_s, u"text"_s, u"0.00"_s, u"text"_s, u"0.00"_s}}));
            // A goods line: code, name and size stay texts; price, count, discount and total are figures.
            QCOMPARE(row(sheet, u"SP-2"_s),
                     (Cells{{u"SP-2"_s, u"茶杯"_s, u"500g"_s, u"件"_s, u"18.50"_s, u"1"_s, u"1.00"_s, u"18.50"_s},
                            {u"text"_s, u"text"_s, u"text"_s, u"text"_s, u"0.00"_s, u"General"_s, u"0.00"_s, u"0.00"_s}}));
            // A sum with its caption in the same text is a text.
            QCOMPARE(row(sheet, u"货款合计:173.50"_s).second.value(0), u"text"_s);
        };

        Db& db = dir->db();
        const auto selection = reports::SelectForPrint(
            reports::OpeningList::PaymentShippingStep, reports::PrintKind::TradeList, reports::PrintScope::All, {}, 0);
        TForm_tradeList list;
        list.Open(db, selection->sql(), selection->values);
        list.Prepare();
        const QString saved = dir->file(u"交易情况列表.qrp"_s);
        {
            // The block ends this preview before the second one is opened, so nothing but the
            // saved file links the two.
            TForm_Preview preview(list.QuickRep1);
            exportSheet(preview, dir->file(u"交易情况列表.xlsx"_s));
            check(dir->file(u"交易情况列表.xlsx"_s));
            msg.answerText(saved);
            Child<QToolButton>(&preview, "SpeedButtonSave")->click();
        }
        // This list has no trades, so the rows checked after opening the file can only have come
        // from the file.
        TForm_tradeList other;
        other.Open(db, u"SELECT * FROM 交易 WHERE 流水号 = ?"_s, { 0 });
        other.Prepare();
        TForm_Preview preview(other.QuickRep1);
        msg.answerText(saved);
        Child<QToolButton>(&preview, "SpeedButtonOpen")->click();
        exportSheet(preview, dir->file(u"打开的.xlsx"_s));
        check(dir->file(u"打开的.xlsx"_s));
        // Neither the exports nor the saving and opening may have put up an information message.
        QVERIFY(msg.infoTexts().isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included at the
// end, after the declaration.
QUORVEL_TEST(listreports, TestListReports)
#include "tst_listreports.moc"
