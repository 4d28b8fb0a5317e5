/*
 * Decides whether and for which old installation the upgrade dialog opens. The start-up path
 * relies on the registered installation and the question dialog; the menu path checks the right
 * and the upgrade word itself, then accepts a chosen file when no registered one is there. Both
 * end in TForm_upgrade.
 */
#include "import/TakeOverUi.h"

#include "admin/ShellService.h"
#include "common/DialogWidget.h"
#include "common/Globals.h"
#include "common/Msg.h"
#include "common/Registry.h"
#include "common/Rights.h"
#include "data/Db.h"
#include "import/OldVersionMigration.h"
#include "import/TForm_detect_old.h"
#include "import/TForm_upgrade.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

void OfferOldVersionTakeOver(QWidget* owner)
{
    const std::optional<import::OldInstall> old = import::RegisteredOldInstall(CurrentRegistry());
    if (!old)
        return;
    bool confirmed = false;
    bool dontAsk = false;
    {
        // The answers are copied out because the question is destroyed at the end of this block,
        // before the upgrade dialog opens.
        TForm_detect_old question(owner);
        ExecDialog(question);
        confirmed = question.UpgradeConfirmed == 1;
        dontAsk = question.DontAskAgain;
    }
    if (confirmed) {
        TForm_upgrade dialog(*old, true, owner);
        ExecDialog(dialog);
    } else if (dontAsk) {
        // The tick counts only without a confirmation; a confirmed upgrade leaves this mark alone.
        SetUpgradeDone(MainDb());
    }
}

void OpenOldVersionUpgrade(QWidget* owner)
{
    if (!HasAllRights(CurrentSession())) {
        Msg::info(u"您没有此项操作权限！"_s);
        return;
    }
    const std::optional<QString> word = Msg::inputText(u"请输入升级密码"_s, u"请输入升级密码"_s, {});
    // Cancelling the input box gives no value and is answered like a wrong word.
    if (!word || *word != import::UpgradeAccessWord(AppDir + u"/config.ini"_s)) {
        Msg::info(u"密码有误，升级失败！"_s);
        return;
    }
    std::optional<import::OldInstall> old = import::RegisteredOldInstall(CurrentRegistry());
    // An entry whose data file is missing counts as not registered; the chosen file then replaces
    // it, and the dialog leaves the registry alone.
    const bool registered = old && QFileInfo(old->dataFile).isFile();
    if (!registered) {
        // No old installation registers itself here: the operator may point at its data file.
        const QString file = Msg::openFileName(u"请选择1.6版本的数据文件"_s, {}, u"1.6版本的数据文件 (db.mdb *.mdb)"_s);
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            Msg::info(u"没有监测到旧版本的数据！"_s);
            return;
        }
        old = import::OldInstallBeside(file);
    }
    TForm_upgrade dialog(*old, registered, owner);
    ExecDialog(dialog);
}
