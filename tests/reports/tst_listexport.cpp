// The list exports: the sheet read back (texts only, running numbers in the list's order, the header
// alone for an empty list), the empty check, the HTML bytes, failed writes and the windows' table.

#include "ModalDriver.h"
#include "NameDeletions.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/SqlListModel.h"
#include "common/TForm_Importprocess.h"
#include "data/Gbk.h"
#include "reports/ListExport.h"
#include "reports/ListExportUi.h"
#include "stock/TForm_goodsList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace listexport;

namespace {

// Whether a side file of a write of path is left in its folder.
bool SideFileLeft(const QString& path)
{
    const QFileInfo info(path);
    return !info.dir().entryList({info.fileName() + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

void AddGoods(Db& db, const QString& code, const QString& name, const QString& description, int warning = 0)
{
    db.exec(u"INSERT INTO 商品目录 (商品编号, 商品名称, 类别, 单位, 规格, 警戒库存, 说明) VALUES (?, ?, '茶', '盒', '', ?, ?)"_s,
            {code, name, warning, description});
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestListExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ResetModalDriver(); }

    // The goods catalogue's buttons: codes and descriptions stay texts, a formula-like or number-like
    // one included, counts are numbers, and the running number follows the order the list is sorted in,
    // not the rows' order in the table.
    void catalogueSheetFollowsTheListOrder()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A1"_s, u"苹果"_s, u"=1+1"_s, 3);
        AddGoods(dir.db(), u"B2"_s, u"香蕉"_s, u""_s);
        AddGoods(dir.db(), u"C3"_s, u"橙子"_s, u"-5"_s);
        TForm_goodsList w;
        w.listModel()->sortByColumn(0); // 商品编号 ascending
        w.listModel()->sortByColumn(0); // … and descending
        const QString path = dir.file(u"out.xlsx"_s);
        msg.answerText(path);
        Child<QAbstractButton>(&w, "SpeedButton2")->click();

        QCOMPARE(msg.shown().size(), 1); // the save dialog only: the catalogue says nothing after
        QCOMPARE(msg.shown().first().kind, u"save"_s);
        QVERIFY(!msg.shown().first().dialogAsksOverwrite); // a file of that name is replaced, unasked
        const Sheet sheet = ReadSheet(path);
        QVERIFY(!sheet.anyFormula);
        QCOMPARE(sheet.types.at(3), (QStringList{u"General"_s, u"text"_s, u"text"_s, u"text"_s, u""_s, u"text"_s,
                                                 u"General"_s, u"text"_s}));
        QCOMPARE(sheet.types.at(1).at(7), u"text"_s); // "-5" in a text field stays text
        QCOMPARE(sheet.rows,
                 (QList<QStringList>{
                     {u"序号"_s, u"商品编号"_s, u"类别"_s, u"商品名称"_s, u"规格"_s, u"单位"_s, u"警戒库存"_s, u"说明"_s},
                     {u"1"_s, u"C3"_s, u"茶"_s, u"橙子"_s, u""_s, u"盒"_s, u"0"_s, u"-5"_s},
                     {u"2"_s, u"B2"_s, u"茶"_s, u"香蕉"_s, u""_s, u"盒"_s, u"0"_s},
                     {u"3"_s, u"A1"_s, u"茶"_s, u"苹果"_s, u""_s, u"盒"_s, u"3"_s, u"=1+1"_s},
                 }));
        QVERIFY(w.findChildren<TForm_Importprocess*>().isEmpty());
        QVERIFY(!SideFileLeft(path));
    }

    // A field the chosen columns add beyond the grid's reads as its table describes it: a switch the
    // grid does not show comes out as 是/否, not as the stored 0/1.
    void modelRowsReadHiddenFieldsByTheirTable()
    {
        TestAppDir dir;
        dir.db().exec(u"INSERT INTO 交易 (交易编号, 交易状态, 成交通知) VALUES ('T1', '联系客户', 1), ('T2', '联系客户', 0)"_s);
        SqlListModel model(dir.db());
        model.setColumns({{u"交易编号"_s, {}, schema::ColType::Text, 80, false}});
        model.setQuery(u"FROM 交易"_s, {}, u"交易编号"_s, u"交易编号"_s);
        const QList<ExportColumn> columns{{u"交易编号"_s, u"交易编号"_s}, {u"成交通知"_s, u"成交通知"_s}};
        const QString path = dir.file(u"trades.xlsx"_s);
        WriteXlsx(path, columns, *ModelRows(model, u"交易"_s));
        QCOMPARE(ReadSheet(path).rows, (QList<QStringList>{{u"交易编号"_s, u"成交通知"_s},
                                                            {u"T1"_s, u"是"_s},
                                                            {u"T2"_s, u"否"_s}}));
    }

    // Which windows check for an empty list: the goods catalogue writes the header alone, the
    // windows that check say so and write nothing; the HTML export always checks.
    void emptyLists_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QStringList>("header"); // empty: refused
        QTest::newRow("catalogue sheet: header only")
            << int(ListWindow::GoodsCatalogue) << false
            << QStringList{u"序号"_s, u"商品编号"_s, u"类别"_s, u"商品名称"_s, u"规格"_s, u"单位"_s, u"警戒库存"_s, u"说明"_s};
        QTest::newRow("customer sheet: header only")
            << int(ListWindow::CustomerList) << false
            << QStringList{u"序号"_s, u"网名"_s, u"姓名"_s, u"类别"_s, u"城市"_s, u"地址"_s, u"邮编"_s, u"电话号码"_s,
                           u"电子邮件地址"_s, u"信誉等级"_s, u"QQ/MSN"_s, u"联系时间"_s, u"登记时间"_s, u"附注"_s};
        QTest::newRow("ranking sheet: header only")
            << int(ListWindow::GoodsRanking) << false
            << QStringList{u"排行"_s, u"商品编号"_s, u"商品名称"_s, u"销售额"_s, u"本月售出"_s};
        QTest::newRow("stock sheet: refused") << int(ListWindow::CurrentStock) << false << QStringList{};
        QTest::newRow("table browser: refused") << int(ListWindow::TableBrowser) << false << QStringList{};
        QTest::newRow("bank ledger: refused") << int(ListWindow::BankLedger) << false << QStringList{};
        QTest::newRow("catalogue HTML: refused") << int(ListWindow::GoodsCatalogue) << true << QStringList{};
    }

    void emptyLists()
    {
        QFETCH(int, window);
        QFETCH(bool, html);
        QFETCH(QStringList, header);
        TestAppDir dir;
        ScriptedMsg msg;
        const QString path = dir.file(u"empty.out"_s);
        msg.answerText(path);
        auto rows = QueryRows(dir.db(), u"SELECT * FROM 商品目录"_s, {}, u"商品目录"_s);
        QWidget owner;
        const bool written = html ? RunHtmlTableExport(&owner, ListWindow(window), *rows)
                                  : RunExcelExport(&owner, ListWindow(window), *rows);
        QCOMPARE(written, !header.isEmpty());
        if (header.isEmpty()) {
            QCOMPARE(msg.texts(), QStringList{u"数据为空，导出失败!"_s}); // no save dialog either
            QVERIFY(!QFile::exists(path));
        } else {
            QCOMPARE(ReadSheet(path).rows, QList<QStringList>{header});
        }
    }

    // The HTML file byte for byte: escaped mark-up, the blank after an empty value, a character GBK
    // cannot hold as a reference, the header on blue and the charset declared.
    void htmlBytes()
    {
        QVERIFY(GbkCodecAvailable());
        TestAppDir dir;
        dir.db().exec(u"CREATE TEMP TABLE t (a TEXT, b TEXT)"_s);
        dir.db().exec(u"INSERT INTO t VALUES ('<script>alert(\"x&y\")</script>', ''), ('茶😀''', NULL)"_s);
        auto rows = QueryRows(dir.db(), u"SELECT a, b FROM t ORDER BY rowid"_s);
        const QString path = dir.file(u"t.html"_s);
        WriteHtml(path, u"客户<目录>"_s, {{u"序号"_s, u"序号"_s, 40}, {u"甲"_s, u"a"_s, 64}, {u"乙&"_s, u"b"_s, 80}},
                  *rows);
        const QByteArray blank("\xA1\xA1");
        const QByteArray expected =
            "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'></head><center>"
            + ToGbk(u"客户") + "&lt;" + ToGbk(u"目录") + "&gt;</center></html><p>"
            + "<TABLE  style='border: 1 solid #4580AB' bordercolor='#4580AB' border='1'><tr bgcolor='#4580AB'>"
            + "<td ALIGN=CENTER Width='40'><font color='#FFFFFF'>" + ToGbk(u"序号") + "</font></td>"
            + "<td ALIGN=CENTER Width='64'><font color='#FFFFFF'>" + ToGbk(u"甲") + "</font></td>"
            + "<td ALIGN=CENTER Width='80'><font color='#FFFFFF'>" + ToGbk(u"乙") + "&amp;</font></td></tr>"
            + "<tr bgcolor='#FFFFFF'><td >1" + blank + "</td>"
            + "<td >&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;" + blank + "</td>"
            + "<td >" + blank + "</td></tr>"
            + "<tr bgcolor='#FFFFFF'><td >2" + blank + "</td>"
            + "<td >" + ToGbk(u"茶") + "&#128512;&#39;" + blank + "</td>"
            + "<td >" + blank + "</td></tr></table>";
        QCOMPARE(ReadBytes(path), expected);
    }

    // An export may hold customers' names and addresses: it is written for the operator alone, and an
    // earlier file of that name, open to all, is replaced whole.
    void exportsAreOwnerOnly_data()
    {
        QTest::addColumn<bool>("html");
        QTest::newRow("xlsx") << false;
        QTest::newRow("html") << true;
    }

    void exportsAreOwnerOnly()
    {
        QFETCH(bool, html);
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A1"_s, u"苹果"_s, {});
        const QString path = dir.file(u"list.out"_s);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        msg.answerText(path);
        auto rows = QueryRows(dir.db(), u"SELECT * FROM 商品目录"_s, {}, u"商品目录"_s);
        QWidget owner;
        NameDeletions deletions(QFileInfo(path).absolutePath());
        QVERIFY(deletions.watching());
        QVERIFY(html ? RunHtmlTableExport(&owner, ListWindow::GoodsCatalogue, *rows)
                     : RunExcelExport(&owner, ListWindow::GoodsCatalogue, *rows));
        QVERIFY(ReadBytes(path) != "old");
        // Renamed over the old file: its name is never missing, so a crash leaves one whole list.
        QVERIFY(!deletions.deleted(u"list.out"_s));
        QCOMPARE(QFile::permissions(path) & 0x7077,
                 QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(!SideFileLeft(path));
    }

    // A file that cannot be written: one message naming it, no progress window left, no file.
    void failedWrite_data()
    {
        QTest::addColumn<bool>("html");
        QTest::newRow("xlsx") << false;
        QTest::newRow("html") << true;
    }

    void failedWrite()
    {
        QFETCH(bool, html);
        TestAppDir dir;
        ScriptedMsg msg;
        AddGoods(dir.db(), u"A1"_s, u"苹果"_s, {});
        const QString path = dir.file(u"missing/folder/out.file"_s);
        msg.answerText(path);
        auto rows = QueryRows(dir.db(), u"SELECT * FROM 商品目录"_s, {}, u"商品目录"_s);
        QWidget owner;
        const bool written = html ? RunHtmlTableExport(&owner, ListWindow::GoodsCatalogue, *rows)
                                  : RunExcelExport(&owner, ListWindow::GoodsCatalogue, *rows);
        QVERIFY(!written);
        QCOMPARE(msg.infoTexts().size(), 1);
        QVERIFY(msg.infoTexts().first().startsWith(u"无法写入文件："_s));
        QVERIFY(owner.findChildren<TForm_Importprocess*>().isEmpty());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!SideFileLeft(path));
    }

    // An all-fields export writes every field under its name in field order, never the hidden row id;
    // money reads as money. The bank ledger answers "导出成功!"; a proposed name loses its separators;
    // the trade search's hook chooses the columns, and choosing none stops before the save dialog.
    void windowRules()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"INSERT INTO 银行帐 (业务日期, 帐户, 类型, 金额, 当前结余, 往来对象, 备注) "
                      "VALUES ('2026-05-01', '工行', '存入', 125000, 125000, '张三', '=A1')"_s);
        QWidget owner;
        {
            const QString path = dir.file(u"all.xlsx"_s);
            msg.answerText(path);
            auto rows = QueryRows(dir.db(), u"SELECT * FROM 银行帐"_s, {}, u"银行帐"_s);
            QVERIFY(RunExcelExport(&owner, ListWindow::PurchaseOrder, *rows, {u"CG/2605\\01"_s, {}}));
            QCOMPARE(ProposedFileName(ListWindow::PurchaseOrder, false, u"CG/2605\\01"_s), u"采购单CG260501.xlsx"_s);
            QCOMPARE(ReadSheet(path).rows,
                     (QList<QStringList>{{u"业务日期"_s, u"帐户"_s, u"类型"_s, u"金额"_s, u"当前结余"_s, u"往来对象"_s,
                                          u"备注"_s, u"未核实"_s},
                                         {u"2026-05-01"_s, u"工行"_s, u"存入"_s, u"12.50"_s, u"12.50"_s, u"张三"_s,
                                          u"=A1"_s, u"否"_s}}));
        }
        {
            msg.clear();
            msg.answerText(dir.file(u"bank.xlsx"_s));
            auto rows = QueryRows(dir.db(), u"SELECT * FROM 银行帐"_s, {}, u"银行帐"_s);
            QVERIFY(RunExcelExport(&owner, ListWindow::BankLedger, *rows));
            QCOMPARE(msg.infoTexts(), QStringList{u"导出成功!"_s});
            QCOMPARE(ReadSheet(dir.file(u"bank.xlsx"_s)).rows.at(1),
                     (QStringList{u"1"_s, u"2026-05-01"_s, u"工行"_s, u"存入"_s, u"张三"_s, u"12.50"_s, u"12.50"_s,
                                  u"=A1"_s}));
        }
        {
            msg.clear();
            auto rows = QueryRows(dir.db(), u"SELECT * FROM 银行帐"_s, {}, u"银行帐"_s);
            ListExportOptions none;
            none.chooseColumns = [](const QList<ExportColumn>& offered) {
                return std::optional<QList<ExportColumn>>(offered.mid(0, 0));
            };
            QVERIFY(!RunExcelExport(&owner, ListWindow::TradeSearch, *rows, none));
            QCOMPARE(msg.shown().size(), 0);
            ListExportOptions two;
            two.chooseColumns = [](const QList<ExportColumn>& offered) {
                QList<ExportColumn> chosen{offered.at(0), offered.at(1)};
                chosen[1].field = u"往来对象"_s;
                return std::optional<QList<ExportColumn>>(chosen);
            };
            const QString path = dir.file(u"trade.Html"_s);
            msg.answerText(path);
            QVERIFY(RunHtmlTableExport(&owner, ListWindow::TradeSearch, *rows, two));
            QCOMPARE(ProposedFileName(ListWindow::TradeSearch, true), u"交易.Html"_s);
            QCOMPARE(ProposedFileName(ListWindow::GoodsRanking, false, u"5月份商品销售排行"_s), u"5月份商品销售排行.xlsx"_s);
            QCOMPARE(HtmlTitle(ListWindow::GoodsRanking, u"5月份商品排行"_s), u"5月份商品排行"_s);
            QCOMPARE(ProposedFileName(ListWindow::CustomerList, false), u"customerlist.xlsx"_s);
            const QString html = FromGbk(ReadBytes(path));
            QVERIFY(html.contains(u"<center>网店交易信息</center>"_s));
            QVERIFY(html.contains(u"Width='64'><font color='#FFFFFF'>交易编号</font>"_s));
            QVERIFY(html.contains(u"<td >1\u3000</td><td >张三\u3000</td>"_s));
        }
    }
};

QUORVEL_TEST(listexport, TestListExport)
#include "tst_listexport.moc"
