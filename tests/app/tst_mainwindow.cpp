// The main window: every menu item and button through the right test, the opening protocol, the start
// and the close, and the timer.

#include "EnterKeys.h"
#include "IndexCheck.h"
#include "MainWindowDriver.h"
#include "ModalDriver.h"
#include "ScriptedMsg.h"
#include "SecondProcess.h"
#include "TestAppDir.h"
#include "TestDoubles.h"
#include "TestRegistry.h"

#include "admin/BackupJob.h"
#include "admin/Login.h"
#include "admin/ShellService.h"
#include "admin/TForm_AD.h"
#include "admin/TForm_help.h"
#include "app/FunctionTableUi.h"
#include "app/AppDir.h"
#include "app/ProgramUi.h"
#include "app/TForm_main.h"
#include "app/TForm_welcome.h"
#include "common/EndRequest.h"
#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/IniFile.h"
#include "common/ShellWidget.h"
#include "common/TForm_waiting.h"
#include "customers/CustomerEditing.h"
#include "customers/CustomerList.h"
#include "data/Backup.h"
#include "data/BackgroundCount.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "data/SubstringIndex.h"
#include "reports/StatRankings.h"
#include "trade/TForm_reg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime FixedNow(QDate(2026, 3, 17), QTime(10, 0, 0));

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Triggers a function the way the operator does: its menu item or its button.
void trigger(const MainFunction& f)
{
    if (!f.objectName.isEmpty()) {
        auto* button = Form_main->findChild<QToolButton*>(f.objectName);
        QVERIFY2(button, qPrintable(f.objectName));
        button->click();
        return;
    }
    QAction* action = nullptr;
    for (QAction* a : Form_main->findChildren<QAction*>(f.item))
        if (a->text() == f.item)
            action = a;
    QVERIFY2(action, qPrintable(f.item));
    action->trigger();
}

// The function a row stands for: a menu step item stands for its button.
const MainFunction& target(const MainFunction& f)
{
    static const QHash<QString, QString> steps{{u"第一步.订单登记"_s, u"一.订单登记"_s},
                                               {u"第二步.联系客户"_s, u"二.联系客户"_s},
                                               {u"第三步.收款发货"_s, u"三.收款发货"_s},
                                               {u"第四步.等待完成"_s, u"四.等待完成"_s}};
    if (const auto it = steps.find(f.item); it != steps.end())
        return *FindMainFunction(*it);
    return f;
}

// The customers the directory's search by 网名 lists.
QStringList CustomersFound(const QString& typed)
{
    const customers::CustomerListQuery query = customers::SearchCustomers({}, u"按网名查询"_s, typed);
    QStringList found;
    QSqlQuery rows = MainDb().exec(query.select(u"客户.网名"_s), query.params);
    while (rows.next())
        found << rows.value(0).toString();
    return found;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppDir> dir;
    std::unique_ptr<ScriptedMsg> msg;
    std::unique_ptr<FixedClock> clock;
    QStringList shell;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<TestAppDir>();
        msg = std::make_unique<ScriptedMsg>();
        clock = std::make_unique<FixedClock>(FixedNow);
        shell.clear();
        SetShellHook([this](const QString& s) { shell << s; });
        CreatePermanentWindows();
    }

    void cleanup()
    {
        DeletePermanentWindows();
        QVERIFY(AllModalsHandled());
        ResetModalDriver();
        SetShellHook(nullptr);
        clock.reset();
        msg.reset();
        dir.reset(); // also forgets the process state and an end request
    }

    void everyFunctionTestsItsRight_data()
    {
        QTest::addColumn<int>("row");
        const QList<MainFunction>& all = MainFunctions();
        for (int i = 0; i < all.size(); ++i) {
            const MainFunction& f = target(all[i]);
            if (f.right != rights::None)
                QTest::newRow(qPrintable(all[i].item + u'#' + QString::number(i))) << i;
        }
    }

    // Without its right a function answers the refusal and nothing else changes.
    void everyFunctionTestsItsRight()
    {
        QFETCH(int, row);
        const MainFunction& f = MainFunctions()[row];
        const MainFunction& t = target(f);
        SetCurrentSession({.rights = AllRights});
        trigger(*FindMainFunction(u"后台数据库"_s));
        QPointer<QWidget> before = Form_main->currentChild();
        QVERIFY(before);
        const QString status = Form_main->statusText(2);
        msg->clear();

        // Every other right, or all 24 columns when the super user is required.
        SetCurrentSession({.rights = t.right == rights::SuperUser ? 0x00FFFFFFu : (0x00FFFFFFu & ~t.right)});
        trigger(f);
        QCOMPARE(msg->infoTexts(), QStringList{u"您没有此项操作权限！"_s});
        QCOMPARE(Form_main->currentChild(), before.data());
        QCOMPARE(Form_main->statusText(2), status);
        QVERIFY(!Form_reg->isVisible());
    }

    // 交易 > 业务回访 opens the visit list at its own size, also once the window system has made it the
    // active window above the maximised home page (an MDI area maximises such a window by itself).
    void visitListOpensAtItsOwnSize()
    {
        // Shown, the window starts as the program does: the login first.
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->show();
        QTRY_VERIFY(Form_main->startupDone());
        Form_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form_main));
        SetCurrentSession({.rights = AllRights});
        trigger(*FindMainFunction(u"业务回访"_s));
        QWidget* visits = Form_main->currentChild();
        QVERIFY(visits);
        auto* sub = qobject_cast<QMdiSubWindow*>(visits->parentWidget());
        QVERIFY(sub);
        QTRY_COMPARE(Form_main->mdiArea()->activeSubWindow(), sub);
        QCoreApplication::processEvents();
        QVERIFY(!sub->isMaximized());
        QVERIFY(sub->width() < Form_main->mdiArea()->viewport()->width());
        // The home page beneath keeps its place.
        QVERIFY(qobject_cast<QMdiSubWindow*>(Form_welcome->parentWidget())->isMaximized());
    }

    void everyFunctionOpensItsWindow_data()
    {
        QTest::addColumn<int>("row");
        const QList<MainFunction>& all = MainFunctions();
        // The maintenance functions and the 1.6 take-over ask for words and files and work on the data
        // file: their own tests drive them (maintenanceui, importwindows).
        const QStringList maintenance{u"数据备份"_s, u"数据恢复"_s, u"优化数据库"_s, u"初始化首拼码"_s,
                                      u"升级1.6版本数据"_s};
        for (int i = 0; i < all.size(); ++i)
            if (all[i].item != u"退出"_s && !maintenance.contains(all[i].item))
                QTest::newRow(qPrintable(all[i].item + u'#' + QString::number(i))) << i;
    }

    // With the right: the window or dialog, the status title and CurrentChild.
    void everyFunctionOpensItsWindow()
    {
        QFETCH(int, row);
        const MainFunction& f = MainFunctions()[row];
        const MainFunction& t = target(f);
        SetCurrentSession({.rights = AllRights});
        Form_main->openFunction(*FindMainFunction(u"店铺目录"_s)); // a function window to be replaced
        QPointer<QWidget> previous = Form_main->currentChild();
        QVERIFY(previous);
        // Its own right is enough.
        SetCurrentSession({.rights = t.right == rights::SuperUser || t.right == rights::None ? AllRights : t.right});
        Form_main->setStatusText(2, u"before"_s);

        QString modal;
        const bool dialog = t.as == OpenAs::Dialog || t.as == OpenAs::DialogNoStatus
            || t.as == OpenAs::DialogFreesCurrent || (t.as == OpenAs::Special && !t.windowClass.isEmpty());
        QStringList dateTexts; // what the window's date edits show
        QStringList defaults; // push buttons an Enter typed in a field would press
        const auto readDates = [&dateTexts, &defaults](QWidget* w) {
            for (const QDateTimeEdit* e : w->findChildren<QDateTimeEdit*>())
                dateTexts << e->text();
            defaults << DefaultButtons(w);
        };
        if (dialog)
            OnNextModal([&](QWidget* w) {
                modal = w->objectName() + u'|' + w->windowTitle();
                readDates(w);
            });
        trigger(f);
        if (QWidget* child = Form_main->currentChild(); child && child != previous)
            readDates(child);
        // Dates, weekdays included, read in the program's language.
        for (const QString& text : std::as_const(dateTexts))
            QVERIFY2(!text.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(text));
        // Enter presses only the button that has the focus, in every window and dialog of the menu.
        QCOMPARE(defaults, QStringList());
        QVERIFY(msg->infoTexts().isEmpty() || t.as == OpenAs::Special);

        switch (t.as) {
        case OpenAs::Child:
        case OpenAs::ChildNormal:
        case OpenAs::TopLevel: {
            QVERIFY(!previous); // freed
            QWidget* child = Form_main->currentChild();
            QVERIFY(child);
            QCOMPARE(child->objectName(), t.windowClass);
            QCOMPARE(child->windowTitle(), t.caption);
            QCOMPARE(Form_main->statusText(2), t.status);
            auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
            QCOMPARE(sub != nullptr, t.as != OpenAs::TopLevel);
            if (sub)
                QCOMPARE(sub->isMaximized(), t.as == OpenAs::Child);
            break;
        }
        case OpenAs::Dialog:
        case OpenAs::DialogNoStatus:
        case OpenAs::DialogFreesCurrent:
            QCOMPARE(modal, t.windowClass + u'|' + t.caption);
            QCOMPARE(Form_main->statusText(2), t.as == OpenAs::DialogNoStatus ? u"before"_s : u" 欢迎使用"_s);
            QCOMPARE(previous.isNull(), t.as == OpenAs::DialogFreesCurrent);
            break;
        case OpenAs::Special:
            if (!t.windowClass.isEmpty())
                QCOMPARE(modal, t.windowClass + u'|' + t.caption);
            QCOMPARE(Form_main->statusText(2), t.status.isEmpty() ? u"before"_s : t.status);
            if (t.item == u"一.订单登记"_s) {
                QVERIFY(previous.isNull());
                QVERIFY(Form_reg->isVisible());
            } else {
                QVERIFY(previous);
            }
            if (t.item == u"商情速递[&D]"_s)
                QVERIFY(Form_AD->isVisible());
            break;
        }
    }

    void statisticsShowTheirWaitWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shown");
        const QString progress = u"TForm_Importprocess"_s, wait = u"TForm_waiting"_s;
        QTest::newRow("日经营历程") << u"日经营历程"_s << progress;
        QTest::newRow("月经营历程") << u"月经营历程"_s << progress;
        QTest::newRow("客户增长情况") << u"客户增长情况"_s << progress;
        QTest::newRow("商品销售排行") << u"商品销售排行"_s << progress;
        QTest::newRow("客户排行") << u"客户排行"_s << progress;
        QTest::newRow("业务排行: no computing pass") << u"业务排行"_s << QString();
        QTest::newRow("售出商品分布统计") << u"售出商品分布统计"_s << wait;
        QTest::newRow("在库货品分布统计") << u"在库货品分布统计"_s << wait;
        QTest::newRow("客户分布统计") << u"客户分布统计"_s << wait;
        QTest::newRow("店铺情况统计") << u"店铺情况统计"_s << wait;
    }

    // While a statistics window works out its figures, the progress window or the please-wait box is
    // on screen, and gone again when the window shows them.
    void statisticsShowTheirWaitWindow()
    {
        QFETCH(QString, item);
        QFETCH(QString, shown);
        SetCurrentSession({.rights = AllRights});
        MainDb().exec(u"INSERT INTO 商品目录 (商品编号, 商品名称) VALUES ('G1', '茶')"_s);
        struct ShowSpy : QObject {
            QStringList shown;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                const QString name = o->metaObject()->className();
                if (e->type() == QEvent::Show && (name == u"TForm_Importprocess"_s || name == u"TForm_waiting"_s))
                    shown << name;
                return false;
            }
        } spy;
        qApp->installEventFilter(&spy);
        trigger(*FindMainFunction(item));
        qApp->removeEventFilter(&spy);
        QVERIFY(Form_main->currentChild());
        QCOMPARE(spy.shown.value(0), shown);
        // Figures read on a connection of their own keep it on screen until they are in.
        const auto waitShown = [&] {
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && spy.shown.contains(QString::fromLatin1(w->metaObject()->className())))
                    return QString::fromLatin1(w->metaObject()->className());
            return QString();
        };
        QTRY_COMPARE(waitShown(), QString());
    }

    // 客户排行 on books never ranked: the window shows the month's list before it writes anything; the
    // month's customers get their figures and ranks after it, between events, and the figures of other
    // months that many customers still hold are cleared.
    void customerRankingWritesAfterItShows()
    {
        SetCurrentSession({.rights = AllRights});
        MainDb().exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO 客户 (网名, 姓名, 交易次数, 毛利) SELECT 'old' || i, 'OLD', 4, 100 FROM n"_s,
                      {3 * stats::ClearSlice});
        MainDb().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('buyer', '买家')"_s);
        MainDb().exec(u"INSERT INTO 交易 (交易编号, 交易状态, 交易完成时间, 客户编码, 实际收费, 毛利) "
                      "VALUES ('T1', '交易完成', ?, 'buyer', 300000, 100000)"_s,
                      {Today().toString(u"yyyy-MM-dd"_s) + u" 09:00:00"_s});
        const auto holding = [] { return MainDb().scalar(u"SELECT count(*) FROM 客户 WHERE 交易次数 <> 0"_s).toInt(); };
        const auto buyer = [] {
            return MainDb().scalar(u"SELECT 排行 || ' ' || 交易次数 || ' ' || 毛利 FROM 客户 WHERE 网名 = 'buyer'"_s).toString();
        };
        trigger(*FindMainFunction(u"客户排行"_s));
        QVERIFY(Form_main->currentChild());
        QCOMPARE(QString::fromLatin1(Form_main->currentChild()->metaObject()->className()), u"TForm_customerorder"_s);
        const auto* grid = Form_main->currentChild()->findChild<QTableView*>(u"DBGrid1"_s);
        QVERIFY(grid && grid->model()->rowCount() == 1);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), u"buyer"_s);
        QCOMPARE(buyer(), u"0 0 0"_s);
        QCOMPARE(holding(), 3 * stats::ClearSlice);
        QTRY_COMPARE(buyer(), u"1 1 100000"_s);
        QTRY_COMPARE(holding(), 1);
    }

    void shellFunctions()
    {
        SetCurrentSession({.rights = AllRights});
        // The manual and its HTML tutorial are built in: one window of our own, nothing handed to the shell.
        trigger(*FindMainFunction(u"主题"_s));
        QVERIFY(TForm_help::Current() && TForm_help::Current()->isVisible());
        QCOMPARE(TForm_help::Current()->currentPage(), u"index.html"_s);
        trigger(*FindMainFunction(u"HTML教程"_s));
        QCOMPARE(TForm_help::Current()->currentPage(), u"html.html"_s);
        QVERIFY(shell.isEmpty());
        // The maker's pages are a setting, empty on a fresh installation: said, not opened.
        trigger(*FindMainFunction(u"发布网站"_s));
        trigger(*FindMainFunction(u"what's new"_s));
        QVERIFY(shell.isEmpty());
        QCOMPARE(msg->infoTexts().size(), 2);
    }

    // The maker's site comes from config.ini: only a web address reaches the desktop, from the help
    // menu and from the home page alike.
    void makerSiteOnlyOnTheWeb_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a local file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("upper-case scheme") << u"FILE:///etc/passwd"_s << false;
        QTest::newRow("another scheme") << u"smb://server/share"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("web") << u"https://shop.example.com"_s << true;
    }

    void makerSiteOnlyOnTheWeb()
    {
        QFETCH(QString, site);
        QFETCH(bool, opened);
        IniFile config(dir->file(u"config.ini"_s));
        QVERIFY(config.load());
        QVERIFY(config.setValue(u"Web"_s, u"Site"_s, site));
        QVERIFY(config.save());
        SetCurrentSession({.rights = AllRights});
        trigger(*FindMainFunction(u"发布网站"_s));
        trigger(*FindMainFunction(u"what's new"_s));
        Q_EMIT Form_welcome->findChild<QLabel*>(u"str8"_s)->linkActivated(u"site"_s);
        if (opened) {
            QCOMPARE(shell, (QStringList{u"open https://shop.example.com"_s, u"open https://shop.example.com/index.asp?Page=News"_s,
                                         u"open https://shop.example.com"_s}));
            QVERIFY(msg->shown().isEmpty());
        } else {
            QVERIFY(shell.isEmpty());
            QCOMPARE(msg->infoTexts().size(), 3);
            for (const QString& text : msg->infoTexts())
                QVERIFY2(text.startsWith(u"只能打开以 http、https 或 mailto 开头的地址"_s), qPrintable(text));
        }
    }

    void registrationWindowIsBroughtBackNotRecreated()
    {
        SetCurrentSession({.rights = rights::OrderEntry | rights::DirectoryQuery});
        trigger(*FindMainFunction(u"店铺目录"_s));
        QVERIFY(Form_main->currentChild());
        TForm_reg* reg = Form_reg;
        trigger(*FindMainFunction(u"一.订单登记"_s));
        QVERIFY(!Form_main->currentChild());
        QVERIFY(Form_reg->isVisible());
        QCOMPARE(Form_main->statusText(2), u" 交易登记"_s);
        msg->answer(true);
        Form_reg->close(); // asks, then hides
        QVERIFY(!Form_reg->isVisible());
        trigger(*FindMainFunction(u"第一步.订单登记"_s));
        QCOMPARE(Form_reg, reg);
        QVERIFY(Form_reg->isVisible());
    }

    void closingAFunctionWindowMinimisesIt()
    {
        SetCurrentSession({.rights = AllRights});
        trigger(*FindMainFunction(u"交易查询"_s));
        QPointer<QWidget> child = Form_main->currentChild();
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        QVERIFY(sub);
        sub->close();
        QVERIFY(child);
        QVERIFY(sub->isMinimized());
        // A later return opens a fresh window.
        trigger(*FindMainFunction(u"当前库存"_s));
        QVERIFY(!child);
        trigger(*FindMainFunction(u"交易查询"_s));
        QVERIFY(Form_main->currentChild() && Form_main->currentChild() != child.data());
    }

    void startLogsInCopiesAndSetsTheStatusBar()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        // The home page's figures panel is not beside the login dialog; it shows with its figures.
        auto* figures = Form_welcome->findChild<QWidget*>(u"Panel1"_s);
        bool figuresAtLogin = true;
        OnNextModal([&figuresAtLogin, figures](QWidget* w) {
            figuresAtLogin = figures->isVisibleTo(Form_main);
            LogIn(w, u"ADMIN"_s, u"pw"_s);
        });
        QVERIFY(!Form_main->startupDone());
        auto* todayLine = Form_welcome->findChild<QLabel*>(u"str1"_s);
        QCOMPARE(todayLine->text(), QString()); // the shop's figures wait for a login
        // An exit backup of another day that was interrupted left its side file.
        QFile leftover(dir->file(u"20260310_qvrl.bak.new"_s));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        Form_main->FormShow();
        QVERIFY(!figuresAtLogin);
        QVERIFY(figures->isVisibleTo(Form_main));
        QVERIFY(!leftover.exists());
        QCOMPARE(todayLine->text(), u"今天登记交易0笔，其中直接"_s);
        QCOMPARE(CurrentSession().rights, AllRights);
        QCOMPARE(Form_main->windowTitle(), u"Quorvel1.7（标准版）"_s);
        QCOMPARE(Form_main->statusText(0), u" 业务日期:2026-03-17"_s);
        QCOMPARE(Form_main->statusText(1), u" 操作员:admin"_s);
        QCOMPARE(Form_main->statusText(2), u" 欢迎您使用。"_s);
        QVERIFY(Form_main->startupDone());
        QTRY_VERIFY(QFileInfo::exists(dir->file(u"_qvrl.bak"_s))); // made in the background
        QTRY_VERIFY(!Form_main->backupJob()->running());
        QVERIFY(!Form_waiting->isVisible());
        QVERIFY(msg->infoTexts().isEmpty());
    }

    // The start copy runs beside the operator's work: the start is done while the copy waits, the
    // status bar shows it, and it ends with the copy in place.
    void startDoesNotWaitForTheCopy()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        QSemaphore goOn;
        SetCopyStepHook([&goOn] { goOn.tryAcquire(1, 20000); });
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QVERIFY(Form_main->startupDone());
        QVERIFY(Form_main->backupJob()->running());
        QVERIFY(!QFileInfo::exists(dir->file(u"_qvrl.bak"_s)));
        QCOMPARE(Form_main->statusText(3), u" 数据备份中 0%"_s);
        goOn.release(1000);
        QTRY_VERIFY(!Form_main->backupJob()->running());
        SetCopyStepHook({});
        QTRY_COMPARE(Form_main->statusText(3), QString());
        QVERIFY(QFileInfo::exists(dir->file(u"_qvrl.bak"_s)));
        QVERIFY(msg->infoTexts().isEmpty());
    }

    // A check that failed after the operator left is told at the next start.
    void failedCheckToldAtTheStart()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date()), CopyResult::Done);
        const QString backup = dir->file(u"20260317_qvrl.bak"_s);
        {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.resize(f.size() / 2); // cut short on its disk
        }
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY(!Form_main->backupJob()->running());
        QTRY_COMPARE(msg->infoTexts().size(), 1);
        QVERIFY2(msg->infoTexts().at(0).startsWith(u"备份文件 "_s + backup), qPrintable(msg->infoTexts().at(0)));
        QVERIFY(TakeFailedChecks(dir->path()).isEmpty()); // told once
    }

    // Books whose unique index of 网名 holds another index's pages open at the start (its check reads
    // only the schema's pages). The start's check in the background finds it in the start copy: the
    // operator is told once, in one box, that the backup failed, what is damaged and which backup to
    // restore (also when an earlier start found the same and could not tell it before its window
    // went), the last good start copy stays, nothing more is written (no second customer under a 网名
    // already there) and no exit backup of the damaged books is made. Both kinds of journal.
    void damagedBooksFoundByTheStartsCheck_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("foundBefore");
        QTest::newRow("local, write-ahead log") << false << false;
        QTest::newRow("shared path, rollback journal") << true << false;
        QTest::newRow("local, found at an earlier start too") << false << true;
        QTest::newRow("shared path, found at an earlier start too") << true << true;
    }

    void damagedBooksFoundByTheStartsCheck()
    {
        QFETCH(bool, shared);
        QFETCH(bool, foundBefore);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        dir->db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('aaa', '甲'), ('bbb', '乙')"_s);
        // Yesterday's start copy, of the sound books.
        QCOMPARE(MakeStartCopy(dir->db(), dir->path()), CopyResult::Done);
        const QString startCopy = dir->file(u"_qvrl.bak"_s);
        const QByteArray goodCopy = Contents(startCopy);
        CloseDataConnections();
        QCOMPARE(indextest::SwapIndexRoots(DbPath, u"ux_客户_网名"_s, u"ix_客户_姓名"_s), QString());
        ConnStr.shared = shared;
        SetDataConnections(ConnStr, RefConnStr);
        if (foundBefore) {
            // The earlier start's job found the damage and recorded it; its window was gone by then.
            BackupJob earlier;
            bool done = false;
            QObject receiver;
            connect(&earlier, &BackupJob::finished, &receiver, [&done] { done = true; });
            BackupJob::Plan plan;
            plan.source = DbPath;
            plan.appDir = dir->path();
            plan.today = FixedNow.date().addDays(-1);
            plan.holdSnapshot = !shared;
            earlier.start(plan);
            QVERIFY(QTest::qWaitFor([&done] { return done; }, 60000));
        }

        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QVERIFY(Form_main->startupDone());
        QTRY_VERIFY_WITH_TIMEOUT(!Form_main->backupJob()->running(), 60000);
        QTRY_VERIFY(!msg->infoTexts().isEmpty());
        QTest::qWait(100); // whatever else the job's end says has been said
        QCOMPARE(msg->infoTexts().size(), 1);
        const QString told = msg->infoTexts().first();
        QVERIFY2(told.startsWith(u"备份失败！"_s), qPrintable(told));
        for (const QString& words : {u"数据文件 "_s + QDir::toNativeSeparators(DbPath) + u" 已经损坏"_s, u"ux_客户_网名"_s,
                                     u"不再保存任何修改"_s, u"恢复最近一次完好的备份："_s + QDir::toNativeSeparators(startCopy)})
            QVERIFY2(told.contains(words), qPrintable(told));
        QCOMPARE(Contents(startCopy), goodCopy);

        customers::CustomerRecord again;
        again.details.netName = u"aaa"_s;
        bool refused = false;
        try {
            customers::SaveCustomer(MainDb(), CurrentSession(), again, {});
        } catch (const AppError& e) {
            refused = e.message().contains(u"已经损坏"_s);
        }
        QCOMPARE(MainDb().scalar(u"SELECT count(*) FROM 客户 NOT INDEXED WHERE 网名 = 'aaa'"_s).toInt(), 1);
        QVERIFY(refused);

        msg->answer(true); // 确定退出吗？
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        FinishExitBackup();
        QVERIFY(!QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)));
        QCOMPARE(Contents(startCopy), goodCopy);
    }

    // Books damaged after the start (the day's start copy and an earlier exit backup passed their
    // checks): the exit backup, after the window has gone, is checked before it takes the day's backup's
    // place. It fails its check: the day's backup stays as it was, and the operator is told in one box
    // that the backup failed, what is damaged and which backup to restore. Both kinds of journal.
    void damagedBooksAtTheExitKeepTheDaysBackup_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("local, write-ahead log") << false;
        QTest::newRow("shared path, rollback journal") << true;
    }

    void damagedBooksAtTheExitKeepTheDaysBackup()
    {
        QFETCH(bool, shared);
        CloseDataConnections();
        ConnStr.shared = shared;
        SetDataConnections(ConnStr, RefConnStr);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        dir->db().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('aaa', '甲'), ('bbb', '乙')"_s);
        const QString backup = dir->file(u"20260317_qvrl.bak"_s);
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date()), CopyResult::Done);
        const QByteArray goodBackup = Contents(backup);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY_WITH_TIMEOUT(!Form_main->backupJob()->running(), 60000);
        QCOMPARE(msg->infoTexts(), QStringList());
        const QString startCopy = dir->file(u"_qvrl.bak"_s);
        QVERIFY(QFileInfo::exists(startCopy));

        MainDb().exec(u"INSERT INTO 客户 (网名, 姓名) VALUES ('ccc', '丙')"_s);
        QCOMPARE(indextest::SwapIndexRoots(DbPath, u"ux_客户_网名"_s, u"ix_客户_姓名"_s), QString());
        msg->answer(true); // 确定退出吗？
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        QVERIFY(!main->isVisible());
        FinishExitBackup();
        QVERIFY(Contents(backup) == goodBackup);
        QCOMPARE(msg->infoTexts().size(), 1);
        const QString told = msg->infoTexts().first();
        for (const QString& words : {u"备份失败！"_s, u"数据文件 "_s + QDir::toNativeSeparators(DbPath) + u" 已经损坏"_s,
                                     u"ux_客户_网名"_s, u"恢复最近一次完好的备份："_s + QDir::toNativeSeparators(startCopy)})
            QVERIFY2(told.contains(words), qPrintable(told));
        QVERIFY2(told.startsWith(u"备份失败！"_s), qPrintable(told));
        QCOMPARE(QDir(dir->path()).entryList({u"*.new*"_s}, QDir::Files), QStringList());

        // The next start, the same day, checks the books again (their start copy was made today) and
        // says what it finds once; nothing more is written.
        msg->clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeletePermanentWindows();
        CreatePermanentWindows();
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY_WITH_TIMEOUT(!Form_main->backupJob()->running(), 60000);
        QTRY_VERIFY(!msg->infoTexts().isEmpty());
        QTest::qWait(100);
        QCOMPARE(msg->infoTexts().size(), 1);
        QVERIFY2(msg->infoTexts().first().startsWith(u"备份失败！\n数据文件 "_s), qPrintable(msg->infoTexts().first()));
        QVERIFY(!MainDb().writesRefused().isEmpty());
    }

    // A search index that lost pages of its terms, or its table of pages (whose own check still passes),
    // while the day's start copy was made already: the start's look at the indexes finds it, the index is
    // made afresh and the operator told, and the directory's search finds each customer again.
    void damagedSearchIndexMadeAfreshAtTheStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("shared");
        for (const QString& damage : {u"half the leaves"_s, u"page table emptied"_s}) {
            QTest::addRow("%s, local", qPrintable(damage)) << damage << false;
            QTest::addRow("%s, shared path", qPrintable(damage)) << damage << true;
        }
    }

    void damagedSearchIndexMadeAfreshAtTheStart()
    {
        QFETCH(QString, damage);
        QFETCH(bool, shared);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        const auto netName = [](int i) { return u"%1客%2"_s.arg(i * 7919 % 99991).arg(i); };
        {
            Transaction tx(dir->db());
            for (int i = 0; i < 3000; ++i)
                dir->db().exec(u"INSERT INTO 客户 (网名) VALUES (?)"_s, {netName(i)});
            tx.commit();
        }
        // Today's start copy is there: the start copies nothing.
        QCOMPARE(MakeStartCopy(dir->db(), dir->path()), CopyResult::Done);
        {
            QFile day(dir->file(u"_qvrl.bak.day"_s));
            QVERIFY(day.open(QIODevice::WriteOnly));
            day.write(DateText(FixedNow.date()).toUtf8() + '\n');
        }
        CloseDataConnections();
        if (damage == u"half the leaves"_s)
            QCOMPARE(indextest::DropHalfTheLeaves(DbPath, u"客户_fts"_s), QString());
        else
            QCOMPARE(indextest::EmptyPageTable(DbPath, u"客户_fts"_s), QString());
        ConnStr.shared = shared;
        SetDataConnections(ConnStr, RefConnStr);

        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY_WITH_TIMEOUT(!Form_main->backupJob()->running(), 60000);
        QTRY_COMPARE(msg->infoTexts(), QStringList{substring::IndexesRemadeText({u"客户_fts"_s})});
        QStringList wrong;
        for (int i = 0; i < 3000; i += 100) {
            try {
                if (const QStringList found = CustomersFound(netName(i)); found != QStringList{netName(i)})
                    wrong << netName(i) + u": "_s + found.join(u", "_s);
            } catch (const DbError& e) {
                wrong << netName(i) + u": "_s + e.message();
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
        QCOMPARE(indextest::IndexProblem(DbPath), QString());
        QCOMPARE(msg->infoTexts().size(), 1); // told once
    }

    // A check that failed in an earlier run whose job could not tell it is told at the start.
    void recordedFailureToldAtTheStart()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        {
            QFile f(dir->file(u"_qvrl.failed"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(u"备份文件 x 检查时发现错误\n"_s.toUtf8());
        }
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QCOMPARE(msg->infoTexts(), QStringList{u"备份文件 x 检查时发现错误"_s});
        QTRY_VERIFY(!Form_main->backupJob()->running());
    }

    void startWithoutSettingsRowAppendsIt()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        dir->db().exec(u"DELETE FROM 基本信息"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QCOMPARE(msg->infoTexts(), QStringList{u"基本信息获取失败"_s});
        QCOMPARE(dir->db().scalar(u"SELECT count(*) FROM 基本信息 WHERE 标志='OK'"_s).toInt(), 1);
        QCOMPARE(WarnDays, 0);
    }

    // A database error at the login step is the start's error: its message, then the close question
    // (Cancel keeps the window and the start finishes its status bar).
    void databaseErrorAtLoginAsksToClose()
    {
        dir->db().exec(u"DROP TABLE 用户管理"_s);
        msg->answer(false);
        Form_main->FormShow();
        QCOMPARE(msg->shown().size(), 2);
        QCOMPARE(msg->shown().at(0).kind, u"info"_s);
        QCOMPARE(msg->shown().at(0).text, u"出现异常，请备份好数据！"_s);
        QCOMPARE(msg->shown().at(1).kind, u"okcancel"_s);
        QCOMPARE(msg->shown().at(1).text, u"确定退出吗？"_s);
        QVERIFY(!EndRequested());
        QVERIFY(Form_main->startupDone());
        QCOMPARE(Form_main->statusText(1), u" 操作员:"_s);
        QCOMPARE(CurrentSession().rights, quint32(0));
    }

    void leavingAtLoginWritesNothing()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        dir->db().exec(u"INSERT INTO 交易 (交易编号, 交易状态, 网上成交时间) VALUES ('JY-1', '联系客户', '2020-01-01')"_s);
        OnNextModal([](QWidget* w) { Child<QPushButton>(w, "BitBtn2")->click(); });
        Form_main->FormShow();
        QVERIFY(EndRequested());
        QCOMPARE(Form_welcome->findChild<QLabel*>(u"str1"_s)->text(), QString()); // no figures without a login
        QVERIFY(!QFileInfo::exists(dir->file(u"_qvrl.bak"_s)));
        QCOMPARE(dir->db().scalar(u"SELECT 警告处理 FROM 交易"_s).toInt(), 0);
        QVERIFY(msg->shown().isEmpty());
        // The run ends without the question and without the exit backup.
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        QVERIFY(msg->shown().isEmpty());
        QVERIFY(dir->db().scalar(u"SELECT count(*) FROM 备份日志"_s).toInt() == 0);
    }

    void closeAsksFirstThenBacksUp()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        SetCurrentSession({.rights = AllRights});
        trigger(*FindMainFunction(u"交易查询"_s));
        QPointer<QWidget> child = Form_main->currentChild();

        msg->answer(false);
        QVERIFY(!Form_main->close());
        QCOMPARE(msg->shown().last().text, u"确定退出吗？"_s);
        QCOMPARE(msg->shown().last().caption, u"请确认"_s);
        QVERIFY(child); // everything as it was
        QVERIFY(!QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)));

        msg->answer(true);
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        QVERIFY(!child);
        QVERIFY(!main->isVisible());
        // The window is gone before the copy begins: the operator never waits on the size of the books.
        QVERIFY(!QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)));
        FinishExitBackup();
        QVERIFY(QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)));
        QCOMPARE(dir->db().scalar(u"SELECT 文件 FROM 备份日志 WHERE 日期='2026-03-17'"_s).toString(),
                 dir->file(u"20260317_qvrl.bak"_s));
        QCOMPARE(Form_waiting->text(), u"退出中，请稍候..."_s);
        QVERIFY(!Form_waiting->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main);
    }

    // A start on the same app dir while the exit backup copies (after the window has gone) asks it to
    // give way: the copy stops, nothing is said, and the mark of a copy cut short stays, so that the
    // next start copies the books instead. Only a file asks: a folder or a link at the request's name
    // (planted, or left by anyone) does not turn the exit backup off.
    void exitCopyGivesWayToTheNextStart_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("file") << u"file"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("link to a file") << u"link"_s;
    }

    void exitCopyGivesWayToTheNextStart()
    {
        QFETCH(QString, request);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY(!Form_main->backupJob()->running());
        dir->db().exec(u"INSERT INTO 记事本 (主题) VALUES ('note')"_s);
        msg->answer(true);
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        const QString yield = ExitCopyYieldPath(dir->path());
        if (request == u"folder"_s) {
            QVERIFY(QDir().mkdir(yield));
        } else {
            QFile file(request == u"file"_s ? yield : dir->file(u"elsewhere"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (request == u"link"_s)
                QVERIFY(QFile::link(file.fileName(), yield));
        }
        FinishExitBackup();
        const bool gaveWay = request == u"file"_s;
        QCOMPARE(QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)), !gaveWay);
        QVERIFY(!QFileInfo::exists(dir->file(u"20260317_qvrl.bak.new"_s)));
        QCOMPARE(ExitBackupWasCut(dir->path()), gaveWay);
        QVERIFY(msg->infoTexts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Nothing written since the last backup: the exit copies nothing. A change: it copies again.
    void closeWithoutChangesMakesNoCopy_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("no change") << false;
        QTest::newRow("a change") << true;
    }

    void closeWithoutChangesMakesNoCopy()
    {
        QFETCH(bool, changed);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QTRY_VERIFY(!Form_main->backupJob()->running());
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date().addDays(-1)), CopyResult::Done);
        if (changed)
            dir->db().exec(u"INSERT INTO 记事本 (主题) VALUES ('note')"_s);
        msg->answer(true);
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        FinishExitBackup();
        QCOMPARE(QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)), changed);
        QVERIFY(msg->infoTexts().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The check of the last backup may take minutes on big books; leaving never waits for it. The
    // check is held here until the window has gone.
    void exitDoesNotWaitForTheCheck()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date().addDays(-1)), CopyResult::Done);
        QSemaphore inCheck;
        std::atomic<bool> letGo{false};
        std::atomic<bool> gaveUp{false};
        SetCheckHook([&] {
            inCheck.release();
            QDeadlineTimer slow(10000);
            while (!letGo && !slow.hasExpired())
                QThread::msleep(5);
            gaveUp = !letGo;
        });
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QVERIFY(inCheck.tryAcquire(1, 20000));
        msg->answer(true);
        QPointer<TForm_main> main = Form_main;
        QVERIFY(main->close());
        QVERIFY(!main->isVisible());
        const bool checkStillHeld = !gaveUp;
        letGo = true;
        // Freeing the window joins the job's thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main);
        SetCheckHook({});
        QVERIFY(checkStillHeld);
        // Stopped, not lost: the next start checks it.
        QCOMPARE(UncheckedCopies(dir->path()).size(), 1);
    }

    // A list counted on a thread of its own while the start's check of the last backup runs through the
    // copy (minutes on big books) has its total at once: the count does not wait for the check, both
    // only read. The check is held inside its statement until the count has answered.
    void countDoesNotWaitForTheStartCheck()
    {
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date().addDays(-1)), CopyResult::Done);
        dir->db().exec(u"INSERT INTO 记事本 (主题) VALUES ('a'), ('b')"_s);
        QSemaphore inCheck;
        std::atomic<bool> letGo{false};
        SetCheckHook([&] {
            inCheck.release();
            QDeadlineTimer slow(60000);
            while (!letGo && !slow.hasExpired())
                QThread::msleep(5);
        });
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QVERIFY(inCheck.tryAcquire(1, 20000));
        BackgroundCount count(dir->db().settings(), u"SELECT count(*) FROM 记事本"_s, {});
        QSignalSpy counted(&count, &BackgroundCount::finished);
        const bool answered = counted.wait(20000);
        letGo = true;
        QTRY_VERIFY(!Form_main->backupJob()->running());
        SetCheckHook({});
        QVERIFY2(answered, "the count waited for the check");
        QCOMPARE(counted.first().first().toLongLong(), 2);
        CloseCountConnections(dir->db().settings());
    }

    // An exit backup cut short (the program killed while it copies or while it checks the copy, after
    // its window went) leaves the previous backup as it was, and the next start removes the staged copy
    // and copies the books again, although the day's start copy was made already.
    void cutExitBackupIsMadeGoodAtTheNextStart_data()
    {
        QTest::addColumn<QString>("cutIn");
        QTest::newRow("copy") << u"copy"_s;
        QTest::newRow("check") << u"check"_s;
    }

    void cutExitBackupIsMadeGoodAtTheNextStart()
    {
        QFETCH(QString, cutIn);
        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        QCOMPARE(BackupOnExit(dir->db(), dir->path(), FixedNow.date().addDays(-1)), CopyResult::Done);
        const QString previous = dir->file(u"20260316_qvrl.bak"_s);
        const QByteArray before = Contents(previous);
        {
            BackupJob job;
            job.start({DbPath, dir->path(), FixedNow.date(), true, true});
            QTRY_VERIFY(!job.running());
        }
        QVERIFY(QFileInfo::exists(StartCopyPath(dir->path())));
        dir->db().exec(u"INSERT INTO 记事本 (主题) VALUES ('after the start copy')"_s);

        QProcess exiting;
        const QString said = StartSecondProcess(exiting, u"QUORVEL_CUT_EXIT"_s, cutIn + u':' + dir->path(),
                                                {u"mainwindow"_s, u"exitBackupToBeCut"_s}, u"held"_s);
        QVERIFY2(said.contains(u"held"_s), qPrintable(said));
        exiting.kill();
        QVERIFY(exiting.waitForFinished(20000));
        const QString half = dir->file(u"20260317_qvrl.bak.new"_s);
        QVERIFY(QFileInfo::exists(half));
        QVERIFY(!QFileInfo::exists(dir->file(u"20260317_qvrl.bak"_s)));
        QCOMPARE(Contents(previous), before);

        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QVERIFY(!QFileInfo::exists(half));
        QTRY_VERIFY(!Form_main->backupJob()->running());
        QCOMPARE(ScalarIn(StartCopyPath(dir->path()), u"SELECT count(*) FROM 记事本"_s).toInt(), 1);
        QVERIFY(msg->infoTexts().isEmpty());
    }

    // The program of cutExitBackupIsMadeGoodAtTheNextStart whose exit backup is killed: it says when
    // the copy (or its check) has begun and is held there.
    void exitBackupToBeCut()
    {
        const QString value = qEnvironmentVariable("QUORVEL_CUT_EXIT");
        if (value.isEmpty())
            QSKIP("started by cutExitBackupIsMadeGoodAtTheNextStart only");
        const QString cutIn = value.section(u':', 0, 0);
        const QString path = value.section(u':', 1);
        CloseDataConnections();
        SetDataConnections({path + u"/db17.mdb"_s, false}, {path + u"/zip"_s, false});
        const auto hold = [] {
            std::printf("held\n");
            std::fflush(stdout);
            QThread::sleep(60);
        };
        // The books are opened (and their own check run) before the hold is set.
        QVERIFY(ExitBackupNeeded(MainDb()));
        if (cutIn == u"copy"_s)
            SetCopyStepHook(hold);
        else
            SetCheckHook(hold);
        BackupOnExit(MainDb(), path, FixedNow.date());
        QFAIL("the exit backup was not held");
    }

    void timerWaitsForTheStartThenShowsTipsOnceAndReminders()
    {
        // The ticks are driven by hand, so that each one happens where the test expects it.
        Form_main->findChild<QTimer*>(u"Timer1"_s)->stop();
        dir->db().exec(u"UPDATE 基本信息 SET ShowTip=1"_s);
        dir->db().exec(u"INSERT INTO 记事本 (主题, 设置提醒, 已经提醒, 提醒时间) VALUES ('call', 1, 0, ?)"_s,
                       {DateTimeText(FixedNow.addSecs(10))});
        Form_main->Timer1Timer(); // before the start: nothing
        QCOMPARE(dir->db().scalar(u"SELECT 已经提醒 FROM 记事本"_s).toInt(), 0);

        CreateSuperUser(dir->db(), u"admin"_s, u"pw"_s);
        OnNextModal([](QWidget* w) { LogIn(w, u"admin"_s, u"pw"_s); });
        Form_main->FormShow();
        QStringList opened;
        qsizetype openedDuringTips = -1;
        OnNextModal([&](QWidget* w) {
            opened << w->objectName();
            Form_main->Timer1Timer(); // the timer ticks on inside the tips: no reminder on top of them
            openedDuringTips = opened.size();
        });
        OnNextModal([&](QWidget* w) { opened << w->objectName() + u':' + w->property("NoteId").toString(); });
        Form_main->Timer1Timer();
        QCOMPARE(opened, (QStringList{u"TForm_study"_s, u"TForm_ShowNotes:1"_s}));
        QCOMPARE(openedDuringTips, 1);
        Form_main->Timer1Timer(); // the tips once per run, the note once
        QCOMPARE(opened.size(), 2);
        QCOMPARE(dir->db().scalar(u"SELECT 已经提醒 FROM 记事本"_s).toInt(), 1);
    }
};

QUORVEL_TEST(mainwindow, TestMainWindow)
#include "tst_mainwindow.moc"
