/*
 * Builds the FROM and WHERE text, with bound values, for the goods and customer pickers. A fixed
 * entry per picker names its table, class directory and searched columns; the functions look that
 * entry up and leave running the row query to the caller.
 */
#include "stock/PickerLists.h"

#include "admin/AdminDirectories.h"
#include "common/SearchModes.h"
#include "stock/GoodsDirectories.h"

using namespace Qt::Literals::StringLiterals;

namespace trade {

namespace {

struct Picker {
    QString table;
    const DirectorySpec& classes;
    SearchModeTable search; // one mode: the picker has no mode box
};

// The entries are built on the first call, when the directory specs they refer to can be built as
// well.
const Picker& picker(PickerList list)
{
    // 助记码 holds the name's pinyin initials, so both pickers also find a name by them.
    static const Picker goods{u"商品目录"_s, GoodsClassDirectory(),
                              SearchModeTable(u"商品目录"_s,
                                              {{QString(), SearchKind::Contains,
                                                {u"商品编号"_s, u"商品名称"_s, u"助记码"_s, u"规格"_s}}},
                                              QString())};
    static const Picker customers{
        u"客户"_s, CustomerClassDirectory(),
        SearchModeTable(u"客户"_s,
                        {{QString(), SearchKind::Contains,
                          {u"网名"_s, u"姓名"_s, u"助记码"_s, u"城市"_s, u"地址"_s, u"电话号码"_s,
                           u"电子邮件地址"_s, u"QQ"_s}}},
                        QString())};
    return list == PickerList::Goods ? goods : customers;
}

} // namespace

QStringList PickerClasses(Db& db, PickerList list) { return DirectoryNames(db, picker(list).classes); }

PickerQuery PickerRowsOfClass(PickerList list, const QString& classText)
{
    // The text is compared with "全部" before trimming; any other text becomes a bound value, so it
    // never enters the SQL itself.
    const Picker& p = picker(list);
    if (classText == AllPickerClasses)
        return {u"FROM "_s + p.table, {}};
    const SearchCondition c = EqualsCondition(p.table, u"类别"_s, classText.trimmed());
    return {u"FROM "_s + p.table + c.where(), c.params};
}

PickerQuery PickerSearch(PickerList list, const QString& typed)
{
    const Picker& p = picker(list);
    // The empty mode name matches the one mode each entry defines.
    const SearchCondition c = p.search.condition(QString(), typed, SearchText::AsTyped);
    return {u"FROM "_s + p.table + c.where(), c.params};
}

} // namespace trade
