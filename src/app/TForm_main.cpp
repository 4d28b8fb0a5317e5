#include "app/TForm_main.h"
#include "ui_TForm_main.h"

#include "admin/BackupJob.h"
#include "admin/ShellService.h"
#include "admin/TForm_AD.h"
#include "admin/TForm_ShowNotes.h"
#include "admin/TForm_login.h"
#include "app/AppDir.h"
#include "app/FunctionTableUi.h"
#include "app/TForm_welcome.h"
#include "common/ChildWindowWidget.h"
#include "common/Clock.h"
#include "common/DialogWidget.h"
#include "common/EndRequest.h"
#include "common/FormUi.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/PlaceholderWidget.h"
#include "common/Registry.h"
#include "common/Rights.h"
#include "common/Session.h"
#include "common/TForm_waiting.h"
#include "data/Backup.h"
#include "data/DateText.h"
#include "data/Db.h"
#include "data/SubstringIndex.h"
#include "import/TakeOverUi.h"
#include "trade/TForm_reg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

TForm_main* Form_main = nullptr;

namespace {
const QString WelcomeAfterStart = u" 欢迎您使用。"_s;
const QString WelcomeAfterDialog = u" 欢迎使用"_s;
// A copy that failed for want of room says so: checking the backup path would not help.
const QString DiskFullText = u"磁盘空间不足，数据备份失败！"_s;
// The status-bar panel that shows the background copy.
constexpr int BackupPanel = 3;
// Set by the main window's close when the books changed since the last backup.
bool ExitBackupDue = false;
} // namespace

TForm_main::TForm_main(QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TForm_main), Timer1(new QTimer(this)), m_backupJob(new BackupJob(this))
{
    ui->setupUi(this);
    // A function window opens at the size its function gives it. Left alone, the area would maximise
    // every window it activates while the one before was maximised, as the home page always is.
    ui->MDIClient->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    for (int width : {160, 160, 180, 50}) {
        auto* panel = new QLabel(this);
        panel->setObjectName(u"StatusPanel%1"_s.arg(m_panels.size()));
        panel->setTextFormat(Qt::PlainText); // the operator's name, the function's own lines
        panel->setMinimumWidth(width);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        ui->StatusBar1->addWidget(panel, width == 50 ? 1 : 0);
        m_panels.append(panel);
    }
    buildMenu();
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm_main::Timer1Timer);
    Timer1->start();
    connect(m_backupJob, &BackupJob::progress, this,
            [this](int percent) { setStatusText(BackupPanel, u" 数据备份中 %1%"_s.arg(percent)); });
    connect(m_backupJob, &BackupJob::finished, this,
            [this](CopyResult copied, const QStringList& failed, bool cancelled) {
                backgroundBackupFinished(int(copied), failed, cancelled);
            });
    // Damage the start's check found in the books: the operator is told by the job's end (its failed
    // checks); meanwhile nothing more is written that the damage could spread to.
    connect(m_backupJob, &BackupJob::booksDamaged, this, [this](const QString& text) {
        m_booksDamage = text;
        guarded([&text] { MainDb().refuseWrites(text); });
    });
    // Search indexes that find nothing hold nothing of the books: they are made afresh at once.
    connect(m_backupJob, &BackupJob::searchIndexesDamaged, this, [](const QStringList& indexes) {
        if (EndRequested())
            return;
        guarded([&indexes] {
            if (MainDb().writesRefused().isEmpty())
                MainDb().remakeSearchIndexes(indexes);
        });
    });
    ShowIndexesRemade();
}

void ShowIndexesRemade()
{
    // Told once the event loop runs again: a search meets the damage while a list is being painted,
    // the start's open before any window shows.
    substring::SetIndexesRemadeNotice([](const QString& text) {
        QMetaObject::invokeMethod(qApp, [text] { Msg::info(text); }, Qt::QueuedConnection);
    });
}

TForm_main::~TForm_main()
{
    substring::SetIndexesRemadeNotice({});
    // Before anything of the window goes: the job reports to it until it has stopped.
    m_backupJob->cancelAndWait();
    if (Form_main == this)
        Form_main = nullptr;
    delete ui;
}

QMdiArea* TForm_main::mdiArea() const { return ui->MDIClient; }

void TForm_main::showHomePage(QWidget* home)
{
    QMdiSubWindow* sub = ui->MDIClient->addSubWindow(home);
    sub->installEventFilter(this);
    sub->showMaximized();
}

void TForm_main::buildMenu()
{
    QHash<QString, QMenu*> menus;
    for (const MainFunction& f : MainFunctions()) {
        auto run = [this, &f] { openFunction(f); };
        if (!f.objectName.isEmpty()) {
            auto* button = findChild<QToolButton*>(f.objectName);
            Q_ASSERT(button);
            connect(button, &QToolButton::clicked, this, run);
            continue;
        }
        QAction* action = nullptr;
        if (f.menu == f.item) {
            // An entry of the menu bar itself ("商情速递").
            action = ui->suiMainMenu1->addAction(f.item);
        } else {
            QMenu*& menu = menus[f.menu];
            if (!menu)
                menu = ui->suiMainMenu1->addMenu(f.menu);
            action = menu->addAction(f.item);
        }
        action->setObjectName(f.item);
        action->setShortcut(f.key);
        action->setShortcutContext(Qt::ApplicationShortcut);
        if (f.item == u"货品分类"_s || f.item == u"货品目录"_s || f.item == u"现款销售"_s || f.item == u"客户分类"_s) {
            // A fixed check mark, as these items have always shown.
            action->setCheckable(true);
            action->setChecked(true);
            connect(action, &QAction::toggled, action, [action] { action->setChecked(true); });
        }
        connect(action, &QAction::triggered, this, run);
    }
}

QString TForm_main::statusText(int panel) const { return m_panels.value(panel) ? m_panels[panel]->text() : QString(); }

void TForm_main::setStatusText(int panel, const QString& text)
{
    if (QLabel* p = m_panels.value(panel))
        p->setText(text);
}

int TForm_main::execDialog(QDialog& dialog) { return ExecDialog(dialog); }

bool TForm_main::freeCurrentChild()
{
    if (!FinishChildWindow(CurrentChild))
        return false;
    dropCurrentChild();
    return true;
}

void TForm_main::dropCurrentChild()
{
    if (m_currentSub)
        delete m_currentSub.data(); // deletes the function window with it
    else if (CurrentChild)
        delete CurrentChild.data();
    CurrentChild = nullptr;
    m_currentSub = nullptr;
}

void TForm_main::showInMdi(QWidget* w, bool maximised)
{
    QMdiSubWindow* sub = ui->MDIClient->addSubWindow(w);
    sub->installEventFilter(this); // its close command minimises it
    if (maximised)
        sub->showMaximized();
    else
        sub->show();
    m_currentSub = sub;
}

bool TForm_main::eventFilter(QObject* watched, QEvent* event)
{
    // A function window never frees itself: closing minimises it (hides a top-level one); the main
    // window frees it when the next function opens or when it closes itself. Either way it finishes
    // its work first.
    if (event->type() == QEvent::Close) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) {
            event->ignore();
            if (sub != m_currentSub || FinishChildWindow(CurrentChild))
                sub->showMinimized();
            return true;
        }
        if (auto* w = qobject_cast<QWidget*>(watched); w && w == CurrentChild) {
            event->ignore();
            if (FinishChildWindow(w))
                w->hide();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_main::openFunction(const MainFunction& f)
{
    if (!Granted(CurrentSession(), f.right)) {
        Msg::info(RightDenied().message());
        return;
    }
    switch (f.as) {
    case OpenAs::Child:
    case OpenAs::ChildNormal:
    case OpenAs::TopLevel:
        if (!freeCurrentChild())
            return;
        setStatusText(2, f.status);
        guarded([&] {
            QWidget* w = f.create ? f.create(this) : MakePlaceholder(f, this, false);
            // Every function window follows the one Enter rule, as every dialog does.
            EnterPressesOnlyTheFocusedButton(w);
            if (f.as == OpenAs::TopLevel) {
                w->setParent(this, Qt::Window);
                w->installEventFilter(this);
                w->show();
            } else {
                showInMdi(w, f.as == OpenAs::Child);
            }
            CurrentChild = w;
        });
        break;
    case OpenAs::Dialog:
    case OpenAs::DialogNoStatus:
    case OpenAs::DialogFreesCurrent:
        if (f.as == OpenAs::DialogFreesCurrent && !freeCurrentChild())
            return;
        if (!f.status.isEmpty())
            setStatusText(2, f.status);
        guarded([&] {
            std::unique_ptr<QWidget> w(f.create ? f.create(this) : MakePlaceholder(f, this, true));
            if (auto* dialog = qobject_cast<QDialog*>(w.get()))
                execDialog(*dialog);
        });
        if (f.as != OpenAs::DialogNoStatus)
            setStatusText(2, WelcomeAfterDialog);
        break;
    case OpenAs::Special:
        if (!f.status.isEmpty())
            setStatusText(2, f.status);
        guarded([&] { f.action(this); });
        break;
    }
}

void TForm_main::pressButton(const QString& objectName)
{
    if (auto* button = findChild<QToolButton*>(objectName))
        button->click();
}

void TForm_main::showRegistration()
{
    if (!freeCurrentChild())
        return;
    if (Form_reg) {
        Form_reg->show();
        Form_reg->raise();
        Form_reg->activateWindow();
    }
}

void TForm_main::showNews()
{
    if (Form_AD) {
        Form_AD->show();
        Form_AD->raise();
    }
}

void TForm_main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_startRequested) {
        m_startRequested = true;
        // After the window is on screen, so that the login shows in front of it.
        QTimer::singleShot(0, this, &TForm_main::FormShow);
    }
}

void TForm_main::FormShow()
{
    m_startRequested = true;
    bool tips = false;
    bool failed = false;
    try {
        LoginAtStart(this);
        setWindowTitle(u"Quorvel1.7（标准版）"_s);
        // Once the end is requested nobody works in this run: nothing is written.
        if (!EndRequested()) {
            Db& db = MainDb();
            if (Form_welcome)
                Form_welcome->FormShow();
            const StartSettings settings = ReadStartSettings(db);
            if (settings.rowWasMissing) {
                Msg::info(u"基本信息获取失败"_s);
                AppendSettingsRow(db);
            }
            tips = settings.showTip;
            WarnDays = settings.warnDays;
            RefreshTradeWarnings(db, WarnDays, Now());
            // The registry learns at every start that the old version was seen, whatever is answered.
            if (DetectOldVersion(CurrentRegistry()) && !settings.upgrade && HasAllRights(CurrentSession()))
                OfferOldVersionTakeOver(this);
            // The copy runs beside the operator's work: the start never waits on the size of the books.
            if (db.onServer() || QFileInfo::exists(DbPath)) {
                RemoveCopyLeftovers(db, AppDir, Today());
                startBackgroundBackup();
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && !EndRequested()) {
        Msg::info(u"出现异常，请备份好数据！"_s);
        close();
    }
    setStatusText(0, u" 业务日期:"_s + DateText(Today()));
    setStatusText(1, u" 操作员:"_s + CurrentSession().operatorName);
    setStatusText(2, WelcomeAfterStart);
    CurrentChild = nullptr;
    ShowTips = tips;
    StartupDone = true;
}

void TForm_main::closeEvent(QCloseEvent* event)
{
    // Never under an open dialog: the handler that waits in it would return into freed windows.
    if (ChildWindowBusy()) {
        event->ignore();
        return;
    }
    // After an end request the run ends without the question and without the exit backup; what was
    // typed is still kept.
    if (EndRequested()) {
        if (auto* finishing = dynamic_cast<FinishingWindow*>(CurrentChild.data()))
            finishing->finishWork();
        dropCurrentChild();
        event->accept();
        return;
    }
    if (!Msg::askOkCancel(u"确定退出吗？"_s) || !freeCurrentChild()) {
        event->ignore();
        return;
    }
    {
        PleaseWait wait(u"退出中，请稍候..."_s);
        // A failure here is shown, but never keeps the operator from leaving. Books found damaged take
        // no writes.
        guarded([] {
            if (MainDb().writesRefused().isEmpty())
                CancelOverdueWarnings(MainDb(), WarnDays, Now());
        });
        prepareExitBackup();
    }
    event->accept();
}

void TForm_main::startBackgroundBackup()
{
    BackupJob::Plan plan;
    plan.source = MainDb().settings().location();
    plan.appDir = AppDir;
    plan.today = Today();
    // A second start on the same day copies nothing, unless the last exit backup was cut short or a
    // backup's check found the books damaged.
    plan.copy = StartCopyDue(AppDir, plan.today) || ExitBackupWasCut(AppDir) || BooksDamageNoted(AppDir);
    // Damage an earlier start found in the books is checked again by this start's copy, which says
    // what it finds: each finding is told once.
    for (const QString& text : TakeFailedChecks(AppDir, !plan.copy))
        Msg::info(text);
    plan.holdSnapshot = !MainDb().settings().shared;
    // A data file's search indexes are tried at every start, a few lookups in the background.
    plan.checkIndexes = !MainDb().onServer();
    if (!plan.copy && !plan.checkIndexes && UncheckedCopies(AppDir).isEmpty())
        return;
    if (plan.copy)
        setStatusText(BackupPanel, u" 数据备份中 0%"_s);
    m_backupJob->start(plan);
}

void TForm_main::backgroundBackupFinished(int copied, const QStringList& failedChecks, bool cancelled)
{
    setStatusText(BackupPanel, QString());
    // Stopped for the exit or for a restore: what it found stays recorded for the next start.
    if (cancelled || EndRequested())
        return;
    // The damage that failed the copy is said with the failure, in one box.
    const QString cause = std::exchange(m_booksDamage, QString());
    bool causeTold = false;
    if (CopyResult(copied) == CopyResult::DiskFull) {
        Msg::info(DiskFullText);
    } else if (CopyResult(copied) != CopyResult::Done) {
        Msg::info(BackupFailedText(cause));
        causeTold = !cause.isEmpty();
    }
    if (!failedChecks.isEmpty()) {
        TakeFailedChecks(AppDir); // told now, not again at the next start
        for (const QString& text : failedChecks)
            if (!causeTold || text != cause)
                Msg::info(text);
    }
}

void TForm_main::prepareExitBackup()
{
    // A start copy or check still running is not worth keeping the operator: it starts again next
    // time. The engine's check stops within moments; the thread is joined when the window is freed.
    m_backupJob->cancel();
    // So is the search index's fill: the next start goes on with it where it stopped.
    StopIndexFill();
    try {
        // A copy of books found damaged would only push the last good backups out.
        ExitBackupDue = MainDb().writesRefused().isEmpty() && ExitBackupNeeded(MainDb());
    } catch (const std::exception&) {
        ExitBackupDue = false; // the books cannot be read: a copy of them could not be made either
    }
}

void FinishExitBackup()
{
    if (!std::exchange(ExitBackupDue, false))
        return;
    CopyResult copied = CopyResult::Failed;
    // A start on this app dir meanwhile asks the copy to give way: the operator is back, and the next
    // start copies the books instead (the mark of a copy cut short says so).
    // Looked for beside the copy, which stops within moments of being asked (a file's copy between two
    // steps, a server's dump by ending the dump).
    const QString yieldRequest = ExitCopyYieldPath(AppDir);
    // Only a file asks: a folder or a link planted at the name would turn every exit backup off.
    std::atomic<bool> yielded{IsSideFile(yieldRequest)};
    std::atomic<bool> finished{false};
    std::thread watch([&] {
        while (!finished && !yielded) {
            if (IsSideFile(yieldRequest)) {
                yielded = true;
                // The copy's check is one long step of the engine: it is interrupted.
                InterruptChecks(&yielded);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    });
    const auto stopWatching = qScopeGuard([&] {
        finished = true;
        watch.join();
    });
    QString damage;
    try {
        copied = BackupOnExit(MainDb(), AppDir, Today(), {}, &yielded, &damage);
    } catch (const std::exception&) {
        // The backup file is written; its log entry is not worth a message after the operator left.
        copied = CopyResult::Done;
    }
    if (yielded)
        return;
    // The copy failed its check: the books were damaged after the start; the day's backup stays.
    if (!damage.isEmpty()) {
        const QString text = DamagedBooksText(MainDb().settings().location(), damage, AppDir);
        NoteBooksDamaged(AppDir, text);
        Msg::info(BackupFailedText(text));
    } else if (copied == CopyResult::DiskFull)
        Msg::info(DiskFullText);
    else if (copied != CopyResult::Done)
        Msg::info(u"数据备份失败，请检查您设置的备份路径是否有效!"_s);
}

void TForm_main::Timer1Timer()
{
    // The tips and the reminder are modal: the timer keeps ticking inside them, and a tick must not
    // stack a second window on top of the first.
    if (!StartupDone || EndRequested() || m_inTimerTick)
        return;
    const QScopedValueRollback busy(m_inTimerTick, true);
    if (ShowTips) {
        ShowTips = false;
        showTips();
    }
    std::optional<qint64> due;
    try {
        due = TakeDueReminder(MainDb(), Now());
    } catch (const std::exception&) {
        // Asked again on the next tick; an error box every second would help nobody.
        return;
    }
    if (due)
        showReminder(*due);
}

void TForm_main::showTips()
{
    if (const MainFunction* f = FindMainFunction(u"日积月累"_s)) {
        std::unique_ptr<QWidget> w(f->create ? f->create(this) : MakePlaceholder(*f, this, true));
        if (auto* dialog = qobject_cast<QDialog*>(w.get()))
            execDialog(*dialog);
    }
}

void TForm_main::showReminder(qint64 noteId)
{
    TForm_ShowNotes dialog(this);
    dialog.NoteId = noteId;
    execDialog(dialog);
}
