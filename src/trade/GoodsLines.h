#pragma once
// The goods lines of an order being entered or edited (registration, trade editor, exchange, direct
// sale). They live in the window's own model, never in a table shared by the stations, and are
// written together with the trade in one transaction.

#include "data/Money.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <optional>

class Db;
struct Session;

namespace trade {

struct GoodsLine {
    int serial = 0; // 序号: the number of lines before it was added, plus 1; never renumbered
    QString code;   // 商品编号
    QString name;   // 名称
    QString spec;   // 规格
    QString unit;   // 单位
    Money price;    // 单价
    int quantity = 0;
    Money discount = Money::fromUnits(1); // a factor; 1 means none
    Money total;    // 合计, as typed or computed
};

// The lines with their codes and names as the catalogue keeps them (CleanName), so that a line finds
// its goods item and stock whichever window or service passed it.
QList<GoodsLine> LinesAsKept(QList<GoodsLine> lines);

// The typed texts of a line, as its edits hold them.
struct LineTexts {
    QString code, name, spec, unit, quantity, price, discount, total;
};

// The first failed check of a line, in the order the editor checks them.
struct LineFailure {
    QString message;
    QString field; // "code", "name", "quantity", "price", "discount", "total"
};

// The six line checks: code and name not empty, quantity a whole number, price, discount and total
// numbers. On success the line (without its serial).
std::optional<LineFailure> CheckLine(const LineTexts& texts, GoodsLine* line = nullptr);

// Quantity × price × discount as the total edit shows it (full precision, general number form); an
// empty quantity or price counts 0, an empty discount 1. A failure names the field.
std::optional<LineFailure> ComputeLineTotal(const QString& quantity, const QString& price, const QString& discount,
                                            QString* total);
// The discount a typed total implies: total ÷ (quantity × price); nothing when that product is 0 or a
// text is no number.
std::optional<QString> DiscountFromTotal(const QString& total, const QString& quantity, const QString& price);

// Numbers as typed in the edits: the C locale, blanks around allowed.
std::optional<double> ParseNumber(const QString& text);
std::optional<int> ParseWholeNumber(const QString& text);

// What a goods code gives a line from the catalogue.
struct CatalogueGoods {
    QString code, name, spec, unit, goodsClass;
    Money retailPrice, memberPrice, wholesalePrice, purchasePrice;
    int warnStock = 0;
};
// The catalogue row of a code; blanks around the code do not count. The purchase price stays 0 for an
// operator who may not see it.
std::optional<CatalogueGoods> LookUpGoods(Db& db, const Session& session, const QString& code);

// The trade's stored goods lines (货品列表), in their order, numbered from 1.
QList<GoodsLine> StoredGoodsLines(Db& db, const QString& tradeNo);

class GoodsLineModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GoodsLineModel(QObject* parent = nullptr);

    const QList<GoodsLine>& lines() const { return m_lines; }
    const GoodsLine& line(int row) const { return m_lines.at(row); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // Adds a line with the next serial (the count before it, plus 1); returns its row.
    int add(GoodsLine line);
    // Replaces a line's values, keeping its serial.
    void replace(int row, GoodsLine line);
    void remove(int row);
    void setLines(const QList<GoodsLine>& lines);
    void clear();
    // The sum of the lines' totals.
    Money total() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<GoodsLine> m_lines;
};

} // namespace trade
