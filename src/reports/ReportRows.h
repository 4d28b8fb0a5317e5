#pragma once
// The rows the list reports and the address labels print, read with bound values. Currency columns
// arrive as Money and booleans as bool, so that the reports format and sum them exactly.

#include "reports/engine/DataSource.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Db;

namespace reports {

// Every row of a statement run with its values bound; the currency and boolean columns of `tables`
// are read as such.
report::DataSource ReadRows(Db& db, const QString& sql, const QVariantList& values, const QStringList& tables);

// The goods lines (`货品列表`) of the trades among `trades` (by 交易编号), in the order they were
// entered.
report::DataSource GoodsLinesOf(Db& db, const report::DataSource& trades);

// One trade by its number, with the columns its detail report prints of its customer (城市, 信誉等级,
// 电子邮件地址, 电话号码, QQ, 邮编, 地址; empty when the customer is gone). No row when there is no
// such trade.
report::DataSource TradeDetailRows(Db& db, const QString& tradeNo);
// The trades of one customer (交易.客户编码 = net name).
report::DataSource CustomerTradeRows(Db& db, const QString& customerNetName);
// One stock item, one customer, by 流水号.
report::DataSource StockItemRows(Db& db, qint64 serial);
report::DataSource CustomerRows(Db& db, qint64 serial);

// The sender lines of address labels, from the settings row 基本信息.
struct Sender {
    QString name; // 姓名
    QString address; // 地址
    QString postcode; // 邮编
};
Sender ReadSender(Db& db);

} // namespace reports
