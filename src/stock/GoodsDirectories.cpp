/*
 * Describes the goods class and unit directories as data: table, name column, the right needed and
 * the refusal messages.
 */
#include "stock/GoodsDirectories.h"

#include "common/Rights.h"

using namespace Qt::Literals::StringLiterals;

const DirectorySpec& GoodsClassDirectory()
{
    // Built on the first call and kept until the program ends, so a caller may hold the reference,
    // as the goods picker does.
    static const DirectorySpec spec{u"商品分类目录"_s,      u"类别"_s,
                                    rights::DirectoryEdit, u"类别名称不能为空！"_s,
                                    {},                    u"类别名称重复，添加失败！"_s,
                                    u"类别名称重复，修改失败！"_s, u"没有可以删除的类别！"_s};
    return spec;
}

const DirectorySpec& UnitDirectory()
{
    static const DirectorySpec spec{u"单位目录"_s,          u"单位"_s,
                                    rights::DirectoryEdit, u"单位名称不能为空！"_s,
                                    {},                    u"单位名称重复，添加失败！"_s,
                                    u"单位名称重复，修改失败！"_s, u"没有可以删除的计量单位！"_s};
    return spec;
}
