// The stamp finder: the generated table of combinations and both ways of asking in the window.

#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestRegistry.h"

#include "admin/Stamps.h"
#include "admin/TForm_mailsend.h"
#include "data/Db.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString comb(Db& ref, qint64 cents) { return stamps::CombinationOf(ref, cents).value_or(u"<none>"_s); }

// The cents a combination text adds up to: "8*3+0.5*1" is 2450.
qint64 sumOf(const QString& text)
{
    // Each part gives face times count in cents: 8*3 adds 800 * 3 = 2400 and 0.5*1 adds 50.
    // Splitting an empty text would still yield one empty part and end in -1, hence the early
    // return of 0.
    qint64 sum = 0;
    if (text.isEmpty())
        return 0;
    for (const QString& part : text.split(u'+')) {
        const QStringList faceAndCount = part.split(u'*');
        // -1 marks a malformed part; it can't equal a range's cent, as those start at 0.
        if (faceAndCount.size() != 2)
            return -1;
        sum += *stamps::ParseCents(faceAndCount[0]) * faceAndCount[1].toLongLong();
    }
    return sum;
}

} // namespace

// Qt Test runs the private slots as tests and calls parse and window once for each row of their
// _data slots. The expected window texts are read from the same table the first test checks, so
// the window rows test the splitting, not the combinations.
class TestStamps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generatedTableCoversEveryCentOnce()
    {
        TestAppDir dir;
        QSqlQuery q = dir.ref().exec(u"SELECT 票面起始价格, 票面终止价格, 组合 FROM mail ORDER BY 票面起始价格"_s);
        // The start the next row must have. A gap makes from larger, an overlap makes it smaller,
        // and an empty table leaves 0, which fails the end check.
        qint64 next = 0; // in ten-thousandths of a yuan
        while (q.next()) {
            const qint64 from = q.value(0).toLongLong(), to = q.value(1).toLongLong();
            QCOMPARE(from, next); // no gap, no overlap
            QVERIFY(to >= from);
            // 100 units are one cent, so both bounds must be whole cents for the divisions below
            // to lose nothing. As one text has one sum, a row passes only if it spans a single
            // cent.
            QCOMPARE(from % 100, 0);
            QCOMPARE(to % 100, 0);
            // Every cent of the range is made exactly by the stored stamps.
            for (qint64 c = from / 100; c <= to / 100; ++c)
                QCOMPARE(sumOf(q.value(2).toString()), c);
            next = to + 100;
        }
        // The last row ends at 260000, and the step of 100 is added once more.
        QCOMPARE(next, 260100); // up to 26.00 inclusive
        QCOMPARE(comb(dir.ref(), 0), QString()); // nothing to stick for nothing
        QCOMPARE(comb(dir.ref(), 2600), u"8*3+2*1"_s);
        QCOMPARE(comb(dir.ref(), 100), u"1*1"_s);
        QCOMPARE(comb(dir.ref(), 2601), u"<none>"_s);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        // -1 would not do as the marker's cents: "-1" parses to -100, so negative amounts are
        // valid results here. No row expects a real -999.
        QTest::addColumn<qint64>("cents"); // -999 for "not a number"
        QTest::newRow("initial text") << u"00.00"_s << qint64(0);
        QTest::newRow("whole") << u" 27 "_s << qint64(2700);
        QTest::newRow("one decimal") << u"0.5"_s << qint64(50);
        QTest::newRow("two decimals") << u"52.99"_s << qint64(5299);
        QTest::newRow("negative") << u"-1"_s << qint64(-100);
        QTest::newRow("three decimals") << u"1.005"_s << qint64(-999);
        QTest::newRow("letters") << u"abc"_s << qint64(-999);
        QTest::newRow("empty") << u""_s << qint64(-999);
        QTest::newRow("dot only") << u"."_s << qint64(-999);
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(stamps::ParseCents(text).value_or(-999), cents);
    }

    void window_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("enter");
        // 查询 takes off blocks of 26 yuan, Enter blocks of 16, and only when the amount is larger
        // than one block. 52.99 by 查询 is 2 * 2600 + 99, so the prefix is 8*6+2*2+ and the rest 99.
        // 26 and 16 themselves are looked up whole.
        QTest::addColumn<QString>("prefix");  // the blocks written before the looked-up rest
        QTest::addColumn<qint64>("rest");     // cents looked up in the table
        QTest::addColumn<bool>("legend");
        QTest::newRow("26 by 查询: whole") << u"26"_s << false << QString() << qint64(2600) << false;
        QTest::newRow("27 by 查询") << u"27"_s << false << u"8*3+2*1+"_s << qint64(100) << true;
        QTest::newRow("20 by Enter") << u"20"_s << true << u"8*2+"_s << qint64(400) << false;
        QTest::newRow("20 by 查询: whole") << u"20"_s << false << QString() << qint64(2000) << false;
        QTest::newRow("40 by 查询") << u"40"_s << false << u"8*3+2*1+"_s << qint64(1400) << true;
        QTest::newRow("40 by Enter") << u"40"_s << true << u"8*4+"_s << qint64(800) << false;
        QTest::newRow("52.99 by 查询") << u"52.99"_s << false << u"8*6+2*2+"_s << qint64(99) << true;
        QTest::newRow("16 by Enter: whole") << u"16"_s << true << QString() << qint64(1600) << false;
    }

    void window()
    {
        QFETCH(QString, amount);
        QFETCH(bool, enter);
        QFETCH(QString, prefix);
        QFETCH(qint64, rest);
        QFETCH(bool, legend);
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_mailsend w;
        // isHidden works on a window that is never shown, where isVisible would be false for every
        // child.
        QVERIFY(w.findChild<QLabel*>(u"Label3"_s)->isHidden());
        auto* edit = w.findChild<QLineEdit*>(u"NumberEdit1"_s);
        edit->setText(amount);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            w.findChild<QPushButton*>(u"suiButton1"_s)->click();
        QCOMPARE(w.findChild<QLabel*>(u"Label3"_s)->text(), prefix + comb(dir.ref(), rest));
        QVERIFY(!w.findChild<QLabel*>(u"Label3"_s)->isHidden());
        QVERIFY(!w.findChild<QLabel*>(u"Label2"_s)->isHidden());
        QCOMPARE(!w.findChild<QLabel*>(u"Label4"_s)->isHidden(), legend);
        QCOMPARE(msg.infoTexts(), QStringList{});
        QVERIFY(!w.findChild<QLabel*>(u"Label3"_s)->text().endsWith(u'+'));
    }

    void wholeBlocksPrintNoDanglingPlus()
    {
        // Both amounts are exact multiples, 2 * 2600 and 2 * 1600. The rest is 0, whose
        // combination is empty, so the joining plus must be left out.
        TestAppDir dir;
        QCOMPARE(stamps::FindStamps(dir.ref(), 5200, stamps::Split::Blocks26)->text, u"8*6+2*2"_s);
        QCOMPARE(stamps::FindStamps(dir.ref(), 3200, stamps::Split::Blocks16)->text, u"8*4"_s);
    }

    void refusals()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        TForm_mailsend w;
        auto* edit = w.findChild<QLineEdit*>(u"NumberEdit1"_s);
        auto* answer = w.findChild<QLabel*>(u"Label3"_s);
        edit->setText(u"27"_s);
        w.suiButton1Click();
        const QString shown = answer->text();

        // A negative amount is refused and the answer stays; a text that is no number does nothing.
        edit->setText(u"-1"_s);
        w.suiButton1Click();
        QTest::keyClick(edit, Qt::Key_Return);
        // One message from the button and one from Enter.
        QCOMPARE(msg.infoTexts(), QStringList(2, u"面值不能小于0"_s));
        edit->setText(u"abc"_s);
        w.suiButton1Click();
        QCOMPARE(answer->text(), shown);
        QCOMPARE(msg.infoTexts().size(), 2);

        // A rest the table has no row for clears the earlier answer and says so.
        dir.ref().exec(u"DELETE FROM mail WHERE 票面起始价格 <= 10000 AND 票面终止价格 >= 10000"_s);
        edit->setText(u"27"_s);
        w.suiButton1Click();
        QCOMPARE(msg.infoTexts().last(), u"邮票面值表里没有这个金额的组合。"_s);
        QCOMPARE(answer->text(), QString());
        QVERIFY(answer->isHidden());
    }
};

// Q_OBJECT is used in a .cpp here, so the moc output has to be included after the class.
QUORVEL_TEST(stamps, TestStamps)
#include "tst_stamps.moc"
