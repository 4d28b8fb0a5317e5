#pragma once
// Operator rights: one bit of a session's rights per right column of 用户管理, and the rule every
// function tests them by. An ordinary right is granted when the rights hold its bit; a function reserved
// to the super user only when the rights equal AllRights.

#include "common/Session.h"
#include "data/DbError.h"

#include <QStringList>
#include <QtGlobal>

// The rights of a super user: every bit set.
inline constexpr quint32 AllRights = 0xFFFFFFFFu;

namespace rights {
inline constexpr quint32 None = 0;
inline constexpr quint32 OrderEntry = 0x1;            // 订单登记
inline constexpr quint32 ContactCustomer = 0x2;       // 联系客户
inline constexpr quint32 PaymentShipping = 0x4;       // 收款发货
inline constexpr quint32 ConfirmCompletion = 0x8;     // 确认完成
inline constexpr quint32 EditTrade = 0x10;            // 编辑交易信息
inline constexpr quint32 EditCustomer = 0x20;         // 编辑客户信息
inline constexpr quint32 TradeSearch = 0x40;          // 交易查询
inline constexpr quint32 ChangeTradeState = 0x80;     // 改变交易状态
inline constexpr quint32 StockQuery = 0x100;          // 库存查询
inline constexpr quint32 StockInOut = 0x200;          // 出库入库
inline constexpr quint32 ViewStatistics = 0x400;      // 察看统计信息
inline constexpr quint32 DirectoryQuery = 0x800;      // 基本目录查询
inline constexpr quint32 DirectoryEdit = 0x1000;      // 基本目录修改
inline constexpr quint32 MailHistory = 0x2000;        // 历史邮件查询
inline constexpr quint32 DirectSale = 0x4000;         // 直接销售
inline constexpr quint32 ReturnVisit = 0x8000;        // 业务回访
inline constexpr quint32 VisitHistory = 0x10000;      // 历史回访查询
inline constexpr quint32 CashBook = 0x20000;          // 日常收支
inline constexpr quint32 BankLedger = 0x40000;        // 银行帐
inline constexpr quint32 Stocktaking = 0x80000;       // 库存盘点
inline constexpr quint32 ViewPurchasePrice = 0x100000; // 查看货品进货价
inline constexpr quint32 EditTemplates = 0x200000;    // 编辑模板
inline constexpr quint32 CustomerQuery = 0x400000;    // 查询客户资料
inline constexpr quint32 PurchaseOrders = 0x800000;   // 查看货品采购单
inline constexpr quint32 SuperUser = 0xFFFFFFFFu;     // reserved to the super user (AllRights)
} // namespace rights

// The 24 right columns of 用户管理, in the order of their bits.
const QStringList& RightColumns();

// The answer to a missing right: "您没有此项操作权限！".
class RightDenied : public AppError {
public:
    RightDenied();
};

bool HasRight(const Session& session, quint32 bit);
bool HasAllRights(const Session& session);
// A requirement as the menu names it: none, one right's bit, or rights::SuperUser.
bool Granted(const Session& session, quint32 required);
// Throw RightDenied unless granted.
void RequireRight(const Session& session, quint32 required);
