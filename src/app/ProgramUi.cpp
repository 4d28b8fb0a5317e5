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
#include "trade/TForm_reg.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

void createPermanentWindows()
{
    Form_main = new TForm_main;
    Form_main->setAttribute(Qt::WA_DeleteOnClose);
    Form_waiting = new TForm_waiting(Form_main);
    Form_welcome = new TForm_welcome;
    QMdiSubWindow* home = Form_main->mdiArea()->addSubWindow(Form_welcome);
    home->showMaximized();
    Form_reg = new TForm_reg(Form_main);
    Form_AD = new TForm_AD(Form_main);
}

void deletePermanentWindows()
{
    delete Form_main; // owns the others
}

} // namespace

int RunProgram(QApplication& app)
{
    int code = 0;
    try {
        const AppDirChoice choice = ResolveAppDir(app.arguments(), QCoreApplication::applicationDirPath());
        if (choice.layOut)
            LayOutAppDir(choice.dir);
        LoadStartupConfig(choice.dir, QCoreApplication::applicationFilePath());
        Msg::SetTitle(QString::fromUtf16(AppTitle));
        createPermanentWindows();
        if (!EndRequested()) {
            Form_main->show();
            code = app.exec();
        }
    } catch (const AppError& e) {
        Msg::info(e.message());
    } catch (const std::exception& e) {
        Msg::info(QString::fromUtf8(e.what()));
    }
    deletePermanentWindows();
    CloseDataConnections();
    return code;
}
