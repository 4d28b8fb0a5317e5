// The notepad: saving stamps a note with today and the operator, the reminder's checks, the reminder
// written only for a note that has a number, revoking, and the export's bytes.

#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/Notes.h"
#include "admin/ShellService.h"
#include "admin/TForm_NotesSeting.h"
#include "admin/TForm_notes.h"
#include "common/Session.h"
#include "data/DateText.h"
#include "data/Gbk.h"

#include <QDateEdit>
#include <QAction>
#include <QFile>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// The clock that most tests here run at. Stamps such as 2005-03-17 10:00:00 and the limits of the
// reminder checks are worked out from it, so moving it means changing those texts as well.
const QDateTime TestNow(QDate(2005, 3, 17), QTime(10, 0, 0));

// Inserts the row directly instead of through SaveNote, which would stamp today and the operator.
// The default author differs from the operator's name, so a changed author is visible. 时间 is set
// to 08:00:00 on the given day. Returns the insert's result, which the tests use as the note's
// 流水号.
qint64 AddNote(Db& db, const QString& day, const QString& content, const QString& author = u"李四"_s)
{
    return db.insert(u"记事本"_s, u"INSERT INTO 记事本 (记事时间, 时间, 记事人, 内容) VALUES (?, ?, ?, ?)"_s,
                     {day, day + u" 08:00:00"_s, author, content});
}

// The current session is global state: the constructor signs the operator in and the destructor
// puts an empty session back, so a test that returns early from a failed check does not leave its
// operator to the next one.
struct Operator {
    Operator() { SetCurrentSession(Session{u"张三"_s, 0xFFFFFFFFu, nullptr}); }
    ~Operator() { SetCurrentSession(Session{}); }
};

} // namespace

class TestNotes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function, also after a failed one, so that nothing set up
    // with OnNextModal carries over into the next test.
    void cleanup() { ResetModalDriver(); }

    void resavingAnOldNoteRedatesItToTodayAndTheOperator()
    {
        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        const qint64 old = AddNote(dir.db(), u"2001-01-01"_s, u"旧的"_s);
        const qint64 recent = AddNote(dir.db(), u"2005-03-10"_s, u"近的"_s);
        // The list runs by day with the newest first, so the note of 2005-03-10 leads. Once the
        // old note is saved it carries 2005-03-17 and takes the first place.
        QCOMPARE(notes::NoteRows(dir.db()).first().id, recent);

        // Saving under an existing id updates that row and returns the same id; the count of 2
        // further down confirms that no third row was added.
        QCOMPARE(notes::SaveNote(dir.db(), CurrentSession(), old, u"改过的"_s), old);
        const auto note = notes::NoteById(dir.db(), old);
        QVERIFY(note);
        QCOMPARE(note->day, u"2005-03-17"_s);
        QCOMPARE(note->savedAt, u"2005-03-17 10:00:00"_s);
        QCOMPARE(note->author, u"张三"_s);
        QCOMPARE(note->content, u"改过的"_s);
        QCOMPARE(notes::NoteRows(dir.db()).first().id, old);
        QCOMPARE(dir.db().scalar(u"SELECT COUNT(*) FROM 记事本"_s).toInt(), 2);

        // The search binds its keyword: an apostrophe or a % is looked for as itself.
        AddNote(dir.db(), u"2005-03-11"_s, u"it's 50% off"_s);
        QCOMPARE(notes::NoteRows(dir.db(), u"'s 50%"_s).size(), 1);
        // As a wildcard the % would match the note 改过的, which contains 改. Zero rows show that it
        // is compared as a plain character.
        QCOMPARE(notes::NoteRows(dir.db(), u"%改"_s).size(), 0);
    }

    void reminderChecks_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("expected");
        const auto accepted = int(notes::ReminderCheck::Accepted);
        // The date is judged before the time: 23:00 is later than the clock's 10:00, yet the
        // answer is DateInvalid because the day has passed.
        QTest::newRow("yesterday, later time") << TestNow.date().addDays(-1) << QTime(23, 0) << int(notes::ReminderCheck::DateInvalid);
        QTest::newRow("earlier today") << TestNow.date() << QTime(9, 59, 59) << int(notes::ReminderCheck::TimeInvalid);
        // The limit is inclusive: a reminder for the very second of the clock is accepted, one
        // second earlier is TimeInvalid.
        QTest::newRow("now") << TestNow.date() << QTime(10, 0, 0) << accepted;
        QTest::newRow("later today") << TestNow.date() << QTime(10, 0, 1) << accepted;
        QTest::newRow("tomorrow 00:00") << TestNow.date().addDays(1) << QTime(0, 0) << accepted;
    }

    void reminderChecks()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(int, expected);
        TestAppDir dir;
        // At 10:00:00.400 a picked 10:00:00 is already 400 ms old. The row "now" passes only if
        // the check leaves the milliseconds out of the comparison.
        FixedClock clock(TestNow.addMSecs(400)); // the pickers show whole seconds
        Operator op;
        const qint64 id = AddNote(dir.db(), u"2005-03-17"_s, u"call"_s);
        // Marks the note as already reminded beforehand, so both outcomes can be seen: an accepted
        // reminder has to clear the mark, a refused one has to leave it set.
        dir.db().exec(u"UPDATE 记事本 SET 已经提醒=1 WHERE 流水号=?"_s, {id});

        const auto check = notes::SetReminder(dir.db(), CurrentSession(), id, date, time);
        QCOMPARE(int(check), expected);
        const auto note = notes::NoteById(dir.db(), id);
        if (check == notes::ReminderCheck::Accepted) {
            QCOMPARE(note->remindAt, DateTimeText(QDateTime(date, time)));
            QVERIFY(note->reminderSet && !note->reminded); // pending again
        } else {
            QVERIFY(note->remindAt.isEmpty() && !note->reminderSet && note->reminded); // nothing written
        }
    }

    void reminderDialogRefusesAndStaysOpen()
    {
        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        ScriptedMsg msg;
        const qint64 id = AddNote(dir.db(), u"2005-03-17"_s, u"call"_s);
        TForm_NotesSeting dialog;
        // The dialog learns its note through this field, so it is set before the dialog is shown
        // or confirmed.
        dialog.NoteId = id;
        dialog.show();
        // Only the time is changed here. 09:00 lies an hour before the clock's 10:00, so the
        // confirmation is refused with the message and the dialog stays open for a correction.
        dialog.findChild<QTimeEdit*>(u"DateTimePicker2"_s)->setTime(QTime(9, 0));
        dialog.suiButton1Click();
        QCOMPARE(msg.infoTexts(), QStringList{u"设置的提醒时间无效！"_s});
        QVERIFY(dialog.isVisible());
        // The same 09:00 becomes valid with the next day's date, which shows that date and time
        // are judged together. This time the dialog closes and the reminder is stored.
        dialog.findChild<QDateEdit*>(u"DateTimePicker1"_s)->setDate(TestNow.date().addDays(1));
        dialog.suiButton1Click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(notes::NoteById(dir.db(), id)->remindAt, u"2005-03-18 09:00:00"_s);
    }

    void reminderOnANewNotePostsItFirst()
    {
        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        ScriptedMsg msg;
        AddNote(dir.db(), u"2005-03-01"_s, u"old"_s);
        TForm_notes pad;
        pad.show();
        QCOMPARE(pad.statusText(0), u" 总条目：1"_s);
        pad.ToolButton1Click();
        // The new note already counts in the status text while it is still empty; its row in the
        // table comes later, when it is posted.
        QCOMPARE(pad.statusText(0), u" 总条目：2"_s);
        QTest::keyClicks(pad.findChild<QPlainTextEdit*>(u"DBMemo1"_s), u"ring"_s);
        // Starts at a value that is no row's id, so a handler that never ran cannot pass the
        // comparison with the added note.
        qint64 shownFor = -1;
        // Registered before the click because ToolButton8Click does not return until the modal
        // dialog is closed; the handler fills in and confirms the dialog from inside that call.
        OnNextModal([&](QWidget* w) {
            shownFor = qobject_cast<TForm_NotesSeting*>(w)->NoteId;
            w->findChild<QDateEdit*>(u"DateTimePicker1"_s)->setDate(TestNow.date().addDays(1));
            qobject_cast<TForm_NotesSeting*>(w)->suiButton1Click();
        });
        pad.ToolButton8Click();
        QVERIFY(AllModalsHandled());
        // The id is looked up by content, since it exists only after the reminder button has
        // posted the note. The dialog must have been given this id, not a placeholder.
        const qint64 added = dir.db().scalar(u"SELECT 流水号 FROM 记事本 WHERE 内容='ring'"_s).toLongLong();
        QVERIFY(added > 0);
        QCOMPARE(shownFor, added);
        QCOMPARE(pad.currentId(), added);
        QCOMPARE(notes::NoteById(dir.db(), added)->author, u"张三"_s);
        QVERIFY(notes::NoteById(dir.db(), added)->reminderSet);

        // A new note left without a word is not written; closing writes what was typed.
        pad.ToolButton1Click();
        // Moving to another row is what makes the pad decide about the empty note. It is dropped,
        // the count stays at 2, and the current note is the one added before.
        pad.findChild<QTableWidget*>(u"DBGrid2"_s)->setCurrentCell(1, 0);
        QCOMPARE(dir.db().scalar(u"SELECT COUNT(*) FROM 记事本"_s).toInt(), 2);
        QCOMPARE(pad.currentId(), added);
        QTest::keyClicks(pad.findChild<QPlainTextEdit*>(u"DBMemo1"_s), u"!"_s);
        pad.findChild<QToolButton*>(u"ToolButton4"_s)->click();
        // The exclamation mark was typed without an explicit save, so finding it in one row proves
        // that closing stored the pending edit.
        QCOMPARE(dir.db().scalar(u"SELECT COUNT(*) FROM 记事本 WHERE 内容 LIKE '%!%'"_s).toInt(), 1);
    }

    void notepadListsNewestFirstAndSearches()
    {
        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        ScriptedMsg msg;
        AddNote(dir.db(), u"2005-03-01"_s, u"给王先生回电话，确认两件毛衣的尺码。"_s);
        AddNote(dir.db(), u"2005-03-16"_s, u"周五前把上月的快递费和银行帐对一遍。"_s, u"张三"_s);
        // The three notes are inserted out of day order, so the grid's first row can be 2005-03-16
        // only through sorting, not through the order of insertion.
        AddNote(dir.db(), u"2005-03-09"_s, u"新到的围巾拍照，上架前先定价。\n记得改库存警戒线。"_s);
        TForm_notes pad;
        pad.show();
        auto* grid = pad.findChild<QTableWidget*>(u"DBGrid2"_s);
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(0, 0)->text(), u"2005-03-16"_s);
        QCOMPARE(pad.statusText(0), u" 总条目：3"_s);
        // The second status text describes the selected note, here the first row: its author and
        // the time it was saved, not the current time.
        QCOMPARE(pad.statusText(1), u" 作者：张三，时间：2005-03-16 08:00:00"_s);
        // Where the closing note's picture comes from, when asked for.
        QCoreApplication::processEvents();
        // Skipped in a normal run. The events are processed first so that the window is laid out
        // and painted before it is grabbed.
        if (const QString shots = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !shots.isEmpty())
            QVERIFY(pad.grab().save(shots + u"/notepad.png"_s));

        auto* find = pad.findChild<QToolButton*>(u"ToolButton7"_s);
        // The search word is queued before the click, because the button asks for it at once.
        msg.answerText(u"没有这个词"_s);
        pad.ToolButton7Click();
        QCOMPARE(grid->rowCount(), 0);
        QCOMPARE(pad.statusText(0), u" 总条目：0"_s);
        QCOMPARE(find->text(), u"全部"_s);
        // No answer is queued for either button: with an empty list they have to return without
        // opening a dialog.
        pad.ToolButton8Click(); // nothing on an empty list
        pad.ToolButton11Click();
        // While a search is in force the button reads 全部, and pressing it lifts the search without
        // asking for a word, so no answer is queued here either.
        pad.ToolButton7Click();
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(find->text(), u"查找"_s);
    }

    void revokingStopsTheTimer()
    {
        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        ScriptedMsg msg;
        const qint64 id = AddNote(dir.db(), u"2005-03-17"_s, u"call"_s);
        QCOMPARE(notes::SetReminder(dir.db(), CurrentSession(), id, TestNow.date(), QTime(10, 5)),
                 notes::ReminderCheck::Accepted);

        TForm_notes pad;
        pad.show();
        pad.preparePopup();
        auto* revoke = pad.findChild<QAction*>(u"N2"_s);
        QVERIFY(revoke->isEnabled());
        revoke->trigger();
        // The menu's enabled state is worked out in preparePopup, so it has to be called again
        // before the effect of revoking can be seen.
        pad.preparePopup();
        QVERIFY(!revoke->isEnabled());
        // Asks at 10:05, the very time the reminder was set for. Without the revoking, this call
        // would return the note's id.
        QCOMPARE(TakeDueReminder(dir.db(), TestNow.addSecs(5 * 60)), std::optional<qint64>());
    }

    // "设置字体" sets the text colour too: chosen after the font, shown and stored (0x00BBGGRR).
    void fontSetsTheTextColour()
    {
        TestAppDir dir;
        Operator op;
        ScriptedMsg msg;
        TForm_notes pad;
        pad.show();
        // Accepts the font dialog with the font it opened with. The colour question comes after it
        // and is answered from the scripted texts.
        OnNextModal([](QWidget* d) {
            QVERIFY(qobject_cast<QFontDialog*>(d));
            qobject_cast<QFontDialog*>(d)->accept();
        });
        msg.answerText(u"0xFF0000FF"_s); // blue
        pad.findChild<QAction*>(u"N4"_s)->trigger();
        QVERIFY(AllModalsHandled());
        // value(0) yields a default entry when nothing was shown, so a missing colour question
        // fails as a comparison instead of an index out of range.
        QCOMPARE(msg.shown().value(0).kind, u"colour"_s);
        QCOMPARE(pad.findChild<QPlainTextEdit*>(u"DBMemo1"_s)->palette().color(QPalette::Text), QColor(0, 0, 255));
        // Blue is stored in the high byte: red 0, green 0, blue 255 becomes 0xFF0000, the reverse
        // of the order in the scripted answer.
        QCOMPARE(dir.db().scalar(u"SELECT 记事本文字颜色 FROM 基本信息"_s).toString(), QString::number(0xFF0000));
        // Reopened, the notepad shows the stored colour.
        TForm_notes again;
        again.show();
        QCOMPARE(again.findChild<QPlainTextEdit*>(u"DBMemo1"_s)->palette().color(QPalette::Text), QColor(0, 0, 255));
    }

    void exportWritesGbkWithCrLf()
    {
        // A lone line feed becomes CR LF while an existing CR LF is not doubled, and a Chinese
        // character takes two bytes in GBK.
        QCOMPARE(notes::ExportBytes(u"第一行\n二\r\nthree"_s),
                 QByteArray("\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb6\xfe\r\nthree"));

        TestAppDir dir;
        FixedClock clock(TestNow);
        Operator op;
        ScriptedMsg msg;
        AddNote(dir.db(), u"2005-03-02"_s, u"a\nb"_s); // 时间 2005-03-02 08:00:00
        TForm_notes pad;
        pad.show();
        const QString path = dir.file(u"out.txt"_s);
        msg.answerText(path);
        pad.ToolButton11Click();
        QCOMPARE(notes::ExportFileName(notes::NoteRows(dir.db()).first()), u"2005-03-02_记事.txt"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a\r\nb"));
        // Closed because the same QFile is opened again below, and opening a file that is already
        // open fails.
        file.close();

        // An existing file is overwritten only after asking; a character outside GBK only after asking.
        msg.clear();
        auto* memo = pad.findChild<QPlainTextEdit*>(u"DBMemo1"_s);
        memo->setPlainText(u"x😀"_s);
        // The answers are used in the order of the questions: the path, yes to overwriting, no to
        // writing "?" for the emoji, which GBK lacks.
        msg.answerText(path).answer(true).answer(false);
        pad.ToolButton11Click();
        QStringList asked;
        for (const auto& shown : msg.shown())
            if (shown.kind == u"okcancel"_s)
                asked << shown.text;
        QCOMPARE(asked, (QStringList{u"该文本已存在,是否覆盖?"_s,
                                                  u"记事中有文本文件的编码（GBK）写不出的字符，这些字符将写成“?”。是否继续导出?"_s}));
        // Asked once: the save dialog leaves the existing file to the export's own question.
        QCOMPARE(msg.shown().first().kind, u"save"_s);
        QVERIFY(!msg.shown().first().dialogAsksOverwrite);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old bytes are still there after the second question was declined, so the export must
        // not open and truncate the file before both questions are answered.
        QCOMPARE(file.readAll(), QByteArray("a\r\nb"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the test's meta-object is missing at link time.
QUORVEL_TEST(notes, TestNotes)
#include "tst_notes.moc"
