/*
 * Checks a session's rights against one required value: Granted chooses between the one-bit and
 * the all-bits test, and RequireRight turns its refusal into an exception.
 */
#include "common/Rights.h"

using namespace Qt::Literals::StringLiterals;

const QStringList& RightColumns()
{
    // Index i names bit 1 << i: 库存查询, at index 8, is 0x100.
    static const QStringList columns{
        u"订单登记"_s, u"联系客户"_s, u"收款发货"_s, u"确认完成"_s, u"编辑交易信息"_s, u"编辑客户信息"_s,
        u"交易查询"_s, u"改变交易状态"_s, u"库存查询"_s, u"出库入库"_s, u"察看统计信息"_s, u"基本目录查询"_s,
        u"基本目录修改"_s, u"历史邮件查询"_s, u"直接销售"_s, u"业务回访"_s, u"历史回访查询"_s, u"日常收支"_s,
        u"银行帐"_s, u"库存盘点"_s, u"查看货品进货价"_s, u"编辑模板"_s, u"查询客户资料"_s, u"查看货品采购单"_s,
    };
    return columns;
}

RightDenied::RightDenied() : AppError(u"您没有此项操作权限！"_s) {}

bool HasRight(const Session& session, quint32 bit) { return (session.rights & bit) != 0; }

bool HasAllRights(const Session& session) { return session.rights == AllRights; }

bool Granted(const Session& session, quint32 required)
{
    // Zero shares no bit with any rights, so HasRight would refuse it.
    if (required == rights::None)
        return true;
    // Must precede HasRight, where a mask of every bit would let rights of 0x1 alone pass.
    if (required == rights::SuperUser)
        return HasAllRights(session);
    return HasRight(session, required);
}

void RequireRight(const Session& session, quint32 required)
{
    if (!Granted(session, required))
        throw RightDenied();
}
