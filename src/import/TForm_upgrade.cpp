/*
 * Runs the take-over of an old installation's data behind a dialog with a status line and a
 * progress bar. The OK handler opens and checks the old file, backs up the current data, migrates
 * and then carries over the login name. The steps share one try block, so the first failure ends
 * the run with its reason logged and shown. The migration reports back through callbacks into the
 * widgets and leaves the skipped operators in m_skipped for the closing message.
 */
#include "import/TForm_upgrade.h"
#include "ui_TForm_upgrade.h"

#include "admin/ShellService.h"
#include "common/Globals.h"
#include "common/Guard.h"
#include "common/Msg.h"
#include "common/Registry.h"
#include "common/Session.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QDir>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

TForm_upgrade::TForm_upgrade(const import::OldInstall& old, bool fromRegistry, QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_upgrade), m_old(old), m_fromRegistry(fromRegistry)
{
    ui->setupUi(this);
    // CustomizeWindowHint drops the default title bar buttons, so the window shows a title but no
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    ui->ProgressBar1->setRange(0, 100);
    ui->ProgressBar1->setValue(0);
    ui->BackupLabel->setText(u"旧版本的数据文件：%1"_s.arg(QDir::toNativeSeparators(m_old.dataFile)));
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { suitempBitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { suitempBitBtn2Click(); }); });
    FormShow();
}

TForm_upgrade::~TForm_upgrade() { delete ui; }

void TForm_upgrade::FormShow() { ui->BitBtn1->setFocus(); }

void TForm_upgrade::suitempBitBtn2Click() { reject(); }

void TForm_upgrade::suitempBitBtn1Click()
{
    Db& db = MainDb();
    if (ReadStartSettings(db).upgrade
        && !Msg::askYesNo(u"1.6版本的数据已经升级过，再次升级将导致数据重复。要继续吗？"_s))
        return;
    if (m_fromRegistry)
        CurrentRegistry().writeString(RegistryKeyPreviousVersion, u"upgrade"_s, u"Yes"_s);
    // The work runs inside this click handler, without a return to the event loop. Both buttons
    // are therefore off until it ends, and texts that must show meanwhile are painted at once with
    // repaint().
    ui->BitBtn2->setEnabled(false);
    ui->BitBtn1->setEnabled(false);
    ui->Edit1->repaint();
    try {
        // The old file is opened and checked before anything here is copied or changed.
        const std::unique_ptr<import::OldDatabase> old = OpenOldDatabase(m_old.dataFile);
        import::CheckOldDatabase(*old);
        const QString backup = import::BackupBeforeTakeOver(db, AppDir, CurrentSession().now());
        ui->BackupLabel->setText(u"升级前的数据已备份到：%1"_s.arg(QDir::toNativeSeparators(backup)));
        ui->BackupLabel->repaint();
        MigrateOldVersionData(*old);
    } catch (const std::exception& e) {
        // The reason under the message: the table, the old row and the value or key refused.
        const auto* known = dynamic_cast<const AppError*>(&e);
        const QString reason = known ? known->message() : QString::fromUtf8(e.what());
        import::LogTakeOverFailure(AppDir, CurrentSession().now(), reason);
        Msg::info(u"升级过程发生异常,升级失败,请联系我们!\n"_s + reason);
        // Only the cancel button comes back: another try needs the dialog opened anew. The return
        // also keeps the login name from being carried over after a failure.
        ui->BitBtn2->setEnabled(true);
        return;
    }
    // The rest of the old config.ini names Windows paths: only the remembered login name comes over.
    import::CarryRememberedUser(m_old.configFile, AppDir + u"/config.ini"_s);
    if (!m_skipped.isEmpty())
        Msg::info(u"以下操作员的登录名已经存在，没有升级：%1"_s.arg(m_skipped.join(u"、"_s)));
    Msg::info(u"数据升级完毕，请先退出系统再进入"_s);
    accept();
}

void TForm_upgrade::MigrateOldVersionData(const import::OldDatabase& old)
{
    import::MigrationProgress progress;
    progress.status = [this](const QString& text) {
        ui->Edit1->setText(text);
        ui->Edit1->repaint();
    };
    progress.restart = [this](int rows) {
        // Each restart gives the bar a new scale: with 250 rows it runs from 0 to 250, and every
        // step call adds one.
        ui->ProgressBar1->setRange(0, rows);
        ui->ProgressBar1->setValue(0);
    };
    progress.step = [this] { ui->ProgressBar1->setValue(ui->ProgressBar1->value() + 1); };
    const import::MigrationResult result = import::MigrateOldVersionData(MainDb(), CurrentSession(), old, progress);
    // Reached only when the migration returns; an exception goes to the caller's catch with
    // m_skipped still as it was.
    m_skipped = result.skippedOperators;
    import::LogTakeOverNotes(AppDir, CurrentSession().now(), result.notes);
}
