/*
 * Reads the rows that reports and labels print. Most functions are one fixed statement handed to
 * ReadRows, which runs it and turns the result into a DataSource with the named tables' column
 * types. GoodsLinesOf instead starts from trades already read and fetches their lines in batches,
 * and ReadSender takes its values from the settings.
 */
#include "reports/ReportRows.h"

#include "common/SettingsRow.h"
#include "data/Db.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace reports {

report::DataSource ReadRows(Db& db, const QString& sql, const QVariantList& values, const QStringList& tables)
{
    QSqlQuery query = db.exec(sql, values);
    return report::DataSource::FromQuery(query, tables);
}

report::DataSource GoodsLinesOf(Db& db, const report::DataSource& trades)
{
    const int column = trades.columnIndex(u"交易编号"_s);
    QStringList numbers;
    QSet<QString> seen;
    // A source without a 交易编号 column gives a negative index; the loop is then skipped and the
    // empty result below is returned.
    for (qsizetype r = 0; column >= 0 && r < trades.rowCount(); ++r) {
        const QString number = trades.value(r, column).toString();
        // Numbers that differ only in case count as one, and the first spelling is kept.
        // Otherwise, where the database ignores case, two spellings in different batches would
        // fetch the same lines twice.
        if (!number.isEmpty() && !seen.contains(number.toCaseFolded())) {
            seen.insert(number.toCaseFolded());
            numbers << number;
        }
    }

    // Without trades the lines still carry their columns: the report links them by 交易编号.
    if (numbers.isEmpty())
        return ReadRows(db, u"SELECT * FROM 货品列表 WHERE 0 = 1"_s, {}, { u"货品列表"_s });

    // A few hundred numbers a statement keep well inside the limit of bound values.
    constexpr qsizetype Batch = 500;
    report::DataSource lines;
    // 1200 numbers make batches of 500, 500 and 200. A number stands in one batch only, so the
    // lines of a trade stay together in id order within that batch.
    for (qsizetype start = 0; start < numbers.size(); start += Batch) {
        const QStringList batch = numbers.mid(start, Batch);
        const QStringList marks(batch.size(), u"?"_s);
        report::DataSource part
            = ReadRows(db, u"SELECT * FROM 货品列表 WHERE 交易编号 IN (%1) ORDER BY id"_s.arg(marks.join(u", "_s)),
                QVariantList(batch.cbegin(), batch.cend()), { u"货品列表"_s });
        // The first part is taken whole because it brings the column descriptions. Later parts
        // come from the same SELECT, so their cells can be appended by position.
        if (start == 0) {
            lines = std::move(part);
            continue;
        }
        for (qsizetype r = 0; r < part.rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < part.columns().size(); ++c)
                row << part.value(r, c);
            lines.addRow(std::move(row));
        }
    }
    return lines;
}

report::DataSource TradeDetailRows(Db& db, const QString& tradeNo)
{
    // The LEFT JOIN keeps the trade's row when no customer matches; an inner join would leave the
    // report without its trade.
    return ReadRows(db,
        u"SELECT 交易.*, 客户.城市, 客户.信誉等级, 客户.电子邮件地址, 客户.电话号码, 客户.QQ, 客户.邮编, 客户.地址 "
        "FROM 交易 LEFT JOIN 客户 ON 客户.网名 = 交易.客户编码 WHERE 交易.交易编号 = ?"_s,
        { tradeNo }, { u"交易"_s, u"客户"_s });
}

report::DataSource CustomerTradeRows(Db& db, const QString& customerNetName)
{
    return ReadRows(db, u"SELECT * FROM 交易 WHERE 客户编码 = ? ORDER BY 流水号"_s, { customerNetName }, { u"交易"_s });
}

report::DataSource StockItemRows(Db& db, qint64 serial)
{
    return ReadRows(db, u"SELECT * FROM 库存 WHERE 流水号 = ?"_s, { serial }, { u"库存"_s });
}

report::DataSource CustomerRows(Db& db, qint64 serial)
{
    return ReadRows(db, u"SELECT * FROM 客户 WHERE 流水号 = ?"_s, { serial }, { u"客户"_s });
}

Sender ReadSender(Db& db)
{
    // The indexes below follow the order of these names; change both together.
    const QVariantList v = ReadSettings(db, { u"姓名"_s, u"地址"_s, u"邮编"_s });
    return { v[0].toString(), v[1].toString(), v[2].toString() };
}

} // namespace reports
