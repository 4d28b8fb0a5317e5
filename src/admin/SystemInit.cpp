/*
 * Empties chosen groups of tables and saves the owner's details in the same transaction.
 * InitialiseData makes no copy itself: a caller who wants one gets a path from InitBackupPath and
 * runs MakeInitBackup first.
 */
#include "admin/SystemInit.h"

#include "common/Rights.h"
#include "common/SettingsRow.h"
#include "data/Db.h"
#include "data/DbError.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace admin {

// A group is chosen by its position here, and TradeGroup is compared with that position, so
// reordering the list changes what gets deleted.
const QList<InitGroup>& InitGroups()
{
    static const QList<InitGroup> groups{
        {u"初始化交易数据"_s, {u"交易"_s, u"货品列表"_s, u"交易积分"_s}},
        {u"初始化客户数据"_s, {u"客户"_s, u"客户类别目录"_s}},
        {u"初始化商品数据"_s, {u"商品目录"_s, u"商品分类目录"_s, u"图例"_s}},
        {u"初始化其他数据"_s, {u"记事本"_s, u"商店目录"_s, u"供应商目录"_s, u"回访"_s, u"报价单"_s}},
        {u"初始化库存数据"_s, {u"库存"_s, u"出库单"_s, u"出库成本"_s, u"入库单"_s, u"盘点"_s, u"盘点单"_s, u"采购单"_s}},
        {u"初始化银行帐"_s, {u"银行帐"_s}},
        {u"初始化日常收支"_s, {u"日常收支"_s}},
        {u"初始化历史邮件"_s, {u"历史邮件"_s}},
    };
    return groups;
}

QString InitBackupPath(Db& db, const QString& appDir, const QDateTime& now)
{
    const QString stored = ReadSettings(db, {u"备份路径"_s}).constFirst().toString().trimmed();
    const QString folder = stored.isEmpty() ? appDir : stored;
    // Not the exit backups' name: their clean-up must not take this copy with it.
    return QDir(folder).filePath(now.toString(u"yyyyMMdd_HHmmss"_s) + u"_init.bak"_s);
}

void MakeInitBackup(Db& db, const QString& path)
{
    // Any result but Done throws, which keeps a caller from going on to the deletion without a
    // copy.
    if (CopyDataFile(db, path) != CopyResult::Done)
        throw AppError(u"备份失败！"_s);
}

void InitialiseData(Db& db, const Session& session, const OwnerInfo& owner, const QList<int>& groups)
{
    RequireRight(session, rights::SuperUser);
    Transaction tx(db);
    SaveOwnerInfo(db, session, owner);
    // Walking the fixed list instead of the caller's makes a repeated index run once and an
    // unknown one do nothing.
    for (int g = 0; g < InitGroups().size(); ++g) {
        if (!groups.contains(g))
            continue;
        // Table names come from the fixed list above, checked against the schema.
        for (const QString& table : InitGroups()[g].tables) {
            if (!schema::FindTable(table))
                throw DbError(u"数据库操作失败。"_s, u"no table %1 in the schema"_s.arg(table));
            db.exec(u"DELETE FROM \"%1\""_s.arg(table));
        }
        // Stock rows stay when only the trades are cleared, so their 订货量 is set to 0 here.
        if (g == TradeGroup) {
            db.exec(u"UPDATE 库存 SET 订货量 = 0"_s);
            db.exec(u"DELETE FROM 月度情况"_s);
        }
    }
    tx.commit();
}

} // namespace admin
