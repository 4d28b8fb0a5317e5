// The statistics windows over small shops: what opening draws (once, also in January), the month
// choice, the other-costs dialog's check on closing, the figures dialog and the rankings' grid.

#include "ChartTexts.h"
#include "HostileText.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "SheetReader.h"
#include "ShopFixture.h"
#include "StatFixture.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "reports/TForm_Preview.h"
#include "reports/StatChartWidget.h"
#include "reports/TForm_GoodsOrder.h"
#include "reports/TForm_monthfee.h"
#include "reports/TForm_sta.h"
#include "reports/TForm_staChart.h"
#include "reports/TForm_staMonth.h"
#include "reports/TForm_staStock.h"
#include "trade/TForm_tradeorder.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace statfixture;
using testsupport::HostileFifo;

class TestStatWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<ShopFixture> shop;
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<ScriptedMsg> msg;

    void today(const QDate& date) { clock->set(QDateTime(date, QTime(10, 0))); }

    // Screenshots for the notes, when QUORVEL_SCREENSHOTS names a folder.
    static void grabIfAsked(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        w->resize(800, 500);
        w->grab().save(QDir(dir).filePath(name));
    }

private Q_SLOTS:
    void init()
    {
        shop = std::make_unique<ShopFixture>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 3, 3), QTime(10, 0)));
        msg = std::make_unique<ScriptedMsg>();
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        msg.reset();
        clock.reset();
        shop.reset();
    }

    void monthChoiceDrawsOnce_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("January") << QDate(2005, 1, 20);
        QTest::newRow("March") << QDate(2005, 3, 3);
    }

    // Opening draws the current month exactly once; a later month is refused and the chart stays.
    void monthChoiceDrawsOnce()
    {
        QFETCH(QDate, date);
        today(date);
        TForm_staChart w(u"SHOP"_s);
        QCOMPARE(w.windowTitle(), u"统计－按店铺"_s);
        QCOMPARE(w.Chart1->drawings(), 1);
        QCOMPARE(w.CSpinEdit1->value(), date.month());
        const QString title = w.Chart1->model().title;
        QCOMPARE(title, u"按店铺统计交易次数（%1月份）"_s.arg(date.month()));

        w.CSpinEdit1->setValue(date.month() + 1);
        QCOMPARE(msg->infoTexts(), QStringList{u"月份无效！"_s});
        QCOMPARE(w.Chart1->drawings(), 1);
        QCOMPARE(w.Chart1->model().title, title);

        // Choosing a value kind draws the month in the field only when it is allowed.
        w.CSpinEdit1->setValue(date.month());
        QCOMPARE(w.Chart1->drawings(), 2);
        w.RadioButton2->setChecked(true);
        QCOMPARE(w.Chart1->drawings(), 3);
        QCOMPARE(w.Chart1->model().title, u"按店铺统计营业额（%1月份）"_s.arg(date.month()));
    }

    void figuresDialog()
    {
        TForm_sta empty;
        QCOMPARE(empty.windowTitle(), u"统计分析"_s);
        QCOMPARE(empty.Panel2->text(), u"当前日期：2005年3月3日"_s);
        QCOMPARE(empty.R_yye->text(), u"营业额：0元"_s);
        QCOMPARE(empty.R_djyw->text(), u"登记交易：0笔"_s);
        QCOMPARE(empty.DQ_ysk->text(), u"当前应收款：0元"_s);

        Trade(shop->db(), u"T1"_s, u"交易完成"_s, u"2005-03-03"_s, "1234.5", "100");
        TForm_sta w;
        QCOMPARE(w.R_yye->text(), u"营业额：1234.5元"_s);
        QCOMPARE(w.Y_ml->text(), u"毛利：100元"_s);
    }

    // 月经营历程 and the pie by shop over a quarter of trades: each month's bar is the sum of its trades,
    // and each shop's slice its count this month (QUORVEL_SCREENSHOTS keeps pictures of both).
    void chartsOfAQuarterOfTrades()
    {
        Db& db = shop->db();
        statfixture::Directory(db, u"商店目录"_s, u"商店名称"_s, {u"东门店"_s, u"网店A"_s, u"网店B"_s});
        const QStringList shops{u"东门店"_s, u"网店A"_s, u"网店A"_s, u"网店B"_s, u"网店A"_s};
        std::array<double, 3> sales{}, profits{};
        QMap<QString, int> march; // trades completed this month, per shop
        const auto trade = [&](const QString& no, const QDate& day, int charged, int profit, const QString& shopName) {
            const QString date = day.toString(u"yyyy-MM-dd"_s);
            Trade(db, no, u"交易完成"_s, date, QByteArray::number(charged).constData(),
                  QByteArray::number(profit).constData(),
                  {{u"所在店铺"_s, shopName}, {u"登记时间"_s, date + u" 09:00:00"_s}});
            sales[size_t(day.month() - 1)] += charged;
            profits[size_t(day.month() - 1)] += profit;
            if (day.month() == 3)
                ++march[shopName];
        };
        for (int n = 0; n < 60; ++n)
            trade(u"S%1"_s.arg(n), QDate(2005, 1, 1).addDays(n), 100 + n * 7 % 90, 30 + n * 5 % 40,
                  shops[n % shops.size()]);
        for (int n = 0; n < 12; ++n) // this month's, for the pie
            trade(u"M%1"_s.arg(n), QDate(2005, 3, n % 3 + 1), 80, 20, shops[n % shops.size()]);
        TForm_staMonth month;
        QTRY_VERIFY(!month.refreshing()); // the year's sums, read elsewhere
        grabIfAsked(&month, u"stamonth-trades.png"_s);
        const stats::ChartModel& bars = month.Chart1->model();
        QCOMPARE(bars.series.size(), 2);
        for (int m = 0; m < 3; ++m) {
            QCOMPARE(bars.series[0].points[m].value, sales[size_t(m)]);
            QCOMPARE(bars.series[1].points[m].value, profits[size_t(m)]);
        }
        QCOMPARE(bars.series[0].points[3].value, 0.0);

        TForm_staChart pie(u"SHOP"_s);
        grabIfAsked(&pie, u"stashop.png"_s);
        QStringList slices, expected;
        for (const stats::ChartPoint& p : pie.Chart1->model().series.value(0).points)
            slices << p.label + u'=' + QString::number(p.value);
        for (const QString& name : {u"东门店"_s, u"网店A"_s, u"网店B"_s})
            expected << name + u'=' + QString::number(march.value(name));
        QCOMPARE(slices, expected);
    }

    // A goods chart counts the classes of the class directory only: goods of no class draw nothing,
    // and the chart says so instead of showing only its title.
    void goodsChartWithoutClassesSaysSo()
    {
        Db& db = shop->db();
        db.exec(u"INSERT INTO 库存 (商品编号, 所属类别, 库存, 进货单价) VALUES ('A', '', 5, 10000), ('B', '茶', 2, 10000)"_s);
        {
            TForm_staStock w;
            w.resize(800, 500);
            QVERIFY(w.Chart1->model().series.value(0).points.isEmpty());
            QVERIFY(w.Chart1->emptyLabel()->isVisibleTo(&w));
            QVERIFY(w.Chart1->emptyLabel()->text().startsWith(u"没有可显示的数据。"_s));
            grabIfAsked(&w, u"stastock-empty.png"_s);
        }
        statfixture::Directory(db, u"商品分类目录"_s, u"类别"_s, {u"茶"_s});
        TForm_staStock w;
        QCOMPARE(w.Chart1->model().series.value(0).points.size(), 1);
        QVERIFY(!w.Chart1->emptyLabel()->isVisibleTo(&w));
    }

    // A chart shows names from the books as written: a shop named like HTML, its slice and its legend
    // entry; the same chart widget shows a bar chart's title, set (legend) and category as written too.
    void chartsShowNamesAsWritten_data()
    {
        QTest::addColumn<QString>("chart");
        QTest::addColumn<QString>("value");
        for (const char* chart : {"shop pie", "bars"})
            testsupport::AddHostileRows(chart);
    }

    void chartsShowNamesAsWritten()
    {
        QFETCH(QString, chart);
        QFETCH(QString, value);
        const HostileFifo fifo;
        QVERIFY(fifo.isValid());
        int trades = 0;
        const QString wrong = testsupport::HarmlessFirst(fifo.resolve(value), [&](const QString& name) {
            if (chart == u"shop pie"_s) {
                statfixture::Directory(shop->db(), u"商店目录"_s, u"商店名称"_s, {name});
                Trade(shop->db(), u"T%1"_s.arg(++trades), u"交易完成"_s, u"2005-03-03"_s, "80", "20",
                      {{u"所在店铺"_s, name}});
                TForm_staChart w(u"SHOP"_s);
                const stats::ChartPoint slice = w.Chart1->model().series.value(0).points.value(0);
                return testsupport::ChartShowsAsWritten(&w, w.Chart1, QStringList(2, name + u"："_s + slice.valueText));
            }
            stats::ChartModel model;
            model.title = name;
            model.series << stats::ChartSeries{stats::ChartSeries::Kind::Bar, name, 0xFF0000, {{5, name, u"5"_s, 0}}};
            StatChartWidget w;
            w.setModel(model);
            return testsupport::ChartShowsAsWritten(&w, &w, QStringList(3, name)); // title, legend, category
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // Closing the other-costs dialog saves, unless a cost is no number: then it stays open.
    void otherCostsDialog()
    {
        TForm_staMonth month;
        QTRY_VERIFY(!month.refreshing());
        grabIfAsked(&month, u"stamonth.png"_s);
        QCOMPARE(month.Chart1->model().series.size(), 2);
        QCOMPARE(month.CSpinEdit1->value(), 2005);
        QCOMPARE(shop->db().scalar(u"SELECT count(*) FROM 月度情况 WHERE 年 = '2005'"_s).toInt(), 12);

        TForm_monthfee dialog;
        dialog.YearText = u"2005"_s;
        dialog.FormShow();
        // Months whose costs were never saved show empty, not 0.
        QCOMPARE(dialog.StringGrid1->item(2, 0)->text(), QString());
        QVERIFY(dialog.Memo1->toPlainText().startsWith(u"“月度其它费用”指得是每月的其它未登记费用（成本）"_s));
        dialog.show();
        dialog.StringGrid1->item(2, 0)->setText(u"三百"_s);
        dialog.StringGrid1->item(2, 1)->setText(u"房租"_s);
        dialog.reject();
        QCOMPARE(msg->infoTexts(), QStringList{u"第3行:费用应该为数字！"_s});
        QVERIFY(dialog.isVisible());
        QCOMPARE(shop->db().scalar(u"SELECT count(*) FROM 月度情况 WHERE 备注 IS NOT NULL AND 备注 <> ''"_s).toInt(), 0);

        dialog.StringGrid1->item(2, 0)->setText(u"300"_s);
        dialog.StringGrid1->item(0, 0)->setText(QString());
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(shop->db().scalar(u"SELECT 其它费用 FROM 月度情况 WHERE 年 = '2005' AND 月份 = '3月份'"_s).toLongLong(),
                 300 * Money::Scale);
        QCOMPARE(shop->db().scalar(u"SELECT 备注 FROM 月度情况 WHERE 年 = '2005' AND 月份 = '3月份'"_s).toString(), u"房租"_s);

        month.Draw();
        QCOMPARE(month.Chart1->model().series[1].points[2].value, -300.0);
        // Once saved, an empty cell was saved as 0, and reads so.
        TForm_monthfee again;
        again.YearText = u"2005"_s;
        again.FormShow();
        QCOMPARE(again.StringGrid1->item(0, 0)->text(), u"0"_s);
        QCOMPARE(again.StringGrid1->item(2, 0)->text(), u"300"_s);
        QCOMPARE(again.StringGrid1->item(2, 1)->text(), u"房租"_s);
    }

    // The rankings run once on opening; the chosen order's measure column is lime; a double click on a
    // trade shows its detail and comes back to the same row.
    void rankings()
    {
        Db& db = shop->db();
        Trade(db, u"A"_s, u"交易完成"_s, u"2005-03-01"_s, "0", "5", {{u"实际邮资"_s, M("1")}});
        Trade(db, u"B"_s, u"交易完成"_s, u"2005-03-02"_s, "0", "9", {{u"实际邮资"_s, M("3")}});
        Trade(db, u"C"_s, u"交易完成"_s, u"2005-03-03"_s, "0", "7", {{u"实际邮资"_s, M("2")}});
        TForm_tradeorder w;
        QCOMPARE(w.Panel1->text(), u"3月份交易排行"_s);
        QCOMPARE(w.listModel()->list().keys(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        QCOMPARE(w.listModel()->limeColumn(), 3);
        grabIfAsked(&w, u"tradeorder.png"_s);
        QCOMPARE(w.listModel()->data(w.listModel()->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

        w.orders[2]->setChecked(true); // 按毛利
        QCOMPARE(w.listModel()->limeColumn(), 4);
        QCOMPARE(w.listModel()->list().keys(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
        w.DBGrid1->setCurrentIndex(w.listModel()->index(1, 0));
        QString shown;
        OnNextModal([&](QWidget* dialog) { shown = dialog->objectName(); });
        w.DBGrid1DblClick();
        QCOMPARE(shown, u"TForm_tradedetail"_s);
        QCOMPARE(w.currentKey(), u"C"_s);

        // The popup prints the list as it stands, through the report preview.
        QStringList popup;
        for (const QAction* a : w.PopupMenu1->actions())
            popup << a->text();
        QCOMPARE(popup, (QStringList{u"打印"_s, u"输出到【Excel】"_s, u"输出到【Html】"_s}));
        // The spreadsheet holds the ranks and counts as numbers and the money as money.
        const QString sheetPath = shop->dir.file(u"ranking.xlsx"_s);
        msg->answerText(sheetPath);
        w.PopupMenu1->actions().at(1)->trigger();
        const Sheet sheet = ReadSheet(sheetPath);
        QCOMPARE(sheet.rows.value(0), w.listModel()->list().titles);
        QCOMPARE(sheet.rows.value(1), (QStringList{u"1"_s, u"B"_s, u"0.00"_s, u"3.00"_s, u"9.00"_s}));
        QCOMPARE(sheet.types.value(1), (QStringList{u"General"_s, u"text"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
        // The preview lays its pages out while it shows; it is closed once they are ready.
        OnNextModal([&](QWidget* dialog) {
            shown = dialog->objectName();
            if (auto* preview = qobject_cast<TForm_Preview*>(dialog))
                QTRY_VERIFY_WITH_TIMEOUT(!preview->preparing(), 60000);
        });
        w.PopupMenu1->actions().first()->trigger();
        QCOMPARE(shown, u"TForm_Preview"_s);

        w.CSpinEdit1->setValue(4);
        QCOMPARE(msg->infoTexts(), QStringList{u"月份无效！"_s});
        QCOMPARE(w.Panel1->text(), u"3月份交易排行"_s);

        TForm_GoodsOrder goods;
        QCOMPARE(goods.windowTitle(), u"商品排行"_s);
        QCOMPARE(goods.listModel()->rowCount(), 0);
        QCOMPARE(goods.listModel()->limeColumn(), 3);
    }
};

QUORVEL_TEST(statwindows, TestStatWindows)
#include "tst_statwindows.moc"
