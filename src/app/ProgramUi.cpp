#include "app/ProgramUi.h"

#include "admin/TForm_AD.h"
#include "app/AppDir.h"
#include "app/StartupConfig.h"
#include "app/TForm_main.h"
#include "app/TForm_welcome.h"
#include "common/EndRequest.h"
#include "common/Globals.h"
#include "common/Msg.h"
#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "data/UpgradeProgress.h"
#include "trade/TForm_reg.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first open of books of an earlier build (data/UpgradeProgress.h): a window at once, with the
// step and how far it is, and a button that stops the work (the next open goes on from there).
class UpgradeWindow {
public:
    UpgradeWindow()
    {
        SetUpgradeProgress([this](const QString& step, qint64 done, qint64 total) { return show(step, done, total); });
    }
    ~UpgradeWindow() { SetUpgradeProgress(nullptr); }
    UpgradeWindow(const UpgradeWindow&) = delete;
    UpgradeWindow& operator=(const UpgradeWindow&) = delete;

private:
    bool show(const QString& step, qint64 done, qint64 total)
    {
        if (!m_window) {
            m_window = std::make_unique<QProgressDialog>();
            m_window->setWindowTitle(Msg::Title());
            m_window->setCancelButtonText(u"取消"_s);
            m_window->setMinimumDuration(0);
            m_window->setAutoClose(false);
            m_window->setAutoReset(false);
            m_window->setMinimumWidth(420);
            m_window->show();
        }
        m_window->setLabelText(step);
        if (total > 0) {
            m_window->setRange(0, 1000);
            m_window->setValue(int(done * 1000 / total));
        } else {
            m_window->setRange(0, 0); // a step that cannot say how far it is
        }
        QCoreApplication::processEvents();
        return !m_window->wasCanceled();
    }

    std::unique_ptr<QProgressDialog> m_window;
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
        const std::unique_ptr<SideFileLock> claim = ClaimAppDir(choice.dir);
        if (!claim)
            throw AppError(u"本程序已经在这个程序目录中运行：%1\n同一个程序目录不能同时运行两个程序。"_s.arg(
                QDir::toNativeSeparators(choice.dir)));
        LoadStartupConfig(choice.dir, QCoreApplication::applicationFilePath());
        Msg::SetTitle(QString::fromUtf16(AppTitle));
        // An end requested by the configuration leaves everything untouched: no window, no data file.
        if (!EndRequested()) {
            // Both data files are checked before any window shows; one that is not ours ends the start
            // with a message naming it. Books of an earlier build show their upgrade meanwhile.
            {
                const UpgradeWindow upgrading;
                MainDb();
            }
            RefDb();
            CreatePermanentWindows();
            if (!EndRequested()) {
                Form_main->showMaximized();
                code = app.exec();
                // The window is gone; the start copy's job stops with it, then the books are saved.
                DeletePermanentWindows();
                FinishExitBackup();
            }
        }
    } catch (const AppError& e) {
        Msg::info(e.message());
    } catch (const std::exception& e) {
        Msg::info(QString::fromUtf8(e.what()));
    }
    DeletePermanentWindows();
    CloseDataConnections();
    SetEndHandler(nullptr);
    QCoreApplication::removePostedEvents(&app, QEvent::MetaCall);
    return code;
}
