// The print-scope dialog of the trade lists (it prints and stays open), the label-scope dialog of the
// customer list and the export-field dialog with its two masks.

#include "ModalDriver.h"
#include "PrintFixture.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "common/Globals.h"
#include "reports/ExportFields.h"
#include "reports/TForm_Preview.h"
#include "reports/TForm_printmailtag.h"
#include "reports/TForm_selfield.h"
#include "reports/TForm_selmailtag.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a preview window shows, read through its CSV export as soon as its pages are ready.
void ReadShown(QWidget* window, ScriptedMsg& msg, const QString& path, QString& text)
{
    auto* preview = qobject_cast<TForm_Preview*>(window);
    QVERIFY(preview);
    QFile::remove(path);
    msg.answerText(path);
    // While pages are still being prepared the export is refused and the answer stays queued; the
    // macro looks once more after success, when there is nothing left to export.
    QTRY_VERIFY([&] {
        if (!QFile::exists(path))
            preview->exportAs(report::ExportFormat::Csv);
        return QFile::exists(path);
    }());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    text = QString::fromUtf8(f.readAll());
}

} // namespace

class TestPrintDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2005, 1, 5), QTime(9, 30)));
        printfixture::Fill(dir->db());
        dir->db().exec(u"UPDATE 基本信息 SET 姓名 = ?, 地址 = ?, 邮编 = ?"_s,
            { u"茶叶小铺"_s, u"杭州市上城区解放路1号"_s, u"310002"_s });
    }

    void cleanup()
    {
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        clock.reset();
        msg.reset();
        dir.reset();
    }

    // The trade list of the step-4 list's trades; the dialog stays open with the same choice, prints
    // again, and closes with "取消[&C]".
    void printsAndStaysOpen()
    {
        TForm_selmailtag w;
        QCOMPARE(w.windowTitle(), u"请选择打印的范围"_s);
        QCOMPARE(Child<QGroupBox>(&w, "GroupBox1")->title(), u"请选择打印范围"_s);
        QVERIFY(Child<QRadioButton>(&w, "RadioButton1")->isChecked());
        w.Step = reports::OpeningList::WaitingStep;
        w.PrintKind = reports::PrintKind::TradeList;
        w.TradeSerial = printfixture::SerialOf(dir->db(), u"JY-5"_s);
        w.show();
        Child<QRadioButton>(&w, "RadioButton2")->setChecked(true);

        const QString csv = dir->file(u"shown.csv"_s);
        for (int print = 1; print <= 2; ++print) {
            QString shown;
            OnNextModal([&](QWidget* preview) { ReadShown(preview, *msg, csv, shown); });
            Child<QPushButton>(&w, "BitBtn1")->click();
            QVERIFY(AllModalsHandled());
            QVERIFY(shown.contains(u"交易情况列表"_s));
            for (const QString& no : { u"JY-5"_s, u"JY-6"_s, u"JY-9"_s })
                QVERIFY2(shown.contains(no + u';'), qPrintable(no));
            QVERIFY(!shown.contains(u"JY-3;"_s));
            QVERIFY(w.isVisible());
            QVERIFY(Child<QRadioButton>(&w, "RadioButton2")->isChecked());
        }
        Child<QPushButton>(&w, "BitBtn2")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    // Address labels of the customers of the step-4 list's trades: carol has two of them and gets one
    // label; the sender line is the settings' address, two blanks and name.
    void addressLabelsOfTheTradesCustomers()
    {
        TForm_selmailtag w;
        w.Step = reports::OpeningList::WaitingStep;
        w.PrintKind = reports::PrintKind::AddressLabels;
        w.CustomerNetName = u"carol"_s;
        Child<QRadioButton>(&w, "RadioButton2")->setChecked(true);
        QString shown;
        OnNextModal([&](QWidget* preview) { ReadShown(preview, *msg, dir->file(u"labels.csv"_s), shown); });
        w.BitBtn1Click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown.count(u"收件人："_s), 2);
        QCOMPARE(shown.count(u"王五"_s), 1);
        QCOMPARE(shown.count(u"钱七"_s), 1);
        QCOMPARE(shown.count(u"杭州市上城区解放路1号  茶叶小铺"_s), 2);
        QCOMPARE(shown.count(u"310002"_s), 2);
    }

    // The send-goods sheets of every marked trade, from the trade search, through the template
    // SndGood1.frf with each trade's goods lines and the date of the print.
    void sendGoodsSheetsFromTheSearch()
    {
        TForm_selmailtag w;
        w.Step = reports::OpeningList::TradeSearch;
        w.PrintKind = reports::PrintKind::SendGoodsSheets;
        Child<QRadioButton>(&w, "RadioButton3")->setChecked(true);
        QString shown;
        OnNextModal([&](QWidget* preview) { ReadShown(preview, *msg, dir->file(u"sheets.csv"_s), shown); });
        w.BitBtn1Click();
        QVERIFY(AllModalsHandled());
        QCOMPARE(shown.count(u"制单日期：2005-01-05"_s), 4);
        for (const QString& no : { u"JY-2"_s, u"JY-3"_s, u"JY-5"_s, u"JY-7"_s })
            QVERIFY2(shown.contains(u"交易编号："_s + no + u';'), qPrintable(no));
        QVERIFY(!shown.contains(u"交易编号：JY-4;"_s));
        QCOMPARE(shown.count(u"普洱茶"_s), 1); // JY-3's line; JY-4 is not marked
        QVERIFY(shown.contains(u"茶杯"_s));

        // Without its template the print ends with the message and the dialog stays usable.
        QVERIFY(QFile::remove(AppPath(u"report/SndGood1.frf"_s)));
        msg->clear();
        w.BitBtn1Click();
        QCOMPARE(msg->infoTexts(), QStringList { u"找不到报表模板文件：%1"_s.arg(AppPath(u"report/SndGood1.frf"_s)) });
    }

    void labelScope_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("button"); // empty: closed by the title bar
        QTest::addColumn<int>("scope");
        QTest::newRow("current record") << u"suiRadioButton1"_s << u"suiButton2"_s << 1;
        QTest::newRow("all records") << u"suiRadioButton2"_s << u"suiButton2"_s << 2;
        QTest::newRow("cancelled") << u"suiRadioButton2"_s << u"suiButton1"_s << 0;
        QTest::newRow("closed") << u"suiRadioButton2"_s << QString() << 0;
    }

    void labelScope()
    {
        QFETCH(QString, choice);
        QFETCH(QString, button);
        QFETCH(int, scope);
        TForm_printmailtag w;
        QCOMPARE(w.windowTitle(), u"打印信签"_s);
        QVERIFY(Child<QRadioButton>(&w, "suiRadioButton1")->isChecked());
        w.PrintScope = 2; // what an earlier showing left
        w.show();
        QCOMPARE(w.PrintScope, 0);
        w.findChild<QRadioButton*>(choice)->setChecked(true);
        if (button.isEmpty())
            w.close();
        else
            w.findChild<QPushButton*>(button)->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.PrintScope, scope);
    }

    // The boxes ticked at start give the default columns; every box its own bit, 0x40 none.
    void exportFieldMasks()
    {
        TForm_selfield w;
        QCOMPARE(w.windowTitle(), u"请选择输出字段"_s);
        QCOMPARE(w.findChildren<QCheckBox*>().size(), 30);
        w.BitBtn1Click();
        QCOMPARE(w.FieldMask1, 0x808A00Fu); // 序号 交易编号 交易状态 成交时间 货款合计 合计应收 实际收费 客户姓名
        QCOMPARE(w.FieldMask2, 0x2u); // 毛利

        for (QCheckBox* box : w.findChildren<QCheckBox*>())
            box->setChecked(true);
        w.BitBtn1Click();
        QCOMPARE(w.FieldMask1, 0x0FFFFFBFu);
        QCOMPARE(w.FieldMask2, 0x7u);

        for (QCheckBox* box : w.findChildren<QCheckBox*>())
            box->setChecked(false);
        w.BitBtn1Click();
        QCOMPARE(w.FieldMask1, 0u);
        QCOMPARE(w.FieldMask2, 0u);

        // The boxes stand in four columns, row by row in bit order.
        auto* grid = Child<QGroupBox>(&w, "GroupBox1")->findChild<QGridLayout*>();
        QVERIFY(grid);
        const QList<reports::ExportField>& fields = reports::ExportFields();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(
                grid->indexOf(w.findChild<QCheckBox*>(fields[i].box)), &row, &column, &rows, &columns);
            QCOMPARE(row * 4 + column, int(i));
        }
    }

    void exportFieldBits_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<uint>("mask1");
        QTest::addColumn<uint>("mask2");
        QTest::newRow("序号") << u"CB_xh"_s << u"序号"_s << 0x1u << 0u;
        QTest::newRow("发货时间 after the unused bit") << u"CB_fhsj"_s << u"发货时间"_s << 0x80u << 0u;
        QTest::newRow("合计应收") << u"CB_hjys"_s << u"合计应收"_s << 0x8000u << 0u;
        QTest::newRow("邮寄包裹编号") << u"CB_yjbgbh"_s << u"邮寄包裹编号"_s << 0x2000000u << 0u;
        QTest::newRow("客户姓名") << u"CB_khxm"_s << u"客户姓名"_s << 0x8000000u << 0u;
        QTest::newRow("客户要求") << u"CB_khyq"_s << u"客户要求"_s << 0u << 0x1u;
        QTest::newRow("备注") << u"CB_bz"_s << u"备注"_s << 0u << 0x4u;
    }

    void exportFieldBits()
    {
        QFETCH(QString, box);
        QFETCH(QString, caption);
        QFETCH(uint, mask1);
        QFETCH(uint, mask2);
        TForm_selfield w;
        for (QCheckBox* b : w.findChildren<QCheckBox*>())
            b->setChecked(b->objectName() == box);
        QCOMPARE(w.findChild<QCheckBox*>(box)->text(), caption);
        w.BitBtn1Click();
        QCOMPARE(w.FieldMask1, quint32(mask1));
        QCOMPARE(w.FieldMask2, quint32(mask2));
    }

    // Cancelling clears what an earlier "确定[&O]" set; closing by the title bar leaves 0.
    void exportFieldsCancelledOrClosed()
    {
        TForm_selfield w;
        w.show();
        w.BitBtn1Click();
        QVERIFY(w.FieldMask1 != 0);
        w.show();
        Child<QPushButton>(&w, "BitBtn2")->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.FieldMask1, 0u);
        QCOMPARE(w.FieldMask2, 0u);

        TForm_selfield closed;
        closed.show();
        closed.close();
        QCOMPARE(closed.FieldMask1, 0u);
        QCOMPARE(closed.FieldMask2, 0u);
        QCOMPARE(closed.result(), int(QDialog::Rejected));
    }
};

QUORVEL_TEST(printdialogs, TestPrintDialogs)
#include "tst_printdialogs.moc"
