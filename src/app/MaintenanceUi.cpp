#include "app/MaintenanceUi.h"

#include "admin/BackupJob.h"
#include "admin/Maintenance.h"
#include "admin/ShellService.h"
#include "app/TForm_main.h"
#include "app/TForm_welcome.h"
#include "common/Clock.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/TForm_Importprocess.h"
#include "common/TForm_waiting.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString WelcomeBack = u" 欢迎使用"_s;
const QString RestoreFailed = u"更新过程中出现异常！请退出系统再试一次。"_s;

// The program's own backups come first (start copy, exit backups, the copies kept before a restore or
// an initialisation), then data files saved by the manual backup.
const QString RestoreFilter = u"备份和数据文件 (*_qvrl.bak *_qvrl_restore.bak *_init.bak *.mdb);;"
                              "本系统的备份 (*_qvrl.bak *_qvrl_restore.bak *_init.bak);;数据文件 (*.mdb)"_s;

// Where the exit backups are written; the app dir (which holds the start copy) when that is not known.
QString RestoreStartFolder()
{
    try {
        return BackupFolder(MainDb(), AppDir);
    } catch (const AppError&) {
        return AppDir;
    }
}

} // namespace

void DataBackup(TForm_main* main)
{
    if (!main->freeCurrentChild())
        return;
    // A file of that name is replaced without a question.
    const QString file = Msg::saveFileName(u"数据备份"_s, AppDir + u"/db.mdb"_s, u"*.mdb"_s,
                                           MessageGateway::Overwrite::CallerDecides);
    if (!file.isEmpty()) {
        CopyResult copied = CopyResult::Failed;
        QString damage;
        {
            ProgressRun bar(main, 100);
            copied = BackupDataTo(MainDb(), file, AppDir, [&bar](qint64 done, qint64 total) {
                if (TForm_Importprocess* w = bar.window()) {
                    w->setValue(total > 0 ? int(done * 100 / total) : 100);
                    w->repaint();
                }
            }, &damage);
        }
        if (!damage.isEmpty()) {
            // The copy holds the books' pages as they are: the books themselves are damaged. Nothing
            // more is written that the damage could spread to, as after the start's check.
            const QString text = DamagedBooksText(MainDb().settings().location(), damage, AppDir);
            guarded([&text] { MainDb().refuseWrites(text); });
            NoteBooksDamaged(AppDir, text);
            Msg::info(BackupFailedText(text));
        } else {
            Msg::info(copied == CopyResult::Done ? u"备份成功！"_s : BackupFailedText());
        }
    }
    main->setStatusText(2, WelcomeBack);
}

void DataRestore(TForm_main* main)
{
    if (!main->freeCurrentChild())
        return;
    const QString question = u"只能用于同一个版本的数据恢复，不同版本的数据不能恢复\n\n"
                             "★★特别提醒：该功能不可用于数据升级★★\n\n"
                             "数据更新将会覆盖现有所有数据，确定继续吗？"_s;
    if (Msg::confirmDestructive(question, u"提示"_s)) {
        const QString file = Msg::openFileName(u"数据恢复"_s, RestoreStartFolder(), RestoreFilter);
        if (!file.isEmpty() && QFileInfo(file).isFile()) {
            // Nothing may read the data file while it is replaced; the start copy is made next time.
            main->backupJob()->cancelAndWait();
            RestoreOutcome outcome;
            {
                PleaseWait wait;
                outcome = RestoreDataFile(file, AppDir, Now());
            }
            if (outcome.done) {
                if (Form_welcome)
                    Form_welcome->FormShow(); // the home page counts the restored books
                Msg::info(u"更新成功！"_s);
            } else {
                // The cause under the window's own line: what is damaged, what is in the way.
                Msg::info(outcome.problem.isEmpty() ? RestoreFailed : RestoreFailed + u'\n' + outcome.problem);
            }
        }
    }
    main->setStatusText(2, WelcomeBack);
}

void CompactDatabase(TForm_main* main)
{
    if (!main->freeCurrentChild())
        return;
    bool compacted = false;
    {
        PleaseWait wait;
        main->backupJob()->cancelAndWait();
        compacted = CompactDataFile(AppDir);
    }
    if (!compacted)
        Msg::info(u"数据库优化失败，数据文件没有改变。"_s);
    main->setStatusText(2, WelcomeBack);
}

void RefreshMnemonics(TForm_main* main)
{
    // Freed on every way out: after an error the window does not stay.
    ProgressRun run(main, 0);
    RefreshMnemonicCodes(MainDb(), [&run](int rows) { run.restart(rows); }, [&run] { run.step(); });
}
