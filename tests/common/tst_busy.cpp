// The progress window and the please-wait box, as their callers use them.

#include "TestRegistry.h"

#include "common/TForm_Importprocess.h"
#include "common/TForm_waiting.h"

#include <QLabel>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Drives the progress window through ProgressRun and the waiting box through PleaseWait, both tied
// to a scope. Leaving the scope frees the progress window but only hides the box, which lives on
// in the global Form_waiting. That box has to exist before a PleaseWait is made.
class TestBusy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressRunsItsSteps()
    {
        QWidget owner;
        // A guarded pointer turns null when its window is deleted, so the check after the scope
        // can see the window is gone.
        QPointer<TForm_Importprocess> window;
        {
            ProgressRun run(&owner, 3);
            window = run.window();
            QVERIFY(window->isVisible());
            QCOMPARE(window->windowTitle(), u"处理中...   请耐心等待"_s);
            run.step();
            run.step();
            QCOMPARE(window->value(), 2);
            run.restart(12); // a second loop, over the months
            QCOMPARE(window->value(), 0);
            QCOMPARE(window->maximum(), 12);
        }
        QVERIFY(!window); // freed at the end of the loop
        {
            // A loop with nothing to do still gets its window, with a maximum of 0.
            ProgressRun none(&owner, 0);
            QCOMPARE(none.window()->maximum(), 0);
        }
    }

    void pleaseWaitIsHiddenAfterTheWork()
    {
        Form_waiting = new TForm_waiting;
        QCOMPARE(Form_waiting->text(), u"处理中，请等待..."_s);
        QVERIFY(Form_waiting->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!Form_waiting->findChild<QLabel*>(u"Image1"_s)->pixmap().isNull()); // our own picture
        try {
            PleaseWait wait;
            QVERIFY(Form_waiting->isVisible());
            if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOTS"))
                Form_waiting->grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOTS") + u"/please-wait.png"_s);
            // Leaves the scope by an exception, so only PleaseWait's destructor can hide the box.
            throw std::runtime_error("the work failed");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!Form_waiting->isVisible());
        {
            PleaseWait wait(u"退出中，请稍候..."_s);
        }
        // The text outlives the scope that set it.
        QCOMPARE(Form_waiting->text(), u"退出中，请稍候..."_s);
        delete Form_waiting;
        QVERIFY(!Form_waiting);
    }
};

QUORVEL_TEST(busy, TestBusy)
#include "tst_busy.moc"
