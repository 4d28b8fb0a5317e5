#include "data/Schema.h"

namespace schema {

const Column* Table::column(QStringView n) const
{
    for (const Column& c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

QString Table::keyColumn() const
{
    for (const Column& c : columns)
        if (c.type == ColType::AutoNumber || c.type == ColType::RowId)
            return c.name;
    return {};
}

QList<Column> Table::visibleColumns() const
{
    QList<Column> result;
    for (const Column& c : columns)
        if (!c.hidden())
            result.append(c);
    return result;
}

QString SqlName(const QString& name)
{
    bool plain = !name.isEmpty() && !name.front().isDigit();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == u'_');
    return plain ? name : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

const Table* FindTable(QStringView name)
{
    for (const Table& t : Tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

QList<const Table*> TablesOf(DbFile file)
{
    QList<const Table*> result;
    for (const Table& t : Tables())
        if (t.file == file)
            result.append(&t);
    return result;
}

QString TypeTag(ColType type)
{
    switch (type) {
    case ColType::AutoNumber: return QStringLiteral("autonumber");
    case ColType::RowId: return QStringLiteral("id");
    case ColType::Text: return QStringLiteral("text");
    case ColType::Memo: return QStringLiteral("memo");
    case ColType::Integer: return QStringLiteral("integer");
    case ColType::Currency: return QStringLiteral("currency");
    case ColType::Date: return QStringLiteral("date");
    case ColType::DateTime: return QStringLiteral("datetime");
    case ColType::Boolean: return QStringLiteral("boolean");
    }
    return {};
}

QString FillCustomerTradesSql()
{
    return QStringLiteral("INSERT INTO 客户交易数 (客户, 次数) SELECT c.流水号, "
                          "(SELECT count(*) FROM 交易 t WHERE t.客户编码 = c.网名) FROM 客户 c");
}

const QStringList& LaterTables()
{
    static const QStringList tables{QStringLiteral("交易积分"), QStringLiteral("出库成本")};
    return tables;
}

QString FillLaterTableSql(const QString& table)
{
    // The earlier books converted a trade's amount at its first completion only, and never again: a
    // completed trade counts as converted with the amount it holds, so completing it again after a
    // forced move back converts only what changes from here.
    if (table == QStringLiteral("交易积分"))
        return QStringLiteral("INSERT INTO 交易积分 (交易编号, 换算金额) SELECT 交易编号, 实际收费 FROM 交易 "
                              "WHERE 交易编号 IS NOT NULL AND trim(coalesce(交易完成时间, '')) <> ''");
    // The purchase prices goods left at were not kept: those trades keep the rule of today's prices.
    return {};
}

} // namespace schema
