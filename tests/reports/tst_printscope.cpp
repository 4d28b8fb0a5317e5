// What the print-scope dialog selects, for each opening list, document and scope: run against a
// small shop, so that the table shows the rows a print really gets.

#include "PrintFixture.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "reports/PrintScope.h"
#include "reports/ReportRows.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using reports::PrintScope;

Q_DECLARE_METATYPE(reports::PrintScope)

class TestPrintScope : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;

private Q_SLOTS:
    void initTestCase()
    {
        dir = std::make_unique<TestAppDir>();
        printfixture::Fill(dir->db());
    }

    void cleanupTestCase() { dir.reset(); }

    void selection_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<PrintScope>("scope");
        QTest::addColumn<QString>("current"); // net name (labels) or trade number
        QTest::addColumn<QStringList>("expected"); // net names (labels) or trade numbers

        // Address labels: customers, each once.
        QTest::newRow("labels, step 2, current")
            << 2 << 1 << PrintScope::Current << u"bob"_s << QStringList { u"bob"_s };
        QTest::newRow("labels, current customer with other trades")
            << 2 << 1 << PrintScope::Current << u"alice"_s << QStringList { u"alice"_s };
        QTest::newRow("labels, a quote in the net name")
            << 4 << 1 << PrintScope::Current << u"o'neil"_s << QStringList { u"o'neil"_s };
        QTest::newRow("labels, a net name that tries SQL")
            << 4 << 1 << PrintScope::Current << u"x' OR '1'='1"_s << QStringList {};
        QTest::newRow("labels, step 4, all: carol's two trades give one label")
            << 4 << 1 << PrintScope::All << QString() << QStringList { u"carol"_s, u"o'neil"_s };
        QTest::newRow("labels, step 4, marked")
            << 4 << 1 << PrintScope::Marked << QString() << QStringList { u"carol"_s };
        QTest::newRow("labels, step 4, unmarked")
            << 4 << 1 << PrintScope::Unmarked << QString() << QStringList { u"carol"_s, u"o'neil"_s };
        QTest::newRow("labels, step 3, all: a trade without customer gives no label")
            << 3 << 1 << PrintScope::All << QString() << QStringList { u"alice"_s, u"carol"_s };

        // The trade list: the trades of the list's state.
        QTest::newRow("list, step 2, current")
            << 2 << 2 << PrintScope::Current << u"JY-2"_s << QStringList { u"JY-2"_s };
        QTest::newRow("list, step 4, all")
            << 4 << 2 << PrintScope::All << QString() << QStringList { u"JY-5"_s, u"JY-6"_s, u"JY-9"_s };
        QTest::newRow("list, step 4, marked") << 4 << 2 << PrintScope::Marked << QString() << QStringList { u"JY-5"_s };
        QTest::newRow("list, step 2, unmarked")
            << 2 << 2 << PrintScope::Unmarked << QString() << QStringList { u"JY-1"_s };
        QTest::newRow("list, step 3, all: with or without customer")
            << 3 << 2 << PrintScope::All << QString() << QStringList { u"JY-3"_s, u"JY-4"_s, u"JY-8"_s };

        // The send-goods sheets: trades waiting for shipment, with their customer.
        QTest::newRow("sheets, step 3, current")
            << 3 << 3 << PrintScope::Current << u"JY-5"_s << QStringList { u"JY-5"_s };
        QTest::newRow("sheets, search, all: only 收款发货")
            << 5 << 3 << PrintScope::All << QString() << QStringList { u"JY-3"_s, u"JY-4"_s };
        QTest::newRow("sheets, step 4, all: 收款发货 too")
            << 4 << 3 << PrintScope::All << QString() << QStringList { u"JY-3"_s, u"JY-4"_s };
        QTest::newRow("sheets, search, marked: every state")
            << 5 << 3 << PrintScope::Marked << QString() << QStringList { u"JY-2"_s, u"JY-3"_s, u"JY-5"_s, u"JY-7"_s };
        QTest::newRow("sheets, step 2, marked: 收款发货 only")
            << 2 << 3 << PrintScope::Marked << QString() << QStringList { u"JY-3"_s };
        QTest::newRow("sheets, search, unmarked: 收款发货 only")
            << 5 << 3 << PrintScope::Unmarked << QString() << QStringList { u"JY-4"_s };
    }

    void selection()
    {
        QFETCH(int, step);
        QFETCH(int, kind);
        QFETCH(PrintScope, scope);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        Db& db = dir->db();

        const QString netName = kind == 1 ? current : QString();
        const qint32 serial = kind == 1 || current.isEmpty() ? 0 : printfixture::SerialOf(db, current);
        const auto selection = reports::SelectForPrint(step, kind, scope, netName, serial);
        QVERIFY(selection);
        // Every value is bound: no quoted text in the statement, one mark per value.
        QVERIFY2(!selection->sql().contains(u'\''), qPrintable(selection->sql()));
        QCOMPARE(selection->sql().count(u'?'), selection->values.size());

        const report::DataSource rows = reports::ReadRows(db, selection->sql(), selection->values, selection->tables);
        QStringList keys;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            keys << rows.value(r, kind == 1 ? u"网名"_s : u"交易编号"_s).toString();
        QCOMPARE(keys, expected);

        if (kind == 3) // the sheet's customer columns come with each trade
            for (qsizetype r = 0; r < rows.rowCount(); ++r)
                QVERIFY(!rows.value(r, u"地址"_s).toString().isEmpty());
    }

    // The step lists' states, and no state for the trade search: its labels and lists find nothing.
    void unknownInputsSelectNothing()
    {
        QCOMPARE(reports::StepState(5), QString());
        QVERIFY(!reports::SelectForPrint(3, 0, PrintScope::All, {}, 0));
        QVERIFY(!reports::SelectForPrint(3, 4, PrintScope::All, {}, 0));
        for (int kind : { 1, 2 }) {
            const auto s = reports::SelectForPrint(5, kind, PrintScope::All, {}, 0);
            QVERIFY(s);
            QCOMPARE(reports::ReadRows(dir->db(), s->sql(), s->values, s->tables).rowCount(), 0);
        }
        const auto none = reports::SelectForPrint(2, 2, PrintScope::Current, {}, 0); // an empty list passes 0
        QCOMPARE(reports::ReadRows(dir->db(), none->sql(), none->values, none->tables).rowCount(), 0);
    }
};

QUORVEL_TEST(printscope, TestPrintScope)
#include "tst_printscope.moc"
