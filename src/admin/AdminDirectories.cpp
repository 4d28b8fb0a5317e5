/*
 * Describes three small name lists as data: the table, its name column, the right involved and the
 * messages for an empty name, a duplicate and nothing left to delete. The values are matched by
 * position, so their order must follow DirectorySpec. Each description is built on the first call
 * and shared by reference until the program ends.
 */
#include "admin/AdminDirectories.h"

#include "common/Rights.h"

using namespace Qt::Literals::StringLiterals;

const DirectorySpec& ShopDirectory()
{
    static const DirectorySpec spec{u"商店目录"_s,           u"商店名称"_s,
                                    rights::DirectoryEdit,  u"店铺名称不能为空！"_s,
                                    {},                     u"店铺名称重复，添加失败！"_s,
                                    u"商店名称重复，修改失败！"_s, u"没有可以删除的店铺！"_s};
    return spec;
}

const DirectorySpec& TradeMethodDirectory()
{
    static const DirectorySpec spec{u"交易方式目录"_s,        u"交易方式"_s,
                                    rights::DirectoryEdit,   u"交易方式名称不能为空！"_s,
                                    {},                      u"交易方式名称重复，添加失败！"_s,
                                    u"交易方式名称重复，修改失败！"_s, u"没有可以删除的交易方式！"_s};
    return spec;
}

const DirectorySpec& CustomerClassDirectory()
{
    // Only this directory gives a ninth value, a second wording for the empty name; the other two
    // leave it out.
    static const DirectorySpec spec{u"客户类别目录"_s,       u"类别"_s,
                                    rights::DirectoryEdit,  u"客户类别名称不能为空！"_s,
                                    {},                     u"客户类别重复，添加失败！"_s,
                                    u"类别名称重复，修改失败！"_s, u"没有可以删除的记录！"_s,
                                    u"类别不能为空！"_s};
    return spec;
}
