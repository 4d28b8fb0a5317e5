// What the print-scope dialog selects, for each opening list, document and scope: run against a
// small shop, so that the table shows the rows a print really gets.

#include "PrintFixture.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "reports/PrintScope.h"
#include "reports/ReportRows.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using reports::OpeningList;
using reports::PrintKind;
using reports::PrintScope;

// Runs reports::SelectForPrint through a table of opening lists, document kinds and scopes, and
// checks both the statement it builds and the rows that statement reads. selection_data supplies
// the cases and selection() runs once for each; unknownInputsSelectNothing covers combinations the
// table leaves out. They share one database, filled before the first test and only read
// afterwards, so a test that wrote to it would change what the others find. The metatype
// declarations let the three enums travel through the columns of the test table.
Q_DECLARE_METATYPE(reports::OpeningList)
Q_DECLARE_METATYPE(reports::PrintKind)
Q_DECLARE_METATYPE(reports::PrintScope)

class TestPrintScope : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;

private Q_SLOTS:
    // Qt Test calls this once before the first test function, not before each row, so the shop is
    // built a single time for the whole table.
    void initTestCase()
    {
        dir = std::make_unique<TestAppDir>();
        printfixture::Fill(dir->db());
    }

    void cleanupTestCase() { dir.reset(); }

    // Qt Test finds this by its _data suffix. The values streamed into a row must follow the order
    // and the exact types of the columns, which is why an unused key is written QString() and an
    // empty result QStringList {}.
    void selection_data()
    {
        QTest::addColumn<OpeningList>("step");
        QTest::addColumn<PrintKind>("kind");
        QTest::addColumn<PrintScope>("scope");
        QTest::addColumn<QString>("current"); // net name (labels) or trade number
        // The order counts too: selection() compares whole lists, so a label that came twice or a
        // trade out of place fails the row.
        QTest::addColumn<QStringList>("expected"); // net names (labels) or trade numbers

        // Address labels: customers, each once.
        QTest::newRow("labels, step 2, current") << OpeningList::ContactStep << PrintKind::AddressLabels
                                                 << PrintScope::Current << u"bob"_s << QStringList { u"bob"_s };
        QTest::newRow("labels, current customer with other trades")
            << OpeningList::ContactStep << PrintKind::AddressLabels << PrintScope::Current << u"alice"_s
            << QStringList { u"alice"_s };
        QTest::newRow("labels, a quote in the net name")
            << OpeningList::WaitingStep << PrintKind::AddressLabels << PrintScope::Current << u"o'neil"_s
            << QStringList { u"o'neil"_s };
        // Pasted into the statement, this text would make the condition true for all rows. Bound,
        // it is compared as one whole net name that no customer has, so the result is empty.
        QTest::newRow("labels, a net name that tries SQL")
            << OpeningList::WaitingStep << PrintKind::AddressLabels << PrintScope::Current << u"x' OR '1'='1"_s
            << QStringList {};
        QTest::newRow("labels, step 4, all: carol's two trades give one label")
            << OpeningList::WaitingStep << PrintKind::AddressLabels << PrintScope::All << QString()
            << QStringList { u"carol"_s, u"o'neil"_s };
        QTest::newRow("labels, step 4, marked") << OpeningList::WaitingStep << PrintKind::AddressLabels
                                                << PrintScope::Marked << QString() << QStringList { u"carol"_s };
        // The mark belongs to the trade, not to the customer. Carol has one marked and one
        // unmarked trade in this state, so she appears here and in the marked row above.
        QTest::newRow("labels, step 4, unmarked")
            << OpeningList::WaitingStep << PrintKind::AddressLabels << PrintScope::Unmarked << QString()
            << QStringList { u"carol"_s, u"o'neil"_s };
        QTest::newRow("labels, step 3, all: a trade without customer gives no label")
            << OpeningList::PaymentShippingStep << PrintKind::AddressLabels << PrintScope::All << QString()
            << QStringList { u"alice"_s, u"carol"_s };

        // The trade list: the trades of the list's state.
        QTest::newRow("list, step 2, current") << OpeningList::ContactStep << PrintKind::TradeList
                                               << PrintScope::Current << u"JY-2"_s << QStringList { u"JY-2"_s };
        QTest::newRow("list, step 4, all") << OpeningList::WaitingStep << PrintKind::TradeList << PrintScope::All
                                           << QString() << QStringList { u"JY-5"_s, u"JY-6"_s, u"JY-9"_s };
        QTest::newRow("list, step 4, marked") << OpeningList::WaitingStep << PrintKind::TradeList << PrintScope::Marked
                                              << QString() << QStringList { u"JY-5"_s };
        QTest::newRow("list, step 2, unmarked") << OpeningList::ContactStep << PrintKind::TradeList
                                                << PrintScope::Unmarked << QString() << QStringList { u"JY-1"_s };
        // JY-8 is the trade without a customer: it is listed here, but the sheets for all below
        // stop at JY-3 and JY-4.
        QTest::newRow("list, step 3, all: with or without customer")
            << OpeningList::PaymentShippingStep << PrintKind::TradeList << PrintScope::All << QString()
            << QStringList { u"JY-3"_s, u"JY-4"_s, u"JY-8"_s };

        // The send-goods sheets: trades waiting for shipment, with their customer.
        QTest::newRow("sheets, step 3, current") << OpeningList::PaymentShippingStep << PrintKind::SendGoodsSheets
                                                 << PrintScope::Current << u"JY-5"_s << QStringList { u"JY-5"_s };
        // The row above picks JY-5 from step 3 although step 4 lists it, so a current trade is
        // taken whatever its state. With no current trade to go by, the state decides.
        QTest::newRow("sheets, search, all: only 收款发货")
            << OpeningList::TradeSearch << PrintKind::SendGoodsSheets << PrintScope::All << QString()
            << QStringList { u"JY-3"_s, u"JY-4"_s };
        // The opening list's own state plays no part: step 4 lists JY-5, JY-6 and JY-9, and none
        // of them gets a sheet.
        QTest::newRow("sheets, step 4, all: 收款发货 too")
            << OpeningList::WaitingStep << PrintKind::SendGoodsSheets << PrintScope::All << QString()
            << QStringList { u"JY-3"_s, u"JY-4"_s };
        QTest::newRow("sheets, search, marked: every state")
            << OpeningList::TradeSearch << PrintKind::SendGoodsSheets << PrintScope::Marked << QString()
            << QStringList { u"JY-2"_s, u"JY-3"_s, u"JY-5"_s, u"JY-7"_s };
        // JY-2 is marked and belongs to step 2, yet it is left out. Marked trades of other states
        // come only from the trade search, as in the row above.
        QTest::newRow("sheets, step 2, marked: 收款发货 only")
            << OpeningList::ContactStep << PrintKind::SendGoodsSheets << PrintScope::Marked << QString()
            << QStringList { u"JY-3"_s };
        // Unmarked does not widen the states as Marked does for the search. Of JY-3 and JY-4 the
        // first is marked, so JY-4 remains.
        QTest::newRow("sheets, search, unmarked: 收款发货 only")
            << OpeningList::TradeSearch << PrintKind::SendGoodsSheets << PrintScope::Unmarked << QString()
            << QStringList { u"JY-4"_s };
    }

    void selection()
    {
        QFETCH(OpeningList, step);
        QFETCH(PrintKind, kind);
        QFETCH(PrintScope, scope);
        QFETCH(QString, current);
        QFETCH(QStringList, expected);
        Db& db = dir->db();

        const QString netName = kind == PrintKind::AddressLabels ? current : QString();
        // Labels are looked up by net name, the other documents by the trade's serial. The key not
        // in use is passed empty or as 0.
        const qint32 serial
            = kind == PrintKind::AddressLabels || current.isEmpty() ? 0 : printfixture::SerialOf(db, current);
        const auto selection = reports::SelectForPrint(step, kind, scope, netName, serial);
        QVERIFY(selection);
        // Every value is bound: no quoted text in the statement, one mark per value.
        QVERIFY2(!selection->sql().contains(u'\''), qPrintable(selection->sql()));
        QCOMPARE(selection->sql().count(u'?'), selection->values.size());

        const report::DataSource rows = reports::ReadRows(db, selection->sql(), selection->values, selection->tables);
        QStringList keys;
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            keys << rows.value(r, kind == PrintKind::AddressLabels ? u"网名"_s : u"交易编号"_s).toString();
        QCOMPARE(keys, expected);

        if (kind == PrintKind::SendGoodsSheets) // the sheet's customer columns come with each trade
            for (qsizetype r = 0; r < rows.rowCount(); ++r)
                QVERIFY(!rows.value(r, u"地址"_s).toString().isEmpty());
    }

    // The step lists' states, and no state for the trade search: its labels and lists find nothing.
    void unknownInputsSelectNothing()
    {
        QCOMPARE(reports::StepState(OpeningList::TradeSearch), QString());
        // A kind outside the known ones must give no selection at all, on either side of the
        // range.
        QVERIFY(!reports::SelectForPrint(
            OpeningList::PaymentShippingStep, static_cast<PrintKind>(-1), PrintScope::All, {}, 0));
        QVERIFY(!reports::SelectForPrint(
            OpeningList::PaymentShippingStep, static_cast<PrintKind>(3), PrintScope::All, {}, 0));
        // This is a different outcome from an unknown kind: a statement does come back, and it
        // reads no rows.
        for (PrintKind kind : { PrintKind::AddressLabels, PrintKind::TradeList }) {
            const auto s = reports::SelectForPrint(OpeningList::TradeSearch, kind, PrintScope::All, {}, 0);
            QVERIFY(s);
            QCOMPARE(reports::ReadRows(dir->db(), s->sql(), s->values, s->tables).rowCount(), 0);
        }
        // Serial 0 must match no trade. It must not be taken as "no condition", which would print
        // the whole list.
        const auto none
            = reports::SelectForPrint(OpeningList::ContactStep, PrintKind::TradeList, PrintScope::Current, {},
                0); // an empty list passes 0
        QCOMPARE(reports::ReadRows(dir->db(), none->sql(), none->values, none->tables).rowCount(), 0);
    }
};

QUORVEL_TEST(printscope, TestPrintScope)
#include "tst_printscope.moc"
