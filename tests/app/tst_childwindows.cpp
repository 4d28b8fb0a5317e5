// What the operator typed into a function window is kept however the main window replaces or closes
// it: another function by step button, shortcut key or menu, the window's own close, the exit. And a
// function window with a dialog of its own open is never freed under it.

#include "MainWindowDriver.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "ShopFixture.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/Login.h"
#include "app/FunctionTableUi.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "common/Session.h"
#include "customers/ReturnVisits.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime FixedNow(QDate(2026, 3, 17), QTime(10, 0, 0));

// The window that shows something typed, where it is typed, and where it is kept.
struct TypedField {
    QString function;
    QString field;
    QString stored; // SQL of the stored value
    bool ref = false; // in the reference file
};

QList<TypedField> Fields()
{
    return {
        {u"客户管理"_s, u"DBMemo1"_s, u"SELECT 附注 FROM 客户 WHERE 网名 = '小王'"_s},
        {u"业务回访"_s, u"DBMemo1"_s, u"SELECT 备注 FROM 回访 WHERE 业务编号 = 'T100'"_s},
        {u"历史回访"_s, u"DBMemo2"_s, u"SELECT 备注 FROM 回访 WHERE 业务编号 = 'T099'"_s},
        {u"二.联系客户"_s, u"DBMemo1"_s, u"SELECT 备注 FROM 交易 WHERE 交易编号 = 'T100'"_s},
        {u"交易查询"_s, u"DBMemo1"_s, u"SELECT 备注 FROM 交易 WHERE 交易编号 = 'T100'"_s},
        {u"快递单模板"_s, u"suiDBEdit1"_s, u"SELECT 标题 FROM 快递单 WHERE 文件名 = 'waybill_general.frf'"_s, true},
    };
}

QString FieldText(QWidget* field)
{
    if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        return memo->toPlainText();
    return qobject_cast<QLineEdit*>(field)->text();
}

} // namespace

class TestChildWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;

    // A logged-in main window, on screen and active (shortcut keys reach only an active window), over
    // a shop with a customer, a trade waiting for contact, a visit due and one done.
    void startShop()
    {
        Db& db = dir->db();
        CreateSuperUser(db, u"admin"_s, u"pw"_s);
        db.exec(u"UPDATE 基本信息 SET 回访起始天 = 0, 回访截止天 = 30, 过期取消 = 0"_s);
        ShopFixture::InsertRow(db, u"客户"_s, {{u"网名"_s, u"小王"_s}, {u"姓名"_s, u"王五"_s},
                                               {u"电子邮件地址"_s, u"wang@example.cn"_s}});
        ShopFixture::InsertRow(db, u"交易"_s, {{u"交易编号"_s, u"T100"_s}, {u"客户编码"_s, u"小王"_s},
                                               {u"客户姓名"_s, u"王五"_s}, {u"交易状态"_s, u"联系客户"_s},
                                               {u"网上成交时间"_s, u"2026-03-16"_s}});
        for (const auto& [no, state] : {std::pair{u"T100"_s, customers::VisitDue}, {u"T099"_s, customers::VisitClosed}})
            ShopFixture::InsertRow(db, u"回访"_s, {{u"网名"_s, u"小王"_s}, {u"姓名"_s, u"王五"_s},
                                                   {u"业务编号"_s, no}, {u"业务名称"_s, u"邮购销售"_s},
                                                   {u"业务发生时间"_s, u"2026-03-10"_s},
                                                   {u"业务结束时间"_s, u"2026-03-10"_s},
                                                   {u"当前状态"_s, state}, {u"回访时间"_s, u"2026-03-12"_s}});
        StartLoggedIn(u"admin"_s, u"pw"_s);
    }

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(FixedNow);
        CreatePermanentWindows();
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        clock.reset();
        msg.reset();
        dir.reset();
    }

    void typedTextIsKept_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("way");
        const QList<TypedField> fields = Fields();
        for (int i = 0; i < fields.size(); ++i)
            for (const QString& way : {u"step button"_s, u"shortcut"_s, u"menu"_s, u"own close"_s, u"exit"_s})
                QTest::newRow(qPrintable(fields[i].function + u", "_s + way)) << i << way;
    }

    void typedTextIsKept()
    {
        QFETCH(int, window);
        QFETCH(QString, way);
        const TypedField f = Fields().at(window);
        startShop();
        OpenFunction(f.function);
        QPointer<QWidget> child = Form_main->currentChild();
        QVERIFY(child);
        auto* field = child->findChild<QWidget*>(f.field);
        QVERIFY(field);
        field->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->selectAll();
        const QString typed = u"call back monday"_s;
        QTest::keyClicks(field, typed);
        QCOMPARE(FieldText(field), typed);

        if (way == u"step button"_s) {
            Form_main->findChild<QToolButton*>(u"SpeedButton4"_s)->click(); // 三.收款发货
        } else if (way == u"shortcut"_s) {
            QTest::keyClick(field, Qt::Key_F9); // 当前库存
        } else if (way == u"menu"_s) {
            MenuItem(u"店铺目录"_s)->trigger();
        } else if (way == u"own close"_s) {
            QWidget* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
            (frame ? frame : child.data())->close();
            QVERIFY(child);
        } else {
            msg->answer(true); // 确定退出吗？
            QVERIFY(Form_main->close());
        }
        if (way != u"own close"_s && way != u"exit"_s)
            QVERIFY(!child); // replaced
        QVERIFY2(msg->infoTexts().isEmpty(), qPrintable(msg->infoTexts().join(u'\n')));
        Db& db = f.ref ? TemplatesDb() : dir->db();
        QCOMPARE(db.scalar(f.stored).toString(), typed);
        if (way == u"exit"_s || way == u"own close"_s)
            return;

        OpenFunction(f.function); // back again: the text is there
        QVERIFY(Form_main->currentChild());
        QCOMPARE(FieldText(Form_main->currentChild()->findChild<QWidget*>(f.field)), typed);
    }

    // The deal notice's mail dialog is open over the contact window when a screen reader presses
    // another step's button: the contact window stays until its dialog is done.
    void windowWithADialogOpenIsNotReplaced()
    {
        startShop();
        OpenFunction(u"二.联系客户"_s);
        QPointer<QWidget> contact = Form_main->currentChild();
        QVERIFY(contact);
        auto* grid = contact->findChild<QTableView*>(u"DBGrid1"_s);
        QVERIFY(grid && grid->model()->rowCount() == 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QString dialogSeen;
        bool keptUnderDialog = false;
        OnNextModal([&](QWidget* dialog) {
            dialogSeen = dialog->objectName();
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(Form_main->findChild<QToolButton*>(u"SpeedButton4"_s));
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            keptUnderDialog = !contact.isNull();
            dialog->close();
        });
        contact->findChild<QAbstractButton*>(u"SpeedButton1"_s)->click(); // 成交通知
        QCOMPARE(dialogSeen, u"TForm_notify"_s);
        QVERIFY(keptUnderDialog);
        QCOMPARE(Form_main->currentChild(), contact.data());
        QCOMPARE(Form_main->statusText(2), u" 联系客户"_s);
        // Once the dialog is done, the step opens.
        OpenFunction(u"三.收款发货"_s);
        QVERIFY(!contact);
        QCOMPARE(Form_main->statusText(2), u" 收款发货"_s);
    }

    // The same with a loop that is no dialog of the contact kind: a pop-up menu (no modal widget at all)
    // or a picker opened with its own loop. The window that waits in it is kept until it is done.
    void windowWithALoopOpenIsNotReplaced_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("opener"); // right-clicked (a grid) or clicked (a button)
        QTest::addColumn<QString>("status");
        QTest::newRow("客户管理, pop-up menu") << u"客户管理"_s << u"DBGrid1"_s << u" 客户查询"_s;
        QTest::newRow("当前库存, pop-up menu") << u"当前库存"_s << u"DBGrid1"_s << u" 当前库存"_s;
        QTest::newRow("现款销售, goods picker") << u"现款销售"_s << u"BitBtn4"_s << u" 直接销售"_s;
    }

    void windowWithALoopOpenIsNotReplaced()
    {
        QFETCH(QString, function);
        QFETCH(QString, opener);
        QFETCH(QString, status);
        startShop();
        OpenFunction(function);
        QPointer<QWidget> child = Form_main->currentChild();
        QVERIFY(child);
        QWidget* target = child->findChild<QWidget*>(opener);
        QVERIFY(target);

        bool ranInLoop = false;
        bool keptUnderLoop = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            QPointer<QWidget> loop = QApplication::activePopupWidget();
            if (!loop)
                loop = QApplication::activeModalWidget();
            if (!loop)
                return;
            poll.stop();
            ranInLoop = true;
            QAccessibleInterface* button =
                QAccessible::queryAccessibleInterface(Form_main->findChild<QToolButton*>(u"SpeedButton4"_s));
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            keptUnderLoop = !child.isNull();
            if (loop)
                loop->close();
        });
        poll.start();
        if (auto* grid = qobject_cast<QAbstractItemView*>(target)) {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            Q_EMIT grid->customContextMenuRequested(grid->visualRect(grid->currentIndex()).center());
        } else {
            qobject_cast<QAbstractButton*>(target)->click();
        }
        QVERIFY(ranInLoop);
        QVERIFY(keptUnderLoop);
        QCOMPARE(Form_main->currentChild(), child.data());
        QCOMPARE(Form_main->statusText(2), status);
        // Once the loop is done, the step opens.
        OpenFunction(u"三.收款发货"_s);
        QVERIFY(!child);
        QCOMPARE(Form_main->statusText(2), u" 收款发货"_s);
    }
};

QUORVEL_TEST(childwindows, TestChildWindows)
#include "tst_childwindows.moc"
