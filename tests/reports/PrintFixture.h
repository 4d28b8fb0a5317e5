#pragma once
// A small shop for the print tests: five customers and nine trades spread over the states, some
// marked, with goods lines; one trade's customer is missing from 客户.
//
//   trade  customer  state     flag   goods lines
//   JY-1   alice     联系客户   0
//   JY-2   bob       联系客户   1
//   JY-3   alice     收款发货   1      SP-1 普洱茶 x2 at 25, SP-2 茶杯 x1 at 18.5
//   JY-4   carol     收款发货   0      SP-1 普洱茶 x1 at 25
//   JY-5   carol     等待完成   1
//   JY-6   carol     等待完成   0
//   JY-7   dave      交易完成   1
//   JY-8   ghost     收款发货   0      (no such customer)
//   JY-9   o'neil    等待完成   0

#include "data/Db.h"
#include "data/Money.h"

#include <QString>
#include <QStringList>

namespace printfixture {

using namespace Qt::Literals::StringLiterals;

inline QVariant M(const char* text)
{
    return Money::parse(QString::fromLatin1(text))->toDb();
}

inline void AddCustomer(Db& db, const QString& netName, const QString& name, const QString& address,
    const QString& postcode, const QString& phone, const QString& city = {})
{
    db.exec(u"INSERT INTO 客户 (网名, 姓名, 地址, 邮编, 电话号码, 城市) VALUES (?, ?, ?, ?, ?, ?)"_s,
        { netName, name, address, postcode, phone, city });
}

inline void AddTrade(Db& db, const QString& no, const QString& customer, const QString& state, bool flag,
    const char* goods, const char* postage, const char* due, const char* profit)
{
    db.exec(u"INSERT INTO 交易 (交易编号, 客户编码, 客户姓名, 交易状态, flag, 货款合计, 应收邮资, 最后成交价, "
            u"实际收费, 毛利, "
            "网上成交时间, 收到货款, 已经发货) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { no, customer, customer.toUpper(), state, flag ? 1 : 0, M(goods), M(postage), M(due), M(due), M(profit),
            u"2005-01-03"_s, state != u"联系客户"_s ? 1 : 0, 0 });
}

inline void AddLine(Db& db, const QString& tradeNo, const QString& code, const QString& name, qint64 count,
    const char* price, const char* total)
{
    db.exec(u"INSERT INTO 货品列表 (交易编号, 商品编号, 名称, 规格, 单位, 单价, 数量, 折扣, 合计) "
            "VALUES (?, ?, ?, '500g', '件', ?, ?, ?, ?)"_s,
        { tradeNo, code, name, M(price), count, M("1"), M(total) });
}

inline void Fill(Db& db)
{
    AddCustomer(db, u"alice"_s, u"张三"_s, u"北京市海淀区中关村大街1号"_s, u"100080"_s, u"13800000001"_s, u"北京"_s);
    AddCustomer(db, u"bob"_s, u"李四"_s, u"上海市浦东新区世纪大道100号"_s, u"200120"_s, u"021-55550000"_s);
    AddCustomer(db, u"carol"_s, u"王五"_s, u"广州市天河区体育西路3号"_s, u"510620"_s, QString());
    AddCustomer(db, u"dave"_s, u"赵六"_s, u"杭州市西湖区文三路8号"_s, u"310012"_s, u"0571-8888000"_s);
    AddCustomer(db, u"o'neil"_s, u"钱七"_s, u"南京市鼓楼区中山路9号"_s, u"210008"_s, u"13900000009"_s);

    AddTrade(db, u"JY-1"_s, u"alice"_s, u"联系客户"_s, false, "10", "0", "10", "2");
    AddTrade(db, u"JY-2"_s, u"bob"_s, u"联系客户"_s, true, "20", "0", "20", "4");
    AddTrade(db, u"JY-3"_s, u"alice"_s, u"收款发货"_s, true, "68.5", "12", "80.5", "20.25");
    AddTrade(db, u"JY-4"_s, u"carol"_s, u"收款发货"_s, false, "25", "10", "35", "5");
    AddTrade(db, u"JY-5"_s, u"carol"_s, u"等待完成"_s, true, "40", "0", "40", "8");
    AddTrade(db, u"JY-6"_s, u"carol"_s, u"等待完成"_s, false, "50", "0", "50", "10");
    AddTrade(db, u"JY-7"_s, u"dave"_s, u"交易完成"_s, true, "70", "0", "70", "14");
    AddTrade(db, u"JY-8"_s, u"ghost"_s, u"收款发货"_s, false, "80", "0", "80", "16");
    AddTrade(db, u"JY-9"_s, u"o'neil"_s, u"等待完成"_s, false, "90", "0", "90", "18");

    AddLine(db, u"JY-3"_s, u"SP-1"_s, u"普洱茶"_s, 2, "25", "50");
    AddLine(db, u"JY-4"_s, u"SP-1"_s, u"普洱茶"_s, 1, "25", "25");
    AddLine(db, u"JY-3"_s, u"SP-2"_s, u"茶杯"_s, 1, "18.5", "18.5");
}

inline qint32 SerialOf(Db& db, const QString& tradeNo)
{
    return db.scalar(u"SELECT 流水号 FROM 交易 WHERE 交易编号 = ?"_s, { tradeNo }).toInt();
}

} // namespace printfixture
