/*
 * Writes test rows one call at a time through a shared insert that builds its SQL from a hash of
 * column names and values, so a caller states just the columns a test needs. Trades and stock-outs
 * take that route, with amounts parsed into their database form first. Directory tables are
 * emptied and then refilled with the given names.
 */
#pragma once
// Rows for the statistics tests: trades, stock-outs, customers and directory entries with only the
// columns the figures read.

#include "data/Db.h"
#include "data/Money.h"

#include <QString>
#include <QVariantHash>

namespace statfixture {

using namespace Qt::Literals::StringLiterals;

inline QVariant M(const char* text)
{
    return Money::parse(QString::fromLatin1(text))->toDb();
}

inline void Insert(Db& db, const QString& table, const QVariantHash& values)
{
    QStringList names, marks;
    QVariantList params;
    // One pass fills all three lists, so each value stays with its column whatever order the hash
    // yields.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << u"?"_s;
        params << it.value();
    }
    db.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, names.join(u", "_s), marks.join(u", "_s)), params);
}

// A trade with its state and completion date; more columns in extra.
inline void Trade(Db& db, const QString& no, const QString& state, const QString& completed, const char* charged,
                  const char* profit, QVariantHash extra = {})
{
    // Set after extra is received, so these columns win over the same keys given there.
    extra.insert(u"交易编号"_s, no);
    extra.insert(u"交易状态"_s, state);
    if (!completed.isEmpty())
        extra.insert(u"交易完成时间"_s, completed);
    extra.insert(u"实际收费"_s, M(charged));
    extra.insert(u"毛利"_s, M(profit));
    Insert(db, u"交易"_s, extra);
}

inline void StockOut(Db& db, const QString& code, const QString& kind, const QString& date, qint64 quantity,
                     const char* price, const QString& reason = u"销售"_s)
{
    Insert(db, u"出库单"_s,
           {{u"单据编号"_s, u"CK-"_s + code}, {u"填单时间"_s, date}, {u"出库原因"_s, reason}, {u"商品编号"_s, code},
            {u"所属类别"_s, kind}, {u"数量"_s, quantity}, {u"单价"_s, M(price)}});
}

inline void Directory(Db& db, const QString& table, const QString& column, const QStringList& names)
{
    db.exec(u"DELETE FROM %1"_s.arg(table));
    for (const QString& n : names)
        db.exec(u"INSERT INTO %1 (%2) VALUES (?)"_s.arg(table, column), {n});
}

} // namespace statfixture
