#pragma once
// The goods catalogue (商品目录): the rules of its rows for the whole system. Checks of a typed item,
// its save (new or changed, with a missing class or unit added to its directory in the same
// transaction), its deletion, the search conditions of the catalogue list and the copy of catalogue
// fields into existing stock rows (库存同步).
//
// Writes need 基本目录修改 (rights::DirectoryEdit); a purchase price is read and written only for an
// operator who may see it (MayViewPurchasePrice).

#include "common/SqlListModel.h"
#include "data/DbError.h"
#include "data/Money.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class Db;
struct Session;

namespace stock {

// The fields of the catalogue editor, for refusals that send the focus back to one of them.
enum class GoodsField {
    Code,
    Name,
    Class,
    Size,
    Unit,
    WarnStock,
    RetailPrice,
    PurchasePrice,
    MemberPrice,
    WholesalePrice,
    Barcode,
    Description,
};

// A refused item: the operator's message and the field to correct.
class GoodsRefused : public AppError {
public:
    GoodsRefused(GoodsField field, const QString& message) : AppError(message), m_field(field) {}
    GoodsField field() const { return m_field; }

private:
    GoodsField m_field;
};

// The one test of 查看货品进货价: without it the purchase price is neither shown nor read nor written.
bool MayViewPurchasePrice(const Session& session);

struct GoodsItem {
    qint64 id = 0;              // the hidden row identity; 0 for an item not saved yet
    QString code;               // 商品编号
    QString name;               // 商品名称
    QString goodsClass;         // 类别
    QString size;               // 规格
    QString unit;               // 单位
    qint64 warnStock = 0;       // 警戒库存
    Money retailPrice;          // 零售价
    // 进货价: absent when the operator may not see it; saving a change then keeps the stored price.
    std::optional<Money> purchasePrice;
    Money memberPrice;          // 会员价
    Money wholesalePrice;       // 批发价
    QString barcode;            // 条码
    QString description;        // 说明
    QString pictureAddress;     // 图片位置: read here, written by the picture tab
};

// The row, or nothing when it is gone; the purchase price only when the session may see it.
std::optional<GoodsItem> ReadGoodsItem(Db& db, const Session& session, qint64 id);
// The row of a goods code as stored (the code is compared as given, in any case), or nothing when no
// row has it; the purchase price only when the session may see it.
std::optional<GoodsItem> FindGoodsItem(Db& db, const Session& session, const QString& code);
// The goods code of the oldest row with this name (the name cleaned as the books keep names, then as
// the column compares it); empty when no row has it.
QString GoodsCodeOfName(Db& db, const QString& name);

// The numbers typed into the editor; an empty field reads 0. A text that is no number is refused
// with a message naming the field.
Money ParsePriceText(GoodsField field, const QString& text);
qint64 ParseWarnStockText(const QString& text);

// The code as saving checks it, cleaned as the books keep codes: present, at most 20 GBK bytes, held
// by no other row than `ownId` (0 while adding). The code the row holds passes, also where an earlier
// build stored it uncleaned beside a row holding its cleaned form.
void CheckGoodsCode(Db& db, const QString& code, qint64 ownId);
// The name, cleaned as the books keep names: present and at most 50 GBK bytes.
void CheckGoodsName(const QString& name);
// True when the class is typed and not in the class directory yet: the operator is asked before the
// save whether to add it. An empty class is allowed and never added.
bool ClassMissing(Db& db, const QString& goodsClass);

// Saves a new item (item.id 0) or a change, in one transaction: the checks again, the class when it
// is missing and addMissingClass (otherwise refused with "请重新选择该商品类别！"), a missing unit
// (silently), then the row with 助记码 from the name. Returns the row's id. A changed code changes
// only this row: stock, pictures and documents keep the old code.
qint64 SaveGoodsItem(Db& db, const Session& session, const GoodsItem& item, bool addMissingClass);

// Deletes the row and the picture rows (图例) of its code; stock rows and documents stay.
void DeleteGoodsItem(Db& db, const Session& session, qint64 id);

// ---- the list ------------------------------------------------------------------------------------

// The rows of the catalogue list: "FROM 商品目录 …" with its bound values.
struct CatalogueFilter {
    QString fromWhere;
    QVariantList params;
};

inline constexpr char16_t FuzzySearchCaption[] = u"模糊查询"; // the mode box before a mode is chosen
inline constexpr char16_t ShowAllCaption[] = u"显示全部";

// The items of the mode box, in order.
QStringList SearchModes();
CatalogueFilter AllGoods();
// An empty class: all goods.
CatalogueFilter GoodsOfClass(const QString& goodsClass);
// The condition of a search mode (FuzzySearchCaption or one of SearchModes()) for the typed text,
// which is found anywhere in the mode's columns, quotes, % and _ literally. An empty text is refused
// with "请输入查询内容后再查询！"; an unknown mode searches like the fuzzy one.
CatalogueFilter SearchGoods(const QString& mode, const QString& typed);

// The columns of the list in order; 进货价 only for an operator who may see it.
QList<ListColumn> CatalogueColumns(const Session& session);
inline constexpr char16_t CatalogueKey[] = u"id";
inline constexpr char16_t CatalogueOrder[] = u"商品编号";

// The units the unit box offers: the unit directory, or the fifteen built-in units while it is empty.
const QStringList& BuiltInUnits();
QStringList OfferedUnits(Db& db);

// 库存同步: copies 警戒库存, 类别 (as 所属类别), 商品名称 (with its 助记码), 规格 and 单位 of every listed
// catalogue row into the existing 库存 row of its code, in one transaction. No stock row is added or
// deleted. `step` runs once per catalogue row. Returns the number of stock rows written.
int SyncStockFromCatalogue(Db& db, const Session& session, const CatalogueFilter& listed,
                           const std::function<void()>& step = {});

} // namespace stock
