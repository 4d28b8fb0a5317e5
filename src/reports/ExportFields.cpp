/*
 * Holds the one table that ties a check box to its mask bit, the column it reads and the title it
 * exports. It is built on the first call and handed out by reference, so callers share one list
 * that stays valid while the program runs.
 */
#include "reports/ExportFields.h"

using namespace Qt::Literals::StringLiterals;

namespace reports {

const QList<ExportField>& ExportFields()
{
    // A bit means nothing without its mask number: 0x1 is the running number in mask 1 and 客户要求 in
    // mask 2. Column and title may differ, as 最后成交价 is exported under 合计应收. The titles and their
    // order match the trade search's columns in ListExportSpecs, so changing one list alone sets
    // the two apart.
    static const QList<ExportField> fields {
        { u"CB_xh"_s, 1, 0x1, {}, u"序号"_s },
        { u"CB_jybh"_s, 1, 0x2, u"交易编号"_s, u"交易编号"_s },
        { u"CB_jyzt"_s, 1, 0x4, u"交易状态"_s, u"交易状态"_s },
        { u"CB_cjsj"_s, 1, 0x8, u"网上成交时间"_s, u"成交时间"_s },
        { u"CB_djsj"_s, 1, 0x10, u"登记时间"_s, u"登记时间"_s },
        { u"CB_clt"_s, 1, 0x20, u"处理天"_s, u"处理天"_s },
        { u"CB_fhsj"_s, 1, 0x80, u"发货时间"_s, u"发货时间"_s },
        { u"CB_jyfs"_s, 1, 0x100, u"交易方式"_s, u"交易方式"_s },
        { u"CB_szdp"_s, 1, 0x200, u"所在店铺"_s, u"所在店铺"_s },
        { u"CB_sfcjtz"_s, 1, 0x400, u"成交通知"_s, u"成交通知"_s },
        { u"CB_sfsdhk"_s, 1, 0x800, u"收到货款"_s, u"收到货款"_s },
        { u"CB_sfyjfh"_s, 1, 0x1000, u"已经发货"_s, u"已经发货"_s },
        { u"CB_hkhj"_s, 1, 0x2000, u"货款合计"_s, u"货款合计"_s },
        { u"CB_ysyz"_s, 1, 0x4000, u"应收邮资"_s, u"应收邮资"_s },
        { u"CB_hjys"_s, 1, 0x8000, u"最后成交价"_s, u"合计应收"_s },
        { u"CB_qtfy"_s, 1, 0x10000, u"其他费用"_s, u"其他费用"_s },
        { u"CB_sjyz"_s, 1, 0x20000, u"实际邮资"_s, u"实际邮资"_s },
        { u"CB_jyfy"_s, 1, 0x40000, u"交易费用"_s, u"交易费用"_s },
        { u"CB_sjsf"_s, 1, 0x80000, u"实际收费"_s, u"实际收费"_s },
        { u"CB_jshkfs"_s, 1, 0x100000, u"接受汇款方式"_s, u"接受汇款方式"_s },
        { u"CB_fhfs"_s, 1, 0x200000, u"发货方式"_s, u"发货方式"_s },
        { u"CB_sksj"_s, 1, 0x400000, u"收到货款时间"_s, u"收款时间"_s },
        { u"CB_jywcsj"_s, 1, 0x800000, u"交易完成时间"_s, u"交易完成时间"_s },
        { u"CB_lxqk"_s, 1, 0x1000000, u"联系情况"_s, u"联系情况"_s },
        { u"CB_yjbgbh"_s, 1, 0x2000000, u"邮寄包裹编号"_s, u"邮寄包裹号"_s },
        { u"CB_khwm"_s, 1, 0x4000000, u"客户编码"_s, u"客户网名"_s },
        { u"CB_khxm"_s, 1, 0x8000000, u"客户姓名"_s, u"客户姓名"_s },
        { u"CB_khyq"_s, 2, 0x1, u"客户要求"_s, u"客户要求"_s },
        { u"CB_ml"_s, 2, 0x2, u"毛利"_s, u"毛利"_s },
        { u"CB_bz"_s, 2, 0x4, u"备注"_s, u"备注"_s },
    };
    return fields;
}

} // namespace reports
