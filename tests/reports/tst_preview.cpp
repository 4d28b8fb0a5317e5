// The preview window, the report holder's printing routine and the report centre, as the operator
// meets them.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "common/HelpUi.h"
#include "data/DbError.h"
#include "reports/TForm_PackageBill.h"
#include "reports/TForm_Preview.h"
#include "reports/TForm_reportDesigner.h"
#include "reports/TForm_reportEdit.h"
#include "reports/engine/ReportBuilder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row per 10 mm band: 27 rows fill an A4 page between 10 mm margins.
void MakeRows(report::Report& r, int rows)
{
    report::ReportBuilder b;
    b.page(u"A4"_s, false, { 10, 10, 10, 10 });
    b.masterData(u"rows"_s, 10).text(u"Row"_s, { 0, 0, 100, 8 }, u"第[LINE#]行"_s);
    r.setTemplate(b.build());
    report::DataSource source({ u"n"_s });
    for (int i = 0; i < rows; ++i)
        source.addRow({ i });
    r.bind(u"rows"_s, source);
}

void Click(QWidget* window, const char* name)
{
    Child<QToolButton>(window, name)->click();
}

QString Status(QWidget* window)
{
    return Child<QStatusBar>(window, "StatusBar1")->currentMessage();
}

int PdfPages(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(u"/Type\\s*/Page(?![s])"_s);
    return int(QString::fromLatin1(f.readAll()).count(page));
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        msg.reset();
        dir.reset();
    }

    // Moving past the first or the last page leaves the page where it is and shows the same text.
    void pageMovementStopsAtBothEnds()
    {
        report::Report r;
        MakeRows(r, 60);
        r.prepare();
        TForm_Preview w(r);
        QCOMPARE(w.windowTitle(), u"打印"_s);
        QCOMPARE(Status(&w), u"总3页，第1页"_s);
        const QList<std::pair<const char*, QString>> steps { { "SpeedButton2", u"总3页，第1页"_s },
            { "SpeedButton4", u"总3页，第3页"_s }, { "SpeedButton3", u"总3页，第3页"_s },
            { "SpeedButton2", u"总3页，第2页"_s }, { "SpeedButton3", u"总3页，第3页"_s },
            { "SpeedButton1", u"总3页，第1页"_s } };
        for (const auto& [button, text] : steps) {
            Click(&w, button);
            QCOMPARE(Status(&w), text);
            QCOMPARE(w.preview()->pageNumber(), text.mid(text.indexOf(u'第') + 1).chopped(1).toInt());
        }
        QVERIFY(msg->shown().isEmpty());
    }

    // A report that runs past the page cap while the preview prepares it: the message is shown, the
    // preparing stops, the window stays usable.
    void runawayReportStopsInThePreview()
    {
        report::ReportBuilder b;
        b.page(u"A4"_s, false, { 1, 1, 1, 1 });
        b.masterData(u"rows"_s, 4).text(u"Text"_s, { 0, 0, 10, 4 }, u"[n]"_s).stretch();
        report::ReportTemplate t = b.build();
        t.page.size = u"Custom"_s;
        t.page.width = 12;
        t.page.height = 6;
        report::Report r;
        r.setTemplate(t);
        report::DataSource source({ u"n"_s });
        source.addRow({ QStringList(12000, u"行"_s).join(u'\n') });
        r.bind(u"rows"_s, source);
        TForm_Preview w(r);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!r.isPreparing(), 60000);
        QCOMPARE(msg->infoTexts(), QStringList { u"报表超过了10000页，已停止生成，请检查报表模板。"_s });
        QCOMPARE(r.pageCount(), 0);
        QVERIFY2(Status(&w).startsWith(u"总0页"_s), qPrintable(Status(&w)));
        Click(&w, "SpeedButton7"); // leaving works
        QVERIFY(!w.isVisible());
    }

    // While pages are still being prepared, printing and leaving answer the waiting messages and do
    // nothing; once the page count stops growing the window closes.
    void printAndExitWaitForThePages()
    {
        report::Report r;
        MakeRows(r, 2700);
        TForm_Preview w(r);
        w.show();
        QVERIFY(r.isPreparing());
        Click(&w, "SpeedButton6");
        Click(&w, "SpeedButton7");
        w.close();
        QCOMPARE(msg->infoTexts(),
            (QStringList {
                u"请稍后打印，预览进行中..."_s, u"请稍后退出，预览进行中..."_s, u"请稍后退出，预览进行中..."_s }));
        QVERIFY(w.isVisible());

        // Pages can be looked at meanwhile; the count in the status grows as they come.
        QTRY_VERIFY_WITH_TIMEOUT(r.pageCount() >= 2, 60000);
        Click(&w, "SpeedButton3");
        QTRY_VERIFY_WITH_TIMEOUT(!r.isPreparing(), 120000);
        QCOMPARE(Status(&w), u"总100页，第2页"_s);
        msg->clear();
        Click(&w, "SpeedButton7");
        QVERIFY(msg->shown().isEmpty());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    void zoomModes()
    {
        report::Report r;
        MakeRows(r, 3);
        r.prepare();
        TForm_Preview w(r);
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QRPreviewArea* area = w.preview();
        QCOMPARE(area->objectName(), u"QRPreview1"_s);
        QCOMPARE(area->zoom(), 100);

        Click(&w, "SpeedButton9"); // fit width: the page fills the width beside the vertical scroll bar
        const int free = area->viewport()->width() - 24;
        QVERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY2(area->pageSizeOnScreen().width() <= free && area->pageSizeOnScreen().width() >= free - 3,
            qPrintable(u"%1 of %2"_s.arg(area->pageSizeOnScreen().width()).arg(free)));

        Click(&w, "SpeedButton10"); // whole page
        const QSize page = area->pageSizeOnScreen();
        const QSize room = area->viewport()->size() - QSize(24, 24);
        QVERIFY(page.width() <= room.width() && page.height() <= room.height());
        QVERIFY(page.height() >= room.height() - 3 || page.width() >= room.width() - 3);

        Click(&w, "SpeedButton8"); // 100 per cent
        QCOMPARE(area->zoom(), 100);
        QCOMPARE(area->pageSizeOnScreen().width(), int(std::lround(210 * area->logicalDpiX() / 25.4)));

        area->setZoom(1);
        QCOMPARE(area->zoom(), 2);
        area->setZoom(5000);
        QCOMPARE(area->zoom(), 2000);
    }

    // The export menu writes the prepared pages; the PDF of a two-page report has two pages.
    void exportAsPdf()
    {
        report::Report r;
        MakeRows(r, 40);
        r.prepare();
        TForm_Preview w(r);
        QAction* pdf = Child<QToolButton>(&w, "ExportButton")->menu()->findChild<QAction*>(u"ExportPDF"_s);
        QVERIFY(pdf);

        msg->answerText(QString());
        pdf->trigger(); // cancelled: nothing written
        const QString path = dir->file(u"行"_s);
        msg->answerText(path);
        pdf->trigger();
        QCOMPARE(PdfPages(path + u".pdf"_s), 2);
        QVERIFY(!QFile::exists(path));
        QVERIFY(msg->infoTexts().isEmpty());
    }

    void printerFailures()
    {
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("this machine has a printer");
        report::Report r;
        MakeRows(r, 3);
        r.prepare();
        TForm_Preview w(r);
        Click(&w, "SpeedButton5");
        Click(&w, "SpeedButton6");
        QCOMPARE(msg->infoTexts(),
            (QStringList { u"默认打印机不存在或者出现其它未知故障！"_s, u"默认打印机不存在或者出现其它未知故障！"_s }));
    }

    // Every print loads its template anew: a memo taken out of the file is missing from the next
    // print (and named in the status), and a second holder knows nothing of the first one's texts.
    // 查找 goes from text to text across pages and round again; a text that is nowhere says so and
    // leaves the page where it is.
    void findGoesFromTextToText()
    {
        report::Report r;
        MakeRows(r, 60); // 27 rows a page: 第1行 to 第27行, 第28行 to 第54行, 第55行 to 第60行
        r.prepare();
        TForm_Preview w(r);
        auto* find = w.findChild<QToolButton*>(u"SpeedButtonFind"_s);
        QVERIFY(find);
        // A new text starts on the page shown; the same text again goes on from the last one found.
        const QList<std::pair<QString, int>> steps { { u"第28行"_s, 2 }, { u"第8行"_s, 1 }, { u"第6"_s, 1 },
            { u"第6"_s, 3 }, { u"第6"_s, 1 } };
        for (const auto& [text, page] : steps) {
            msg->answerText(text);
            find->click();
            QCOMPARE(w.preview()->pageNumber(), page);
            QCOMPARE(Status(&w), u"总3页，第%1页"_s.arg(page));
        }
        QVERIFY(msg->infoTexts().isEmpty());
        msg->answerText(u"第99行"_s);
        find->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"没有找到“第99行”。"_s });
        QCOMPARE(w.preview()->pageNumber(), 1);
        msg->answerText({}); // cancelled: nothing happens
        find->click();
        QCOMPARE(msg->infoTexts().size(), 1);
    }

    // 保存 writes the prepared pages; 打开 in another preview shows them in place of its own report,
    // page for page. A file that is not a saved report is refused and the report shown stays.
    void savedReportOpensAgain()
    {
        report::Report first;
        MakeRows(first, 40);
        first.prepare();
        const QString path = QDir(AppDir).filePath(u"两页.qrp"_s);
        {
            TForm_Preview w(first);
            auto* save = w.findChild<QToolButton*>(u"SpeedButtonSave"_s);
            QVERIFY(save);
            msg->answerText(path);
            save->click();
            QVERIFY(QFile::exists(path));
        }
        report::Report other;
        MakeRows(other, 3);
        other.prepare();
        TForm_Preview w(other);
        auto* open = w.findChild<QToolButton*>(u"SpeedButtonOpen"_s);
        QVERIFY(open);
        QFile foreign(QDir(AppDir).filePath(u"foreign.qrp"_s));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.write(R"({"format": "quorvel-report", "pages": []})");
        foreign.close();
        msg->answerText(foreign.fileName());
        open->click();
        QCOMPARE(msg->infoTexts().size(), 1);
        QVERIFY(msg->infoTexts().first().contains(u"foreign.qrp"_s));
        QCOMPARE(other.pageCount(), 1);

        msg->answerText(path);
        open->click();
        QCOMPARE(other.pageCount(), 2);
        QCOMPARE(Status(&w), u"总2页，第1页"_s);
        for (int p = 0; p < 2; ++p) {
            QCOMPARE(other.pages()[p].texts(), first.pages()[p].texts());
            QCOMPARE(other.pages()[p].size, first.pages()[p].size);
            QCOMPARE(other.pages()[p].items.first().rect, first.pages()[p].items.first().rect);
        }
        QCOMPARE(w.findChild<QStatusBar*>(u"StatusBar1"_s)->currentMessage(), u"总2页，第1页"_s);
    }

    // 帮助 opens the manual through the program's help opener.
    void helpOpensTheManual()
    {
        report::Report r;
        MakeRows(r, 3);
        r.prepare();
        TForm_Preview w(r);
        auto* help = w.findChild<QToolButton*>(u"SpeedButtonHelp"_s);
        QVERIFY(help);
        QStringList opened;
        SetHelpOpener([&](QWidget* owner, const QString& page) {
            QCOMPARE(owner, &w);
            opened << page;
        });
        help->click();
        SetHelpOpener(nullptr);
        QCOMPARE(opened, QStringList { u"index.html"_s });
    }

    void holderLoadsTheTemplateForEveryPrint()
    {
        TemplateDocument doc;
        doc.templateFile = u"billout1.frf"_s;
        report::DataSource lines({ u"商品编号"_s, u"名称"_s });
        lines.addRow({ u"SP-1"_s, u"普洱茶"_s });
        doc.rows = lines;
        doc.memos = { { u"Memo_ID"_s, u"单据编号：JY-1"_s }, { u"Memo_Man"_s, u"经办人：张三"_s },
            { u"Memo_sum"_s, u"合计金额：0元"_s } };

        QStringList seen;
        QString missing;
        auto look = [&](TForm_PackageBill& holder) {
            OnNextModal([&](QWidget* w) {
                QTRY_VERIFY(!holder.frReport3.isPreparing());
                seen = holder.frReport3.pages().first().texts();
                missing = Child<QLabel>(w, "MissingLabel")->isVisibleTo(w) ? Child<QLabel>(w, "MissingLabel")->text()
                                                                           : QString();
                QCOMPARE(Status(w), u"总1页，第1页"_s);
                Click(w, "SpeedButton7");
            });
        };
        {
            TForm_PackageBill holder;
            look(holder);
            holder.Print(3, doc);
            QVERIFY(AllModalsHandled());
            QVERIFY(
                seen.contains(u"经办人：张三"_s) && seen.contains(u"合计金额：0元"_s) && seen.contains(u"普洱茶"_s));
            QVERIFY(missing.isEmpty());
        }

        const QString file = AppPath(u"report/billout1.frf"_s);
        report::ReportTemplate t = report::LoadTemplate(file);
        for (report::Band& band : t.bands)
            band.objects.removeIf([](const report::ReportObject& o) { return o.name == u"Memo_sum"_s; });
        report::SaveTemplate(t, file);
        doc.memos.removeAt(1); // no Memo_Man this time
        {
            TForm_PackageBill holder;
            look(holder);
            holder.Print(3, doc);
            QVERIFY(AllModalsHandled());
            QVERIFY(!seen.contains(u"合计金额：0元"_s));
            QVERIFY(!seen.contains(u"经办人：张三"_s));
            QCOMPARE(holder.frReport3.missingObjects(), QStringList { u"Memo_sum"_s });
            QCOMPARE(missing, u"模板中缺少对象：Memo_sum"_s);
        }

        // A missing file ends the print with its message; nothing is shown.
        QFile::remove(file);
        TForm_PackageBill holder;
        try {
            holder.Print(3, doc);
            QFAIL("printed");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), u"找不到报表模板文件：%1"_s.arg(file));
        }
        for (const QString& name : { u"../config.ini"_s, u"/etc/passwd"_s, u""_s })
            QVERIFY_THROWS_EXCEPTION(AppError, ReportFilePath(name));
    }

    void reportCentreOpensItsTemplate_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("file");
        QTest::newRow("发货单") << u"RadioButton1"_s << u"SndGood1.frf"_s;
        QTest::newRow("出库单") << u"RadioButton2"_s << u"billout1.frf"_s;
        QTest::newRow("入库单") << u"RadioButton3"_s << u"billin1.frf"_s;
        QTest::newRow("采购单") << u"RadioButton4"_s << u"order.frf"_s;
        QTest::newRow("现款销售单") << u"RadioButton5"_s << u"sellbill.frf"_s;
        QTest::newRow("货品标签1") << u"RadioButton6"_s << u"barcode.frf"_s;
        QTest::newRow("货品标签2") << u"RadioButton7"_s << u"_barcode.frf"_s;
    }

    void reportCentreOpensItsTemplate()
    {
        QFETCH(QString, choice);
        QFETCH(QString, file);
        TForm_reportEdit w;
        QCOMPARE(w.windowTitle(), u"报表中心"_s);
        auto* button = w.findChild<QRadioButton*>(choice);
        QVERIFY(button);
        QCOMPARE(button->text(), QString::fromUtf8(QTest::currentDataTag()));
        button->setChecked(true);
        QString opened;
        OnNextModal([&](QWidget* d) {
            auto* designer = qobject_cast<TForm_reportDesigner*>(d);
            QVERIFY(designer);
            opened = designer->document().path();
            designer->reject();
        });
        Child<QPushButton>(&w, "suiButton1")->click();
        QVERIFY(AllModalsHandled());
        QVERIFY(msg->infoTexts().isEmpty());
        QCOMPARE(opened, AppPath(u"report/"_s + file));

        // The same choice with its file gone from the report folder.
        msg->clear();
        QVERIFY(QFile::remove(AppPath(u"report/"_s + file)));
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"请选择要编辑的报表！"_s });
    }

    void reportCentreWithoutAChoice()
    {
        TForm_reportEdit w;
        w.show();
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(msg->infoTexts(), QStringList { u"请选择要编辑的报表！"_s });
        Child<QPushButton>(&w, "suiButton2")->click();
        QVERIFY(!w.isVisible());
    }
};

QUORVEL_TEST(preview, TestPreview)
#include "tst_preview.moc"
