#pragma once
// The initialisation of a data file for a fresh start: the owner's data, and the groups of tables the
// operator ticks emptied. A verified copy of the file is made first, and the emptying runs in one
// transaction, so a failure changes nothing.

#include "admin/SystemSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Db;
struct Session;

namespace admin {

struct InitGroup {
    QString caption;    // the box's caption
    QStringList tables; // emptied in this order
};

// The eight groups in the order of their boxes (CheckBox1 first).
const QList<InitGroup>& InitGroups();
// The group of the trades: emptying it also clears the ordered quantities of the stock and the monthly
// figures, which would otherwise keep reservations of trades that no longer exist.
inline constexpr int TradeGroup = 0;

// Where the copy before an initialisation goes: the backup folder (基本信息.备份路径, or the app dir
// when that is blank), named after the moment.
QString InitBackupPath(Db& db, const QString& appDir, const QDateTime& now);
// Makes that copy; AppError "备份失败！" when it could not be made and checked.
void MakeInitBackup(Db& db, const QString& path);

// Writes the owner's data and empties the ticked groups (indexes into InitGroups), all in one
// transaction. Super user only.
void InitialiseData(Db& db, const Session& session, const OwnerInfo& owner, const QList<int>& groups);

} // namespace admin
