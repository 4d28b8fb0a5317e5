#include "app/ProgramUi.h"

#include "admin/BackupJob.h"
#include "admin/TForm_AD.h"
#include "app/AppDir.h"
#include "app/StartupConfig.h"
#include "app/TForm_main.h"
#include "app/TForm_welcome.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/Msg.h"
#include "common/NestedLoop.h"
#include "common/OwnerFile.h"
#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/UpgradeProgress.h"
#include "trade/TForm_reg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <utility>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first open of books of an earlier build (data/UpgradeProgress.h) runs on a thread of its own:
// this thread shows a window at the work's first report, before the work itself begins (each report
// waits until the window has shown it), keeps it painted whatever the engine is doing, and its 取消
// stops the work (the next open goes on from the steps finished).
class UpgradeWindow {
public:
    UpgradeWindow()
    {
        SetUpgradeProgress([this](const QString& step, qint64 done, qint64 total) { return report(step, done, total); });
    }
    ~UpgradeWindow() { SetUpgradeProgress(nullptr); }
    UpgradeWindow(const UpgradeWindow&) = delete;
    UpgradeWindow& operator=(const UpgradeWindow&) = delete;

    // Runs the work on its thread while this one shows its progress; rethrows what the work threw.
    void run(const std::function<void()>& work)
    {
        QEventLoop loop;
        std::exception_ptr failure;
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            // Below this thread's priority, and so is every thread the work starts: on a busy machine
            // the window and its painting come first.
            RunBelowUiThread();
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            // The upgrade's page cache was given back when its connection closed; the heap gives it to
            // the system too, instead of keeping it for the rest of the run (here, not with the window
            // waiting).
            malloc_trim(0);
            finished = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (!finished)
            RunNestedLoop(loop, u"upgrade"_s);
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    // On the work's thread: hands the report to this window's thread and waits until it is shown. The
    // first report waits for the window to be painted, also when a busy machine keeps this thread from
    // painting it for seconds: the work that grows with the books (and the threads it starts) begins
    // only then.
    bool report(const QString& step, qint64 done, qint64 total)
    {
        if (QThread::currentThread() == m_context.thread())
            return !m_cancel; // the program's own connection, opened after the work
        std::unique_lock lock(m_mutex);
        m_step = step;
        m_done = done;
        m_total = total;
        m_shown = false;
        QMetaObject::invokeMethod(&m_context, [this] { show(); }, Qt::QueuedConnection);
        if (std::exchange(m_first, false)) {
            // Bounded too, far beyond any paint: a window that is never painted must not hold the start.
            m_answer.wait_for(lock, std::chrono::seconds(30), [this] { return m_painted; });
        } else {
            // Bounded, so that a window thread that cannot answer never holds the work for good.
            m_answer.wait_for(lock, std::chrono::seconds(2), [this] { return m_shown; });
        }
        return !m_cancel;
    }

    void show()
    {
        QString step;
        qint64 done = 0, total = 0;
        {
            const std::lock_guard lock(m_mutex);
            step = m_step;
            done = m_done;
            total = m_total;
        }
        const bool first = !m_window;
        if (first) {
            m_window = std::make_unique<QProgressDialog>();
            m_window->setWindowTitle(Msg::Title());
            m_window->setCancelButtonText(u"取消"_s);
            m_window->setMinimumDuration(0);
            m_window->setAutoClose(false);
            m_window->setAutoReset(false);
            m_window->setMinimumWidth(420);
            // A step names the objects it works on, as the data file or the server has them.
            if (auto* label = m_window->findChild<QLabel*>())
                label->setTextFormat(Qt::PlainText);
            m_window->installEventFilter(&m_painting);
            m_window->show();
        }
        m_window->setLabelText(step);
        if (total > 0) {
            m_window->setRange(0, 1000);
            m_window->setValue(int(done * 1000 / total));
        } else {
            m_window->setRange(0, 0); // a step that cannot say how far it is
        }
        // Answered once the window is painted and a click on 取消 taken (the first time by the window's
        // first paint).
        if (!first)
            QTimer::singleShot(0, &m_context, [this] { answer(false); });
    }

    void answer(bool painted)
    {
        if (m_window->wasCanceled())
            m_cancel = true;
        const std::lock_guard lock(m_mutex);
        m_shown = true;
        m_painted = m_painted || painted;
        m_answer.notify_all();
    }

    // Tells the work that the window has been painted, after the paint (the next turn of the loop).
    class Painting : public QObject {
    public:
        explicit Painting(UpgradeWindow& window) : m_owner(window) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !m_seen) {
                m_seen = true;
                watched->removeEventFilter(this);
                QTimer::singleShot(0, &m_owner.m_context, [this] { m_owner.answer(true); });
            }
            return false;
        }

    private:
        UpgradeWindow& m_owner;
        bool m_seen = false;
    };

    QObject m_context; // lives on the window's thread
    std::mutex m_mutex;
    std::condition_variable m_answer;
    QString m_step;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_shown = false;
    bool m_first = true;   // the work's first report: it waits for the window's first paint
    bool m_painted = false;
    std::atomic<bool> m_cancel{false};
    Painting m_painting{*this};
    std::unique_ptr<QProgressDialog> m_window;
};

// The program that holds the app dir may be leaving, its window gone: it closes the books within
// moments, or makes its exit backup (its mark says so, once the copy begins). A copy is asked to stop
// and the program leaves within moments, while a window says what the start waits for. Nothing when it
// still holds the app dir after a while (it is in use, not leaving) or the operator gives up.
std::unique_ptr<SideFileLock> AwaitLastExit(const QString& dir)
{
    QElapsedTimer leaving;
    leaving.start();
    while (!ExitBackupWasCut(dir)) {
        if (leaving.elapsed() > 1500)
            return nullptr;
        QThread::msleep(50);
        if (std::unique_ptr<SideFileLock> claim = ClaimAppDir(dir))
            return claim;
    }
    const QString request = ExitCopyYieldPath(dir);
    if (!WriteOwnerFile(request, {}))
        return nullptr;
    QProgressDialog window;
    window.setWindowTitle(Msg::Title());
    window.setLabelText(u"上次退出时的数据备份正在结束，请稍候...\n（这次启动后将在后台重新备份数据）"_s);
    window.setCancelButtonText(u"取消"_s);
    window.setRange(0, 0);
    window.setMinimumDuration(0);
    window.setMinimumWidth(420);
    window.show();
    std::unique_ptr<SideFileLock> claim;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        claim = ClaimAppDir(dir);
        if (claim || window.wasCanceled() || waited.elapsed() > 20000)
            loop.quit();
    });
    poll.start();
    RunNestedLoop(loop, u"last exit"_s);
    QFile::remove(request);
    return claim;
}

} // namespace

namespace {

// The texts of Qt's own dialogs that the system's Chinese catalogue lacks: Debian's has none for the
// type column of the file dialog's list (a folder shows as "Folder").
class QtTextsBesideCatalogue final : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const std::pair<const char*, const char*> fileTypes[] = {
            {"Folder", "文件夹"}, {"Drive", "驱动器"}, {"Shortcut", "快捷方式"}, {"Unknown", "未知"}};
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        for (const auto& [english, chinese] : fileTypes)
            if (qstrcmp(sourceText, english) == 0)
                return QString::fromUtf8(chinese);
        return {};
    }
};

} // namespace

void UseProgramLocale()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own dialogs (file, print, font, colour, input) and standard buttons speak the same language:
    // Qt's Chinese translation, from the system's Qt translations (Debian: qt6-translations-l10n).
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator*>(u"qtTranslation"_s, Qt::FindDirectChildrenOnly))
        return;
    auto* translation = new QTranslator(app);
    translation->setObjectName(u"qtTranslation"_s);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translation->load(chinese, u"qtbase"_s, u"_"_s, folder)) {
        QCoreApplication::installTranslator(translation);
    } else {
        std::fprintf(stderr, "Qt's Chinese translation (qtbase_zh_CN.qm) is missing in %s: Qt's own dialogs "
                             "show English.\n", qUtf8Printable(folder));
    }
    QCoreApplication::installTranslator(new QtTextsBesideCatalogue(app));
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(u":/icons/%1x%1/org.quorvel.Quorvel.png"_s.arg(size), QSize(size, size));
    return icon;
}

void CreatePermanentWindows()
{
    Form_main = new TForm_main;
    Form_main->setAttribute(Qt::WA_DeleteOnClose);
    Form_waiting = new TForm_waiting(Form_main);
    Form_welcome = new TForm_welcome;
    Form_main->showHomePage(Form_welcome);
    Form_reg = new TForm_reg(Form_main);
    Form_AD = new TForm_AD(Form_main);
}

void DeletePermanentWindows()
{
    delete Form_main; // owns the others
}

int RunProgram(QApplication& app)
{
    int code = 0;
    // The first open of years of books passes hundreds of MB through the heaps (the upgrade's page
    // cache, its workers' sort keys, the search index's batches). Memory freed at the top of a heap goes
    // back to the system beyond this much, instead of beyond the allocator's own threshold, which grows
    // to tens of MB per heap and kept them with the process for the rest of its run. What stays below
    // this much at the top of a worker thread's heap stays for good (malloc_trim gives back only what
    // lies between blocks in use, and a heap outlives its thread): at 4 MB, eight heaps of the first
    // open's threads still held 25-30 MB between them, free, when that session ended.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    UseProgramLocale();
    // Every window without an icon of its own, child windows and dialogs included, shows the program's.
    QApplication::setWindowIcon(ProgramIcon());
    SetEndHandler([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); });
    try {
        const AppDirChoice choice = ResolveAppDir(app.arguments(), QCoreApplication::applicationDirPath());
        if (choice.layOut) {
            LayOutAppDir(choice.dir);
            Msg::info(u"已建立新的程序目录：%1"_s.arg(QDir::toNativeSeparators(choice.dir)));
        }
        // Only an app dir is claimed: a folder the configuration refuses (it has no config.ini) keeps
        // nothing of this run.
        std::unique_ptr<SideFileLock> claim;
        if (HasStartupConfig(choice.dir)) {
            claim = ClaimAppDir(choice.dir);
            if (!claim)
                claim = AwaitLastExit(choice.dir);
            if (!claim)
                throw AppError(u"本程序已经在这个程序目录中运行：%1\n同一个程序目录不能同时运行两个程序。"_s.arg(
                    QDir::toNativeSeparators(choice.dir)));
            // A request that an earlier start left behind (it ended before taking it away) would make
            // this run's exit backup give way to nobody.
            QFile::remove(ExitCopyYieldPath(choice.dir));
        }
        LoadStartupConfig(choice.dir, QCoreApplication::applicationFilePath());
        Msg::SetTitle(QString::fromUtf16(AppTitle));
        // An end requested by the configuration leaves everything untouched: no window, no data file.
        if (EndRequested()) {
            code = 1;
        } else {
            // Both data files are checked before any window shows; one that is not ours ends the start
            // with a message naming it. Books of an earlier build show their upgrade meanwhile.
            ShowIndexesRemade(); // the open may make a damaged search index afresh
            {
                UpgradeWindow upgrading;
                upgrading.run(UpgradeMainFile);
                MainDb();
            }
            RefDb();
            CreatePermanentWindows();
            if (EndRequested()) {
                code = 1;
            } else {
                Form_main->showMaximized();
                code = app.exec();
                // The window is gone; the start copy's job stops with it, then the books are saved.
                DeletePermanentWindows();
                FinishExitBackup();
            }
        }
    } catch (const AppError& e) {
        Msg::info(e.message());
        code = 1;
    } catch (const std::exception& e) {
        Msg::info(QString::fromUtf8(e.what()));
        code = 1;
    }
    DeletePermanentWindows();
    CloseDataConnections();
    SetEndHandler(nullptr);
    QCoreApplication::removePostedEvents(&app, QEvent::MetaCall);
    return code;
}
