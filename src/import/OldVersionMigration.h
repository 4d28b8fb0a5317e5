#pragma once
// The take-over of a version 1.6 shop's data file: the mail templates and the settings row are
// replaced by the old ones, 23 further tables gain the old rows column by column (see MigrationMap),
// and the remembered login name of the old config.ini is carried over. The old file is checked first
// (every table and every mapped column there and readable); then the whole copy is one transaction,
// so a failure leaves the data file as it was.

#include "common/Session.h"
#include "data/Db.h"
#include "import/OldDatabase.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace import {

// How a column is copied.
enum class CopyKind {
    Text,       // written when its text is not empty
    TextAlways, // written also when empty
    Boolean,    // always written, as a switch
    DateTime,   // written when not empty, as a date (and time)
    Currency,   // written when not empty, as money
};

// One column of one table's map, in the order the columns are written. derived names a second target
// column written from the same source text: 助记码 gets the mnemonic code of it, others the text.
struct MigrationColumn {
    QString table;
    QString column;
    CopyKind kind = CopyKind::Text;
    QString derived;
};

// Every column the take-over copies, table after table in the order of the steps.
const QList<MigrationColumn>& MigrationMap();
// The tables of the map in the order of their steps.
QStringList MigrationTables();

// The 29 steps' status texts.
const QStringList& MigrationStepTexts();

struct MigrationProgress {
    std::function<void(const QString& text)> status;  // a step begins
    std::function<void(int rows)> restart;            // a table's rows begin: the bar goes 0..rows
    std::function<void()> step;                       // one row copied
};

struct MigrationResult {
    QStringList skippedOperators; // old login names that exist already (or twice in the old file)
    QStringList notes;            // dates the old file holds that could not be read, taken as empty
};

// Checks the old file: every table of the map present with every mapped column. Throws AppError naming
// what is missing.
void CheckOldDatabase(const OldDatabase& old);

// Runs the take-over (CheckOldDatabase first). Needs AllRights. Throws AppError or DbError on any
// failure; nothing stays written then.
MigrationResult MigrateOldVersionData(Db& db, const Session& session, const OldDatabase& old,
                                      const MigrationProgress& progress = {});

// The old installation's folder from the Path value of its registry key (the program file's full path,
// Windows or Linux separators), with a trailing separator.
QString OldInstallFolder(const QString& programPath);

// The remembered login name of the old config.ini ([Other] user) written into the current one; the
// rest of the old file names Windows paths and is not taken. False when there was nothing to carry.
bool CarryRememberedUser(const QString& oldConfig, const QString& currentConfig);

// A failed take-over's reason, added with its time to upgrade.log in the app dir, so that it can be
// sent to whoever helps. Nothing is said when the file cannot be written.
void LogTakeOverFailure(const QString& appDir, const QDateTime& now, const QString& reason);
// A finished take-over's notes (MigrationResult::notes), each with its time, added to the same log;
// nothing is written when there are none.
void LogTakeOverNotes(const QString& appDir, const QDateTime& now, const QStringList& notes);

// A verified copy of the data file before the take-over: <appDir>/升级前备份_yyyyMMddHHmmss.bak.
// Returns its path; throws AppError when the copy failed.
QString BackupBeforeTakeOver(Db& db, const QString& appDir, const QDateTime& now);

} // namespace import

class Registry;

namespace import {

// The files of the version 1.6 installation registered on this machine (its key holds Ver "1.6" and a
// Path); nothing when there is none. The data file need not exist.
struct OldInstall {
    QString dataFile;   // <folder>db.mdb
    QString configFile; // <folder>config.ini
};
std::optional<OldInstall> RegisteredOldInstall(const Registry& registry);
// The old installation's files beside a chosen data file.
OldInstall OldInstallBeside(const QString& dataFile);

// The word the upgrade dialogs ask for: config.ini [Upgrade] Word, "pelvim" when it is not set. It
// confirms the operator means it (the functions also need AllRights); it protects nothing.
QString UpgradeAccessWord(const QString& configFile);

} // namespace import
