/*
 * Turns the typed texts of a goods line into checked values, reads a trade's stored lines and
 * catalogue items, and holds the working lines behind a grid. The editor passes its texts through
 * CheckLine and puts the result into GoodsLineModel with add or replace; the model lives in memory
 * and writes nothing to the database. ComputeLineTotal and DiscountFromTotal calculate in double
 * to fill edits, while the values a line keeps are parsed as Money.
 */
#include "trade/GoodsLines.h"

#include "common/Helpers.h"
#include "common/NumberText.h"
#include "data/Db.h"
#include "stock/GoodsCatalogue.h"

#include <QLocale>
#include <QSqlQuery>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace trade {

// The C locale keeps the point as decimal sign whatever the system's settings. Empty text gives no
// value rather than 0.
std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Text such as "1.5" or a number outside the range of int gives no value; nothing is rounded or
// cut.
std::optional<int> ParseWholeNumber(const QString& text)
{
    bool ok = false;
    const int value = QLocale::c().toInt(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Gives code and name the same cleaning as CheckLine, so that both kinds of lines can be compared.
// The list is taken by value, so the caller's own stays unchanged.
QList<GoodsLine> LinesAsKept(QList<GoodsLine> lines)
{
    for (GoodsLine& l : lines) {
        l.code = CleanName(l.code);
        l.name = CleanName(l.name);
    }
    return lines;
}

// Stops at the first failure and fills the line only after every check has passed, so a refused
// line leaves the target untouched; a null target just checks. The field in the failure is the key
// by which the editor's focusField finds the edit.
std::optional<LineFailure> CheckLine(const LineTexts& t, GoodsLine* line)
{
    // The code as the catalogue keeps it, so that the line finds its goods item and stock.
    const QString code = CleanName(t.code);
    if (code.isEmpty())
        return LineFailure{u"商品编号不能为空!"_s, u"code"_s};
    if (t.name.isEmpty())
        return LineFailure{u"商品名称不能为空!"_s, u"name"_s};
    const auto quantity = ParseWholeNumber(t.quantity);
    if (!quantity)
        return LineFailure{u"数量应该为整数！"_s, u"quantity"_s};
    // Widened before abs, because the smallest int has no positive counterpart in int. Zero and
    // negative quantities within the limit pass here; the exchange refuses them in saveLine.
    if (std::abs(qint64(*quantity)) > MaxTypedQuantity)
        return LineFailure{QuantityTooLargeText, u"quantity"_s};
    // A number beyond the amount limit is refused as too large, not as "no number".
    bool tooLarge = false;
    const auto price = Money::parse(t.price, &tooLarge);
    if (!price)
        return LineFailure{tooLarge ? MoneyTooLargeText : u"成交单价应该为数字！"_s, u"price"_s};
    const auto discount = Money::parse(t.discount, &tooLarge);
    if (!discount)
        return LineFailure{tooLarge ? MoneyTooLargeText : u"折扣应该为数字！"_s, u"discount"_s};
    const auto total = Money::parse(t.total, &tooLarge);
    if (!total)
        return LineFailure{tooLarge ? MoneyTooLargeText : u"合计金额应该为数字！"_s, u"total"_s};
    if (line) {
        line->code = code;
        line->name = CleanName(t.name);
        line->spec = t.spec;
        line->unit = t.unit;
        line->quantity = *quantity;
        line->price = *price;
        line->discount = *discount;
        line->total = *total; // the typed total is stored, not recomputed
    }
    return std::nullopt;
}

// Blank quantity or price counts as 0 and blank discount as 1, so a half-typed line still gets a
// total: quantity 3, price 9.5 and no discount make 28.5. On failure the target keeps its old
// text.
std::optional<LineFailure> ComputeLineTotal(const QString& quantity, const QString& price, const QString& discount,
                                            QString* total)
{
    const QString q = quantity.trimmed().isEmpty() ? u"0"_s : quantity.trimmed();
    const QString p = price.trimmed().isEmpty() ? u"0"_s : price.trimmed();
    const QString d = discount.trimmed().isEmpty() ? u"1"_s : discount.trimmed();
    const auto qn = ParseWholeNumber(q);
    if (!qn)
        return LineFailure{u"数量应该为整数！"_s, u"quantity"_s};
    const auto pn = ParseNumber(p);
    if (!pn)
        return LineFailure{u"成交单价应该为数字！"_s, u"price"_s};
    const auto dn = ParseNumber(d);
    if (!dn)
        return LineFailure{u"折扣应该为数字！"_s, u"discount"_s};
    if (total)
        *total = FormatGeneral(*qn * *pn * *dn);
    return std::nullopt;
}

// The inverse of ComputeLineTotal: total 27 for 3 pieces at 10 gives 27 / 30 = 0.9. Blanks get no
// defaults here, and a product of 0 gives no value because it cannot divide; the editor then
// leaves the discount as it is.
std::optional<QString> DiscountFromTotal(const QString& total, const QString& quantity, const QString& price)
{
    const auto t = ParseNumber(total);
    const auto q = ParseWholeNumber(quantity);
    const auto p = ParseNumber(price);
    if (!t || !q || !p || *q * *p == 0)
        return std::nullopt;
    return FormatGeneral(*t / (*q * *p));
}

QList<GoodsLine> StoredGoodsLines(Db& db, const QString& tradeNo)
{
    QList<GoodsLine> lines;
    // Ordering by id gives a repeatable order, on which the serials below depend.
    QSqlQuery q = db.exec(u"SELECT 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计 FROM 货品列表 "
                          "WHERE 交易编号 = ? ORDER BY id"_s,
                          {tradeNo});
    while (q.next()) {
        GoodsLine l;
        // Counted from the lines read so far, so the first is 1; the serial is not read from the
        // table.
        l.serial = int(lines.size()) + 1;
        l.code = q.value(0).toString();
        l.name = q.value(1).toString();
        l.spec = q.value(2).toString();
        l.unit = q.value(3).toString();
        l.price = Money::fromDb(q.value(4));
        l.quantity = q.value(5).toInt();
        l.discount = Money::fromDb(q.value(6));
        l.total = Money::fromDb(q.value(7));
        lines.append(l);
    }
    return lines;
}

std::optional<CatalogueGoods> LookUpGoods(Db& db, const Session& session, const QString& code)
{
    const std::optional<stock::GoodsItem> item = stock::FindGoodsItem(db, session, code);
    if (!item)
        return std::nullopt;
    CatalogueGoods g;
    g.code = item->code;
    g.name = item->name;
    g.spec = item->size;
    g.unit = item->unit;
    g.goodsClass = item->goodsClass;
    g.retailPrice = item->retailPrice;
    g.memberPrice = item->memberPrice;
    g.wholesalePrice = item->wholesalePrice;
    // An item without a purchase price gets a default Money, so callers cannot tell the two cases
    // apart.
    g.purchasePrice = item->purchasePrice.value_or(Money());
    g.warnStock = int(item->warnStock);
    return g;
}

GoodsLineModel::GoodsLineModel(QObject* parent) : QAbstractTableModel(parent) {}

// Overwrites any serial the caller set. The returned row lets the editor select the new line.
int GoodsLineModel::add(GoodsLine line)
{
    line.serial = int(m_lines.size()) + 1;
    const int row = int(m_lines.size());
    beginInsertRows({}, row, row);
    m_lines.append(line);
    endInsertRows();
    return row;
}

void GoodsLineModel::replace(int row, GoodsLine line)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // CheckLine sets no serial, so the stored one is carried over to keep the line's number.
    line.serial = m_lines[row].serial;
    m_lines[row] = line;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void GoodsLineModel::remove(int row)
{
    if (row < 0 || row >= m_lines.size())
        return;
    // Views must hear of the removal before the list changes, or their indexes no longer match it.
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
}

// Takes the serials as given. The reset also clears a view's current row, after which a read-only
// editor selects the last line.
void GoodsLineModel::setLines(const QList<GoodsLine>& lines)
{
    beginResetModel();
    m_lines = lines;
    endResetModel();
}

void GoodsLineModel::clear() { setLines({}); }

// Adds the totals as the lines hold them, typed ones included, without recomputing from quantity
// and price.
Money GoodsLineModel::total() const
{
    Money sum;
    for (const GoodsLine& l : m_lines)
        sum += l.total;
    return sum;
}

int GoodsLineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

// The count must agree with the cases in data and the titles in headerData.
int GoodsLineModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 9; }

QVariant GoodsLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const GoodsLine& l = m_lines[index.row()];
    // The serial and the columns from price onwards are numbers and align right; the texts between
    // align left.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 || index.column() >= 5 ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return l.serial;
    case 1: return l.code;
    case 2: return l.name;
    case 3: return l.spec;
    case 4: return l.unit;
    case 5: return l.price.toString();
    case 6: return l.quantity;
    case 7: return l.discount.toString();
    case 8: return l.total.toString();
    }
    return {};
}

QVariant GoodsLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList titles{u"序号"_s, u"商品编号"_s, u"名称"_s, u"规格"_s, u"单位"_s,
                                    u"单价"_s, u"数量"_s,     u"折扣"_s, u"合计"_s};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size())
        return titles[section];
    // Vertical headers, other roles and sections past the titles get Qt's default.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace trade
