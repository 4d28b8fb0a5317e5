#include "stock/GoodsCatalogue.h"

#include "common/Helpers.h"
#include "common/SearchModes.h"
#include "common/Rights.h"
#include "data/Db.h"
#include "data/Gbk.h"
#include "data/Schema.h"
#include "stock/GoodsDirectories.h"

using namespace Qt::Literals::StringLiterals;
using schema::ColType;

namespace stock {

namespace {

int byteLimit(const QString& column)
{
    const schema::Table* t = schema::FindTable(u"商品目录");
    const schema::Column* c = t ? t->column(column) : nullptr;
    return c ? c->byteLimit : 0;
}

// Empty texts stay empty in the row (NULL), as in rows the other parts add.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : text; }

QString fieldTitle(GoodsField field)
{
    switch (field) {
    case GoodsField::WarnStock: return u"警戒库存"_s;
    case GoodsField::RetailPrice: return u"零售价"_s;
    case GoodsField::PurchasePrice: return u"进货价"_s;
    case GoodsField::MemberPrice: return u"会员价"_s;
    case GoodsField::WholesalePrice: return u"批发价"_s;
    default: return QString();
    }
}

// The search modes and the columns each one looks in; the fuzzy mode is what the box shows before a
// mode is chosen (and what any other text means), not one of its items.
const SearchModeTable& searchModeTable()
{
    static const QString fuzzy = QString::fromUtf16(FuzzySearchCaption);
    static const SearchModeTable modes(
        u"商品目录"_s,
        {
            {fuzzy, SearchKind::Contains,
             {u"商品名称"_s, u"商品编号"_s, u"类别"_s, u"条码"_s, u"助记码"_s, u"说明"_s, u"规格"_s}},
            {QString::fromUtf16(ShowAllCaption), SearchKind::All, {}},
            {u"按名称查询"_s, SearchKind::Contains, {u"商品名称"_s}},
            {u"按编号查询"_s, SearchKind::Contains, {u"商品编号"_s}},
            {u"按类别查询"_s, SearchKind::Contains, {u"类别"_s}},
            {u"按单位查询"_s, SearchKind::Contains, {u"单位"_s}},
            {u"按规格查询"_s, SearchKind::Contains, {u"规格"_s}},
        },
        fuzzy);
    return modes;
}

GoodsItem trimmed(GoodsItem item)
{
    // Blanks around a key or a directory name would make the item unfindable by code, class or unit.
    for (QString* text : {&item.goodsClass, &item.size, &item.unit, &item.barcode})
        *text = text->trimmed();
    // A pasted right-to-left override would show the name reversed on every list and printout, and a
    // code with a zero-width space would be a second item that looks like the first.
    item.code = CleanName(item.code);
    item.name = CleanName(item.name);
    return item;
}

// The one reader of a catalogue row: `where` is one of the fixed conditions below, its key bound.
std::optional<GoodsItem> readItem(Db& db, const Session& session, const QString& where, const QVariant& key)
{
    const QString select = u"SELECT id, 商品编号, 商品名称, 类别, 规格, 单位, 警戒库存, 零售价, 进货价, 会员价, 批发价, "
                           "条码, 说明, 图片位置 FROM 商品目录 WHERE "_s;
    QSqlQuery q = db.exec(select + where, {key});
    if (!q.next())
        return std::nullopt;
    GoodsItem item;
    item.id = q.value(0).toLongLong();
    item.code = q.value(1).toString();
    item.name = q.value(2).toString();
    item.goodsClass = q.value(3).toString();
    item.size = q.value(4).toString();
    item.unit = q.value(5).toString();
    item.warnStock = q.value(6).toLongLong();
    item.retailPrice = Money::fromDb(q.value(7));
    if (MayViewPurchasePrice(session))
        item.purchasePrice = Money::fromDb(q.value(8));
    item.memberPrice = Money::fromDb(q.value(9));
    item.wholesalePrice = Money::fromDb(q.value(10));
    item.barcode = q.value(11).toString();
    item.description = q.value(12).toString();
    item.pictureAddress = q.value(13).toString();
    return item;
}

} // namespace

bool MayViewPurchasePrice(const Session& session) { return HasRight(session, rights::ViewPurchasePrice); }

std::optional<GoodsItem> ReadGoodsItem(Db& db, const Session& session, qint64 id)
{
    return readItem(db, session, u"id = ?"_s, id);
}

std::optional<GoodsItem> FindGoodsItem(Db& db, const Session& session, const QString& code)
{
    // The unique index allows one row per code; the oldest is taken should a file still hold two.
    return readItem(db, session, u"商品编号 = ? ORDER BY id LIMIT 1"_s, CleanName(code));
}

QString GoodsCodeOfName(Db& db, const QString& name)
{
    // Names are stored cleaned: a name pasted from a page, with its spaces and breaks, is looked up so.
    return db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE 商品名称 = ? ORDER BY id LIMIT 1"_s, {CleanName(name)})
        .toString();
}

Money ParsePriceText(GoodsField field, const QString& text)
{
    if (text.trimmed().isEmpty())
        return Money();
    const std::optional<Money> value = Money::parse(text);
    if (!value)
        throw GoodsRefused(field, u"%1：请输入数字！"_s.arg(fieldTitle(field)));
    return *value;
}

qint64 ParseWarnStockText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw GoodsRefused(GoodsField::WarnStock, u"%1：请输入数字！"_s.arg(fieldTitle(GoodsField::WarnStock)));
    return value;
}

namespace {

// The code a save writes (NameToStore): a goods item an earlier build stored with a space pasted from
// a page, beside a twin that holds the cleaned code, keeps its own.
QString codeToStore(Db& db, const QString& typed, qint64 ownId)
{
    const QString held = ownId ? db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE id = ?"_s, {ownId}).toString() : QString();
    return NameToStore(typed, held, [&db, ownId](const QString& code) {
        return db.exists(u"SELECT 1 FROM 商品目录 WHERE 商品编号 = ? AND id <> ?"_s, {code, ownId});
    });
}

} // namespace

void CheckGoodsCode(Db& db, const QString& typed, qint64 ownId)
{
    const QString code = CleanName(typed);
    if (code.isEmpty())
        throw GoodsRefused(GoodsField::Code, u"编号不能为空！"_s);
    if (GbkByteLength(code) > byteLimit(u"商品编号"_s))
        throw GoodsRefused(GoodsField::Code, u"编号太长，请简写！"_s);
    // The row's own code passes, also typed in another case; the unique index compares the same way.
    if (db.exists(u"SELECT 1 FROM 商品目录 WHERE 商品编号 = ? AND id <> ?"_s, {codeToStore(db, typed, ownId), ownId}))
        throw GoodsRefused(GoodsField::Code, u"商品编号重复，请重新输入！"_s);
}

void CheckGoodsName(const QString& typed)
{
    const QString name = CleanName(typed);
    if (name.isEmpty())
        throw GoodsRefused(GoodsField::Name, u"名称不能为空！"_s);
    if (GbkByteLength(name) > byteLimit(u"商品名称"_s))
        throw GoodsRefused(GoodsField::Name, u"名称长度太长，请简写！"_s);
}

bool ClassMissing(Db& db, const QString& goodsClass)
{
    return !goodsClass.trimmed().isEmpty() && !DirectoryContains(db, GoodsClassDirectory(), goodsClass);
}

qint64 SaveGoodsItem(Db& db, const Session& session, const GoodsItem& typed, bool addMissingClass)
{
    RequireRight(session, rights::DirectoryEdit);
    if (typed.purchasePrice && !MayViewPurchasePrice(session))
        throw RightDenied();
    GoodsItem item = trimmed(typed);

    Transaction tx(db);
    CheckGoodsCode(db, typed.code, item.id);
    item.code = codeToStore(db, typed.code, item.id);
    CheckGoodsName(item.name);
    if (ClassMissing(db, item.goodsClass)) {
        if (!addMissingClass)
            throw GoodsRefused(GoodsField::Class, u"请重新选择该商品类别！"_s);
        AddDirectoryName(db, session, GoodsClassDirectory(), item.goodsClass);
    }
    if (!item.unit.isEmpty() && !DirectoryContains(db, UnitDirectory(), item.unit))
        AddDirectoryName(db, session, UnitDirectory(), item.unit);

    QVariantList values{item.code,
                        item.name,
                        textOrNull(PinyinInitials(item.name)),
                        textOrNull(item.goodsClass),
                        textOrNull(item.size),
                        textOrNull(item.unit),
                        item.warnStock,
                        item.retailPrice.toDb(),
                        item.memberPrice.toDb(),
                        item.wholesalePrice.toDb(),
                        textOrNull(item.barcode),
                        textOrNull(item.description)};
    const QString columns = u"商品编号, 商品名称, 助记码, 类别, 规格, 单位, 警戒库存, 零售价, 会员价, 批发价, 条码, 说明"_s;
    qint64 id = item.id;
    if (id == 0) {
        QString insertColumns = columns;
        QString marks = u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"_s;
        if (item.purchasePrice) {
            insertColumns += u", 进货价"_s;
            marks += u", ?"_s;
            values.append(item.purchasePrice->toDb());
        }
        id = db.insert(u"商品目录"_s, u"INSERT INTO 商品目录 (%1) VALUES (%2)"_s.arg(insertColumns, marks), values);
    } else {
        QString assignments = columns.split(u", "_s).join(u" = ?, "_s) + u" = ?"_s;
        if (item.purchasePrice) {
            assignments += u", 进货价 = ?"_s;
            values.append(item.purchasePrice->toDb());
        }
        values.append(id);
        if (!db.exec(u"UPDATE 商品目录 SET %1 WHERE id = ?"_s.arg(assignments), values).numRowsAffected())
            throw AppError(u"该商品已被删除，请刷新后重试！"_s); // deleted at another station meanwhile
    }
    tx.commit();
    return id;
}

void DeleteGoodsItem(Db& db, const Session& session, qint64 id)
{
    RequireRight(session, rights::DirectoryEdit);
    Transaction tx(db);
    const QVariant code = db.scalar(u"SELECT 商品编号 FROM 商品目录 WHERE id = ?"_s, {id});
    if (!code.isValid())
        return; // already gone
    db.exec(u"DELETE FROM 商品目录 WHERE id = ?"_s, {id});
    db.exec(u"DELETE FROM 图例 WHERE 编号 = ?"_s, {code.toString().trimmed()});
    tx.commit();
}

QStringList SearchModes() { return searchModeTable().captions().mid(1); }

CatalogueFilter AllGoods() { return {u"FROM 商品目录"_s, {}}; }

CatalogueFilter GoodsOfClass(const QString& goodsClass)
{
    if (goodsClass.isEmpty())
        return AllGoods();
    return {u"FROM 商品目录 WHERE 类别 = ?"_s, {goodsClass}};
}

CatalogueFilter SearchGoods(const QString& mode, const QString& typed)
{
    const SearchCondition condition = searchModeTable().condition(mode, typed);
    return {u"FROM 商品目录"_s + condition.where(), condition.params};
}

QList<ListColumn> CatalogueColumns(const Session& session)
{
    QList<ListColumn> columns{
        {u"商品编号"_s, {}, ColType::Text, 90, false},   {u"商品名称"_s, {}, ColType::Text, 160, true},
        {u"类别"_s, {}, ColType::Text, 80, true},         {u"规格"_s, {}, ColType::Text, 80, false},
        {u"单位"_s, {}, ColType::Text, 50, false},        {u"警戒库存"_s, {}, ColType::Integer, 64, false},
        {u"零售价"_s, {}, ColType::Currency, 70, false},  {u"进货价"_s, {}, ColType::Currency, 70, false},
        {u"会员价"_s, {}, ColType::Currency, 70, false},  {u"批发价"_s, {}, ColType::Currency, 70, false},
    };
    if (!MayViewPurchasePrice(session))
        columns.removeAt(7);
    return columns;
}

const QStringList& BuiltInUnits()
{
    static const QStringList units{u"个"_s, u"件"_s, u"条"_s, u"块"_s, u"打"_s, u"双"_s, u"盒"_s, u"张"_s,
                                   u"包"_s, u"瓶"_s, u"套"_s, u"只"_s, u"箱"_s, u"片"_s, u"台"_s};
    return units;
}

QStringList OfferedUnits(Db& db)
{
    const QStringList units = DirectoryNames(db, UnitDirectory());
    return units.isEmpty() ? BuiltInUnits() : units;
}

int SyncStockFromCatalogue(Db& db, const Session& session, const CatalogueFilter& listed,
                           const std::function<void()>& step)
{
    RequireRight(session, rights::DirectoryEdit);
    struct Row {
        QString code, name, goodsClass, size, unit;
        qint64 warnStock;
    };
    QList<Row> rows;
    {
        QSqlQuery q = db.exec(u"SELECT 商品编号, 商品名称, 类别, 规格, 单位, 警戒库存 "_s + listed.fromWhere
                                  + u" ORDER BY 商品编号"_s,
                              listed.params);
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toString(), q.value(5).toLongLong()});
    }
    Transaction tx(db);
    int written = 0;
    for (const Row& r : rows) {
        // The mnemonic code follows the name, so that the stock view still finds the item by it.
        written += db.exec(u"UPDATE 库存 SET 警戒库存 = ?, 所属类别 = ?, 商品名称 = ?, 助记码 = ?, 规格 = ?, 单位 = ? "
                           "WHERE 商品编号 = ?"_s,
                           {r.warnStock, textOrNull(r.goodsClass), textOrNull(r.name),
                            textOrNull(PinyinInitials(r.name)), textOrNull(r.size), textOrNull(r.unit), r.code})
                       .numRowsAffected();
        if (step)
            step();
    }
    tx.commit();
    return written;
}

} // namespace stock
