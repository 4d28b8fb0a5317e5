/*
 * Reads, checks and writes the one row of 基本信息. The functions that write first demand the super
 * user right, then open a transaction and add the row when it is missing, so the UPDATE statements
 * can do without a WHERE. Values travel by position: the nine owner columns come from one list,
 * and the code that reads or binds them depends on that order.
 */
#include "admin/SystemSettings.h"

#include "common/Rights.h"
#include "data/Db.h"
#include "data/Gbk.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace admin {

namespace {

// The order is shared: OwnerValues, OwnerFrom and the 网名 to 主页 part of both long UPDATE statements
// follow it, so a column added or moved here must change in all of them. "QQ/MSN" is quoted
// because SQL would otherwise read the slash as a division.
const QString OwnerColumns = u"网名, 姓名, 移动电话, 地址, 邮编, \"QQ/MSN\", 固定电话, 电子邮件, 主页"_s;

QVariantList OwnerValues(const OwnerInfo& o)
{
    return {o.netName, o.name, o.mobile, o.address, o.postcode, o.qq, o.phone, o.email, o.homepage};
}

OwnerInfo OwnerFrom(const QSqlQuery& q, int first)
{
    OwnerInfo o;
    // Same order as OwnerColumns. With first = 14, as LoadSystemSettings passes, netName is read
    // from column 14 and homepage from column 22.
    QString* fields[] = {&o.netName, &o.name, &o.mobile, &o.address, &o.postcode, &o.qq, &o.phone, &o.email,
                         &o.homepage};
    for (int i = 0; i < 9; ++i)
        *fields[i] = q.value(first + i).toString();
    return o;
}

// Adds the settings row when there is none: the schema keeps it the only one.
void AddRowIfMissing(Db& db)
{
    // An UPDATE on an empty table changes no row and reports no error, so the writers call this
    // first or their values would be lost silently.
    if (!db.exists(u"SELECT 1 FROM 基本信息"_s))
        db.exec(u"INSERT INTO 基本信息 (标志) VALUES ('OK')"_s);
}

int Flag(bool on) { return on ? 1 : 0; }

} // namespace

SystemSettings LoadSystemSettings(Db& db, bool* rowExists)
{
    // The fourteen settings take result columns 0 to 13 and the owner's data follows from 14; a
    // setting inserted here shifts the index given to OwnerFrom.
    QSqlQuery q = db.exec(u"SELECT 备份路径, 警告天, 回访起始天, 回访截止天, 购物金额, 允许负库存, 不显示零库存, "
                          "入库记帐, 打印会员价, 开启回访功能, 过期取消, 开启积分功能, 接受汇款方式, 交易须知, "_s
                          + OwnerColumns + u" FROM 基本信息"_s);
    SystemSettings s;
    const bool found = q.next();
    if (rowExists)
        *rowExists = found;
    if (!found)
        return s;
    s.backupPath = q.value(0).toString();
    s.warnDays = q.value(1).toInt();
    s.visitFrom = q.value(2).toInt();
    s.visitTo = q.value(3).toInt();
    s.pointsAmount = Money::fromDb(q.value(4));
    s.negativeStock = q.value(5).toInt() != 0;
    s.hideZeroStock = q.value(6).toInt() != 0;
    s.stockInBooked = q.value(7).toInt() != 0;
    s.printMemberPrice = q.value(8).toInt() != 0;
    s.visitsOn = q.value(9).toInt() != 0;
    s.expiredCancel = q.value(10).toInt() != 0;
    s.pointsOn = q.value(11).toInt() != 0;
    s.paymentMethods = q.value(12).toString();
    s.tradeNotes = q.value(13).toString();
    s.owner = OwnerFrom(q, 14);
    return s;
}

void CheckSystemSettings(const SystemSettings& s)
{
    if (s.warnDays < 0)
        throw SettingsInvalid(u"未收到货款警告天数不能小于0！"_s, u"警告天"_s);
    if (s.visitFrom < 0)
        throw SettingsInvalid(u"回访起始天数不能小于0！"_s, u"回访起始天"_s);
    if (s.visitTo < 0)
        throw SettingsInvalid(u"回访截止天数不能小于0！"_s, u"回访截止天"_s);
    // Both ends are known to be non-negative here. Equal days pass: 7 to 7 is accepted, 8 to 7 is
    // refused with the focus on the start day.
    if (s.visitFrom > s.visitTo)
        throw SettingsInvalid(u"回访起始天数不能大于回访截止天数！"_s, u"回访起始天"_s);
    // Comes before the plain sign test so that with points on, zero is refused too; with points
    // off, 0 passes and only a negative amount is refused below.
    if (s.pointsOn && s.pointsAmount.raw() <= 0)
        throw SettingsInvalid(u"开启积分功能时，换算积分的购物金额必须大于0！"_s, u"购物金额"_s);
    if (s.pointsAmount.raw() < 0)
        throw SettingsInvalid(u"换算积分的购物金额不能小于0！"_s, u"购物金额"_s);
    // Counted in GBK bytes, not characters: a Chinese character takes two, so 80 of them already
    // fill the 160.
    if (GbkByteLength(s.backupPath) > MaxBackupPathBytes)
        throw SettingsInvalid(u"路径太深，请重新选择"_s, u"备份路径"_s);
}

void SaveSystemSettings(Db& db, const Session& session, const SystemSettings& s)
{
    RequireRight(session, rights::SuperUser);
    // Checked before the transaction opens, so a refused value leaves the database untouched,
    // without even a new row.
    CheckSystemSettings(s);
    Transaction tx(db);
    AddRowIfMissing(db);
    // Bound by position to the 23 placeholders below: these fourteen, then the nine of
    // OwnerValues.
    QVariantList values{s.backupPath, s.warnDays, s.visitFrom, s.visitTo, s.pointsAmount.toDb(),
                        Flag(s.negativeStock), Flag(s.hideZeroStock), Flag(s.stockInBooked),
                        Flag(s.printMemberPrice), Flag(s.visitsOn), Flag(s.expiredCancel), Flag(s.pointsOn),
                        s.paymentMethods, s.tradeNotes};
    values += OwnerValues(s.owner);
    db.exec(u"UPDATE 基本信息 SET 备份路径=?, 警告天=?, 回访起始天=?, 回访截止天=?, 购物金额=?, 允许负库存=?, "
            "不显示零库存=?, 入库记帐=?, 打印会员价=?, 开启回访功能=?, 过期取消=?, 开启积分功能=?, 接受汇款方式=?, "
            "交易须知=?, 网名=?, 姓名=?, 移动电话=?, 地址=?, 邮编=?, \"QQ/MSN\"=?, 固定电话=?, 电子邮件=?, 主页=?"_s,
            values);
    tx.commit();
}

QString BackupFolderOf(const QString& chosenFile)
{
    // "D:/bak/shop.db" gives "D:/bak". A bare file name has no slash and ends as an empty folder,
    // refused below; "/shop.db" would also come out empty, so the root is put back by hand.
    const qsizetype slash = chosenFile.lastIndexOf(u'/');
    QString folder = slash < 0 ? QString() : chosenFile.left(slash);
    if (slash == 0)
        folder = u"/"_s;
    folder = folder.trimmed();
    if (folder.isEmpty())
        throw AppError(u"路径不能为空，请重新选择"_s);
    if (GbkByteLength(folder) > MaxBackupPathBytes)
        throw AppError(u"路径太深，请重新选择"_s);
    return folder;
}

void SaveBackupFolder(Db& db, const Session& session, const QString& folder)
{
    RequireRight(session, rights::SuperUser);
    Transaction tx(db);
    AddRowIfMissing(db);
    db.exec(u"UPDATE 基本信息 SET 备份路径=?"_s, {folder});
    tx.commit();
}

OwnerInfo EnsureSettingsRow(Db& db, const Session& session)
{
    RequireRight(session, rights::SuperUser);
    {
        // The inner block ends the transaction object before the row is read back.
        Transaction tx(db);
        AddRowIfMissing(db);
        tx.commit();
    }
    QSqlQuery q = db.exec(u"SELECT "_s + OwnerColumns + u" FROM 基本信息"_s);
    return q.next() ? OwnerFrom(q, 0) : OwnerInfo{};
}

void SaveOwnerInfo(Db& db, const Session& session, const OwnerInfo& owner)
{
    RequireRight(session, rights::SuperUser);
    Transaction tx(db);
    AddRowIfMissing(db);
    db.exec(u"UPDATE 基本信息 SET 网名=?, 姓名=?, 移动电话=?, 地址=?, 邮编=?, \"QQ/MSN\"=?, 固定电话=?, 电子邮件=?, "
            "主页=?"_s,
            OwnerValues(owner));
    tx.commit();
}

} // namespace admin
