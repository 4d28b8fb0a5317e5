#pragma once
// The shop's settings row (基本信息) as the settings dialog edits it, and the shop owner's data the
// initialisation writes. Only a super user changes them.

#include "data/DbError.h"
#include "data/Money.h"

#include <QString>
#include <utility>

class Db;
struct Session;

namespace admin {

// The shop owner's data.
struct OwnerInfo {
    QString netName;  // 网名
    QString name;     // 姓名
    QString mobile;   // 移动电话
    QString address;  // 地址
    QString postcode; // 邮编
    QString qq;       // QQ/MSN
    QString phone;    // 固定电话
    QString email;    // 电子邮件
    QString homepage; // 主页
};

struct SystemSettings {
    QString backupPath;      // 备份路径
    int warnDays = 0;        // 警告天
    int visitFrom = 0;       // 回访起始天
    int visitTo = 0;         // 回访截止天
    Money pointsAmount;      // 购物金额: the amount that earns one point
    bool negativeStock = false;    // 允许负库存
    bool hideZeroStock = false;    // 不显示零库存
    bool stockInBooked = false;    // 入库记帐
    bool printMemberPrice = false; // 打印会员价
    bool visitsOn = false;         // 开启回访功能
    bool expiredCancel = false;    // 过期取消
    bool pointsOn = false;         // 开启积分功能
    OwnerInfo owner;
    QString paymentMethods;  // 接受汇款方式
    QString tradeNotes;      // 交易须知
};

// The longest backup folder (GBK bytes), the column's limit.
inline constexpr int MaxBackupPathBytes = 160;

// A value the dialog refuses: the message names the field, field is the column to focus.
class SettingsInvalid : public AppError {
public:
    SettingsInvalid(const QString& message, QString column) : AppError(message), field(std::move(column)) {}
    QString field;
};

// The settings row; without one, the values a new row starts from, and rowExists false.
SystemSettings LoadSystemSettings(Db& db, bool* rowExists = nullptr);
// Throws SettingsInvalid for the first value out of range: 警告天 >= 0, 回访起始天 and 回访截止天 >= 0 and
// in order, 购物金额 > 0 while points are on, 备份路径 within its bytes.
void CheckSystemSettings(const SystemSettings& settings);
// Checks and writes every value in one statement (the row is added when there is none). Super user only.
void SaveSystemSettings(Db& db, const Session& session, const SystemSettings& settings);

// The backup folder of a file name chosen in the save dialog: its folder part, blanks trimmed. Throws
// AppError "路径不能为空，请重新选择" or "路径太深，请重新选择".
QString BackupFolderOf(const QString& chosenFile);
// Writes 备份路径 alone (the row is added when there is none). Super user only.
void SaveBackupFolder(Db& db, const Session& session, const QString& folder);

// The settings row exists afterwards (added with its mark when missing); its owner's data.
OwnerInfo EnsureSettingsRow(Db& db, const Session& session);
// Writes the owner's data into the settings row (added when missing), inside the caller's transaction
// or its own.
void SaveOwnerInfo(Db& db, const Session& session, const OwnerInfo& owner);

} // namespace admin
