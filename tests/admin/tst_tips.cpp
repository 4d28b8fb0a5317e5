// "日积月累": the seeded tips, the start chosen from the clock, paging round, and the start-up switch.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/TForm_study.h"
#include "admin/Tips.h"
#include "app/FunctionTableUi.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the tip back from the form's own edit, so the comparisons below test what is on screen and
// not an internal value.
QString shown(TForm_study& w) { return Child<QPlainTextEdit>(&w, "DBMemo1")->toPlainText(); }

} // namespace

// Tips live in the database behind ref(), the start-up switch in the one behind db(). Where the
// number of tips matters, a test empties the seeded table and fills it before it constructs the
// form.
class TestTips : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seededTipsNameRealKeysAndMenus()
    {
        TestAppDir dir;
        const QStringList tips = TipTexts(dir.ref());
        QVERIFY2(tips.size() >= 15 && tips.size() <= 25, qPrintable(QString::number(tips.size())));
        // Every key a tip names is the key of a function of that name in the menu table.
        QHash<QString, QString> keys;
        // Functions without a key are skipped; otherwise they would all share the empty string as
        // their hash key.
        for (const MainFunction& f : MainFunctions())
            if (!f.key.isEmpty())
                keys.insert(f.key.toString(), f.item);
        // The lookarounds keep out parts of longer words and numbers: "PDF1" gives no match, nor
        // does "F123", since both F12 and F1 would be followed by a digit. "Ctrl+F1" is read as
        // F1.
        static const QRegularExpression key(u"(?<![A-Za-z])(F\\d{1,2}|Ctrl\\+[A-Z])(?![0-9])"_s);
        for (const QString& tip : tips)
            for (auto it = key.globalMatch(tip); it.hasNext();) {
                const QString k = it.next().captured(1);
                QVERIFY2(keys.contains(k), qPrintable(tip + u" / "_s + k));
                // Only the part after the last dot must appear in the tip, or the whole name if it
                // has no dot. The check above must come first: operator[] would insert an empty
                // name for an unknown key, and contains() accepts an empty string.
                QVERIFY2(tip.contains(keys[k].section(u'.', -1)), qPrintable(tip + u" / "_s + keys[k]));
            }
    }

    void startsFromTheClockAndPagesRound()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        dir.ref().exec(u"DELETE FROM 日积月累"_s);
        for (const QString& t : {u"一"_s, u"二"_s, u"三"_s})
            dir.ref().exec(u"INSERT INTO 日积月累 (内容) VALUES (?)"_s, {t});
        // Starts at 0 ms, so the 900 ms added below stay within 09:30:05.
        const QDateTime second(QDate(2026, 3, 17), QTime(9, 30, 5));
        FixedClock clock(second);
        TForm_study a;
        clock.set(second.addMSecs(900)); // the same second: the same tip
        TForm_study b;
        QCOMPARE(shown(b), shown(a));
        QCOMPARE(a.currentTip(), FirstTipIndex(3, second));
        QStringList seen{shown(a)};
        // Three clicks on three tips give four readings: a start at index 2 would read 2, 0, 1, 2.
        for (int i = 0; i < 3; ++i) {
            Child<QPushButton>(&a, "suiButton1")->click();
            seen << shown(a);
        }
        QCOMPARE(seen.first(), seen.last()); // after the last, the first again
        // Needed beside the check above, which a form that never pages would also pass.
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()).size(), 3);
    }

    void emptyAndSingleTables_data()
    {
        QTest::addColumn<QStringList>("tips");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("one tip") << QStringList{u"唯一"_s};
    }

    void emptyAndSingleTables()
    {
        QFETCH(QStringList, tips);
        TestAppDir dir;
        ScriptedMsg msg;
        dir.ref().exec(u"DELETE FROM 日积月累"_s);
        for (const QString& t : tips)
            dir.ref().exec(u"INSERT INTO 日积月累 (内容) VALUES (?)"_s, {t});
        TForm_study w;
        // value(0) is an empty string for the empty list, so both rows share the same
        // expectations: the click changes nothing and brings up no message.
        const QString first = tips.value(0);
        QCOMPARE(shown(w), first);
        Child<QPushButton>(&w, "suiButton1")->click();
        QCOMPARE(shown(w), first);
        QCOMPARE(msg.infoTexts(), QStringList{});
    }

    void startUpSwitchIsWrittenAtOnce()
    {
        TestAppDir dir;
        ScriptedMsg msg;
        dir.db().exec(u"UPDATE 基本信息 SET ShowTip=1"_s);
        TForm_study w;
        auto* box = Child<QCheckBox>(&w, "suiCheckBox1");
        QVERIFY(box->isChecked());
        box->click();
        // Read while the form is still open, so the click itself must have written the value.
        QCOMPARE(dir.db().scalar(u"SELECT ShowTip FROM 基本信息"_s).toInt(), 0);

        // Without a settings row the click creates it, so the choice holds at the next start.
        dir.db().exec(u"DELETE FROM 基本信息"_s);
        TForm_study again;
        auto* box2 = Child<QCheckBox>(&again, "suiCheckBox1");
        QVERIFY(!box2->isChecked());
        QCOMPARE(dir.db().scalar(u"SELECT count(*) FROM 基本信息"_s).toInt(), 0); // opening writes nothing
        box2->click();
        QSqlQuery q = dir.db().exec(u"SELECT 标志, ShowTip FROM 基本信息"_s);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), u"OK"_s);
        QCOMPARE(q.value(1).toInt(), 1);
        QVERIFY(!q.next());
    }
};

QUORVEL_TEST(tips, TestTips)
#include "tst_tips.moc"
