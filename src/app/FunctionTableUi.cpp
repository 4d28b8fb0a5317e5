/*
 * Builds the one table of functions the main window offers in its menus and its button row, and
 * ties each function to the window or action behind it. buildTable lists the rows through win,
 * special, button and their wrappers, where a row names its window by a class string only.
 * MainFunctions then looks that string up in windowFactories and stores the result in create, so a
 * row can be opened without knowing the window's C++ type. Rows marked OpenAs::Special carry an
 * action instead. The table is built once, on first use; FindMainFunction returns pointers into
 * it.
 */
#include "app/FunctionTableUi.h"

#include "admin/TForm_About.h"
#include "admin/TForm_init.h"
#include "admin/TForm_MyURL.h"
#include "admin/TForm_feedback.h"
#include "admin/TForm_help.h"
#include "admin/TForm_memolist.h"
#include "admin/TForm_notes.h"
#include "app/MaintenanceUi.h"
#include "app/TForm_main.h"
#include "common/Globals.h"
#include "common/Msg.h"
#include "common/PlaceholderWidget.h"
#include "common/Rights.h"
#include "common/ShellWidget.h"
#include "common/WebAddresses.h"

#include "admin/TForm_database.h"
#include "admin/TForm_Code.h"
#include "admin/TForm_ShopList.h"
#include "admin/TForm_customerclassList.h"
#include "admin/TForm_mailsend.h"
#include "admin/TForm_storeroomList.h"
#include "admin/TForm_study.h"
#include "admin/TForm_tradestyle_list.h"
#include "customers/TForm_Customer.h"
#include "customers/TForm_HYDJ.h"
#include "customers/TForm_DefineModel.h"
#include "customers/TForm_SM.h"
#include "customers/TForm_smTemplate.h"
#include "customers/TForm_backsee.h"
#include "customers/TForm_BackSeeSh.h"
#include "customers/TForm_mailGroup.h"
#include "customers/TForm_mailHistory.h"
#include "customers/TForm_mailset.h"
#include "customers/TForm_Stacustomer_times.h"
#include "customers/TForm_addcustomer.h"
#include "customers/TForm_staCustomer_contribute.h"
#include "import/DataImportUi.h"
#include "import/TakeOverUi.h"
#include "html/TForm_HTML_template.h"
#include "reports/TForm_GoodsOrder.h"
#include "reports/TForm_customerorder.h"
#include "reports/TForm_PrintTemplate.h"
#include "reports/TForm_reportEdit.h"
#include "sales/TForm_IncomeAndExpenses.h"
#include "sales/TForm_IncomingAndExpenses_Item.h"
#include "sales/TForm_bank.h"
#include "sales/TForm_sell.h"
#include "reports/TForm_sta.h"
#include "reports/TForm_staChart.h"
#include "reports/TForm_staCustomer.h"
#include "reports/TForm_staCustomerIncrease.h"
#include "reports/TForm_staDay.h"
#include "reports/TForm_staGoods.h"
#include "reports/TForm_staMonth.h"
#include "reports/TForm_staStock.h"
#include "stock/TForm_GoodsClass.h"
#include "stock/TForm_UnitList.h"
#include "stock/TForm_goodsList.h"
#include "stock/BillBrowserWidget.h"
#include "stock/TForm_StockIN.h"
#include "stock/TForm_StockOUT.h"
#include "stock/TForm_provide.h"
#include "stock/TForm_stastockin.h"
#include "stock/TForm_viewstock.h"
#include "stock/TForm_order.h"
#include "stock/TForm_PD.h"
#include "stock/TForm_PDHistory.h"
#include "trade/TForm_RcvMoneyStyle.h"
#include "trade/TForm_TradeOver.h"
#include "trade/TForm_TradeSearch.h"
#include "trade/TForm_contact.h"
#include "trade/TForm_gatheringconsigment.h"
#include "trade/TForm_sndgoods_style.h"
#include "trade/TForm_tradeorder.h"

#include <QDialog>

using namespace Qt::Literals::StringLiterals;
using namespace rights;

namespace {

// A function opened through a window of its own.
MainFunction win(const QString& menu, const QString& item, const QString& key, quint32 right, OpenAs as,
                 const QString& status, const QString& windowClass, const QString& caption)
{
    // create is not set here: MainFunctions fills it from windowClass once all rows exist, unless
    // breakdown has set it before. objectName is left alone too; button adds it for the button
    // row.
    MainFunction f;
    f.menu = menu;
    // The text FindMainFunction searches for. It is independent of status and caption, which may
    // word the same function differently: the F7 row has the item 现款销售, the status 直接销售 and the
    // caption 商品出售. Rewording a caption does not affect the search, rewording an item does.
    f.item = item;
    // A row that passes {} or an empty string gets an empty key sequence, which means no shortcut.
    f.key = QKeySequence(key);
    // Only recorded: none of the functions here compares it with the rights of a user, so whatever
    // opens a row has to do that.
    f.right = right;
    f.as = as;
    f.status = status;
    f.windowClass = windowClass;
    f.caption = caption;
    return f;
}

// A function that runs an action of its own.
MainFunction special(const QString& menu, const QString& item, const QString& key, quint32 right,
                     const QString& status, std::function<void(TForm_main*)> action)
{
    // windowClass and caption stay at their defaults; a row that needs them, such as the one from
    // dataImport, sets them on the returned value.
    MainFunction f;
    f.menu = menu;
    f.item = item;
    f.key = QKeySequence(key);
    f.right = right;
    // This mark makes MainFunctions skip the factory lookup, so create stays empty and action is
    // what a caller has to run for such a row.
    f.as = OpenAs::Special;
    f.status = status;
    // The function object came in by value, so moving it hands over what it captured, such as the
    // button name from pressButton, without another copy.
    f.action = std::move(action);
    return f;
}

// 系统 > 数据导入: the import dialog, then the goods or the customer import window.
MainFunction dataImport(const QString& menu)
{
    MainFunction f = special(menu, u"数据导入"_s, {}, SuperUser, {}, [](TForm_main* main) { OpenDataImport(main); });
    // Added by hand because special takes neither. They name the window but do not lead to a
    // factory: the row remains Special, and OpenDataImport does the opening.
    f.windowClass = u"TForm_dataInput"_s;
    f.caption = u"数据导入"_s;
    return f;
}

// 系统 > 升级1.6版本数据: the upgrade word, the old installation, then the upgrade dialog.
MainFunction oldVersionUpgrade(const QString& menu)
{
    MainFunction f = special(menu, u"升级1.6版本数据"_s, {}, SuperUser, {},
                             [](TForm_main* main) { OpenOldVersionUpgrade(main); });
    // As in dataImport, the class only names the window. TForm_upgrade has no line in
    // windowFactories and needs none while the row is Special.
    f.windowClass = u"TForm_upgrade"_s;
    f.caption = u"升级1.6版本数据"_s;
    return f;
}

// One of the four breakdown pies: the same window, told its kind.
MainFunction breakdown(MainFunction f, const QString& chartKind)
{
    // Setting create here makes MainFunctions leave the row alone. That is needed because the four
    // rows share the class TForm_staChart, and a lookup by class could not tell them apart; the
    // class is not among the factories either. The kind is captured by copy, since the function
    // lives on in the table long after the reference parameter has gone. The main window is
    // ignored, so the chart starts without a parent, like the other function windows.
    f.create = [chartKind](TForm_main*) -> QWidget* { return new TForm_staChart(chartKind); };
    return f;
}

// A row for a button rather than a menu line: a win row with empty menu and key, plus the object
// name that identifies the button. The pressButton rows refer to the same names, so the two sides
// must agree: F2 presses SpeedButton3, which is the row 二.联系客户.
MainFunction button(const QString& objectName, const QString& item, quint32 right, OpenAs as, const QString& status,
                    const QString& windowClass, const QString& caption)
{
    MainFunction f = win(QString(), item, QString(), right, as, status, windowClass, caption);
    f.objectName = objectName;
    return f;
}

// A line of the 交易 menu that opens nothing itself but has the main window press a button by object
// name. The numbers are one apart, because SpeedButton1 is the notes button: step 1 on F1 presses
// SpeedButton2, step 4 on F4 presses SpeedButton5. The menu row itself carries None as its right,
// while the button's own row holds the real one, for example OrderEntry for SpeedButton2.
MainFunction pressButton(const QString& item, const QString& key, const QString& buttonName)
{
    // The menu text is written out here and must stay equal to trade in buildTable, or the four
    // steps would name another menu than the rest of the 交易 rows. The button name is captured by
    // copy because the action outlives this call.
    MainFunction f = special(u"交易[&B]"_s, item, key, None, QString(),
                             [buttonName](TForm_main* main) { main->pressButton(buttonName); });
    return f;
}

// Lists all rows in a fixed order: menu by menu, then the button row. The order matters in two
// places: FindMainFunction takes the first row with a matching item, and the last lines here
// address rows by their distance from the end. The result is still incomplete, since the win rows
// get their create only in MainFunctions.
QList<MainFunction> buildTable()
{
    // One variable per menu, so that all its rows carry exactly the same text. news serves twice,
    // as the menu and as the item of its single row.
    const QString sys = u"系统[&S]"_s, dir = u"目录[&L]"_s, goods = u"货品[&G]"_s, trade = u"交易[&B]"_s,
                  cust = u"客户[&C]"_s, acct = u"帐务[&U]"_s, stat = u"统计[&A]"_s, mail = u"邮件[&E]"_s,
                  tmpl = u"模板[&M]"_s, tools = u"工具[&T]"_s, news = u"商情速递[&D]"_s, help = u"帮助[&H]"_s;
    const auto C = OpenAs::Child;
    const auto D = OpenAs::Dialog;

    // In a win row the texts come in the order menu, item, key, then right and way of opening,
    // then status, window class and caption. The class string decides what opens, and it need not
    // resemble the item: 用户管理 opens TForm_storeroomList. Two rows may share a class, as 记事本 in the
    // 工具 menu and 记事 in the button row both do with TForm_notes; each call of their factory makes
    // a new window.
    QList<MainFunction> t{
        win(sys, u"系统初始化"_s, {}, SuperUser, D, u" 系统初始化"_s, u"TForm_init"_s, u"数据初始化"_s),
        win(sys, u"系统设置"_s, {}, SuperUser, D, u" 系统设置"_s, u"TForm_memolist"_s, u"系统设置"_s),
        special(sys, u"数据备份"_s, u"Ctrl+B"_s, None, u" 数据备份"_s, DataBackup),
        special(sys, u"数据恢复"_s, {}, SuperUser, u" 数据恢复"_s, DataRestore),
        dataImport(sys),
        win(sys, u"后台数据库"_s, u"Ctrl+D"_s, SuperUser, C, u" 后台数据库"_s, u"TForm_database"_s, u"后台数据库"_s),
        win(sys, u"用户管理"_s, {}, SuperUser, D, u" 用户管理"_s, u"TForm_storeroomList"_s, u"用户管理"_s),
        oldVersionUpgrade(sys),
        special(sys, u"退出"_s, u"Ctrl+E"_s, None, {}, [](TForm_main* main) { main->close(); }),

        win(dir, u"店铺目录"_s, {}, DirectoryQuery, C, u" 店铺目录"_s, u"TForm_ShopList"_s, u"店铺目录"_s),
        win(dir, u"供应商目录"_s, {}, DirectoryQuery, C, u" 供应商目录"_s, u"TForm_provide"_s, u"供应商目录"_s),
        win(dir, u"收支项目目录"_s, {}, DirectoryQuery, C, u" 收支项目目录"_s, u"TForm_IncomingAndExpenses_Item"_s,
            u"收支项目"_s),
        win(dir, u"计量单位目录"_s, {}, DirectoryQuery, C, u" 计量单位目录"_s, u"TForm_UnitList"_s, u"计量单位目录"_s),
        win(dir, u"收款方式目录"_s, {}, DirectoryQuery, C, u" 收款方式目录"_s, u"TForm_RcvMoneyStyle"_s, u"收款方式"_s),
        win(dir, u"发货方式目录"_s, {}, DirectoryQuery, C, u" 发货方式目录"_s, u"TForm_sndgoods_style"_s, u"发货方式"_s),
        win(dir, u"交易方式目录"_s, {}, DirectoryQuery, C, u" 交易方式目录"_s, u"TForm_tradestyle_list"_s,
            u"交易方式目录"_s),

        win(goods, u"货品分类"_s, {}, DirectoryQuery, C, u" 商品分类目录"_s, u"TForm_GoodsClass"_s, u"商品分类目录"_s),
        win(goods, u"货品目录"_s, {}, DirectoryQuery, C, u" 商品目录"_s, u"TForm_goodsList"_s, u"商品目录"_s),
        win(goods, u"当前库存"_s, u"F9"_s, StockQuery, C, u" 当前库存"_s, u"TForm_viewstock"_s, u"当前库存"_s),
        win(goods, u"货品入库"_s, u"F10"_s, StockInOut, C, u" 货品入库"_s, u"TForm_StockIN"_s, u"商品入库"_s),
        win(goods, u"货品出库"_s, u"F11"_s, StockInOut, C, u" 货品出库"_s, u"TForm_StockOUT"_s, u"商品出库"_s),
        win(goods, u"货品采购单"_s, {}, PurchaseOrders, C, u" 货品采购单"_s, u"TForm_order"_s, u"采购单"_s),
        win(goods, u"库存盘点"_s, {}, Stocktaking, C, u" 库存盘点"_s, u"TForm_PD"_s, u"库存盘点"_s),
        win(goods, u"入库单据"_s, u"Ctrl+I"_s, StockQuery, C, u" 入库单据查询"_s, u"TForm_bill_IN"_s, u"入库单"_s),
        win(goods, u"出库单据"_s, u"Ctrl+O"_s, StockQuery, C, u" 出库单据查询"_s, u"TForm_billSh"_s, u"出库单"_s),
        win(goods, u"历史盘点"_s, {}, Stocktaking, C, u" 历史盘点"_s, u"TForm_PDHistory"_s, u"历史盘点"_s),

        pressButton(u"第一步.订单登记"_s, u"F1"_s, u"SpeedButton2"_s),
        pressButton(u"第二步.联系客户"_s, u"F2"_s, u"SpeedButton3"_s),
        pressButton(u"第三步.收款发货"_s, u"F3"_s, u"SpeedButton4"_s),
        pressButton(u"第四步.等待完成"_s, u"F4"_s, u"SpeedButton5"_s),
        win(trade, u"现款销售"_s, u"F7"_s, DirectSale, C, u" 直接销售"_s, u"TForm_sell"_s, u"商品出售"_s),
        win(trade, u"业务回访"_s, {}, ReturnVisit, OpenAs::ChildNormal, u" 业务回访"_s, u"TForm_backsee"_s,
            u"客户回访"_s),
        win(trade, u"交易查询"_s, u"F6"_s, TradeSearch, C, u" 交易查询"_s, u"TForm_TradeSearch"_s, u"交易查询"_s),
        win(trade, u"历史回访"_s, {}, VisitHistory, C, u" 回访查询"_s, u"TForm_BackSeeSh"_s, u"历史回访"_s),

        win(cust, u"客户管理"_s, u"F5"_s, CustomerQuery, C, u" 客户查询"_s, u"TForm_Customer"_s, u"客户信息"_s),
        win(cust, u"客户分类"_s, {}, DirectoryQuery, C, u" 客户分类目录"_s, u"TForm_customerclassList"_s,
            u"客户分类目录"_s),
        win(cust, u"会员分级"_s, {}, DirectoryQuery, C, u" 会员等级目录"_s, u"TForm_HYDJ"_s, u"会员等级"_s),
        win(cust, u"新建客户"_s, {}, EditCustomer, D, u" 新建客户"_s, u"TForm_addcustomer"_s, u"新增客户"_s),

        win(acct, u"日常收支"_s, {}, CashBook, C, u" 日常收支"_s, u"TForm_IncomeAndExpenses"_s, u"日常收支"_s),
        win(acct, u"银行帐"_s, {}, BankLedger, C, u" 银行帐"_s, u"TForm_bank"_s, u"银行帐"_s),

        win(stat, u"当前情况"_s, {}, ViewStatistics, OpenAs::DialogFreesCurrent, u" 当前情况"_s, u"TForm_sta"_s,
            u"统计分析"_s),
        win(stat, u"日经营历程"_s, {}, ViewStatistics, C, u" 日经营情况"_s, u"TForm_staDay"_s, u"日经营历程"_s),
        win(stat, u"月经营历程"_s, u"Ctrl+M"_s, ViewStatistics, C, u" 月度情况"_s, u"TForm_staMonth"_s, u"月经营历程"_s),
        win(stat, u"业务排行"_s, {}, ViewStatistics, C, u" 业务排行"_s, u"TForm_tradeorder"_s, u"业务排行"_s),
        win(stat, u"商品销售排行"_s, {}, ViewStatistics, C, u" 商品排行"_s, u"TForm_GoodsOrder"_s, u"商品排行"_s),
        win(stat, u"货品进价波动曲线"_s, {}, StockInOut, C, u" 货品进价统计"_s, u"TForm_stastockin"_s,
            u"货品进价统计"_s),
        win(stat, u"售出商品分布统计"_s, {}, ViewStatistics, C, u" 售出商品统计"_s, u"TForm_staGoods"_s,
            u"售出商品分布"_s),
        win(stat, u"在库货品分布统计"_s, {}, ViewStatistics, C, u" 在库商品统计"_s, u"TForm_staStock"_s,
            u"库存分布统计"_s),
        win(stat, u"客户排行"_s, {}, ViewStatistics, C, u" 客户排行"_s, u"TForm_customerorder"_s, u"月度客户排行"_s),
        win(stat, u"客户分布统计"_s, {}, ViewStatistics, C, u" 客户分布统计"_s, u"TForm_staCustomer"_s,
            u"客户分布统计"_s),
        win(stat, u"客户增长情况"_s, {}, ViewStatistics, C, u" 客户增长（月度）"_s, u"TForm_staCustomerIncrease"_s,
            u"新增客户情况"_s),
        win(stat, u"客户贡献分析"_s, {}, ViewStatistics, C, u" 客户贡献分析"_s, u"TForm_staCustomer_contribute"_s,
            u"客户贡献统计"_s),
        win(stat, u"客户重复购买统计"_s, {}, ViewStatistics, C, u" 客户重复购买统计"_s, u"TForm_Stacustomer_times"_s,
            u"客户重复购买统计"_s),
        // The four pie charts are one window told its kind (ChartKind) before it shows the current month;
        // its caption names the breakdown.
        breakdown(win(stat, u"发货方式统计"_s, {}, ViewStatistics, C, u" 发货方式统计"_s, u"TForm_staChart"_s,
                            u"统计－按发货方式"_s),
                  u"SENDSTYLE"_s),
        breakdown(win(stat, u"按交易方式统计"_s, {}, ViewStatistics, C, u" 交易方式统计"_s, u"TForm_staChart"_s,
                            u"统计－按交易方式"_s),
                  u"TRADESTYLE"_s),
        breakdown(win(stat, u"付款方式统计"_s, {}, ViewStatistics, C, u" 付款方式统计"_s, u"TForm_staChart"_s,
                            u"统计－按付款方式"_s),
                  u"PAYSTYLE"_s),
        breakdown(win(stat, u"店铺情况统计"_s, {}, ViewStatistics, C, u" 店铺情况统计"_s, u"TForm_staChart"_s,
                            u"统计－按店铺"_s),
                  u"SHOP"_s),

        win(mail, u"邮件设置"_s, {}, SuperUser, D, u" 邮件账号设置"_s, u"TForm_mailset"_s, u"邮件设置"_s),
        win(mail, u"历史邮件"_s, {}, MailHistory, C, u" 历史邮件"_s, u"TForm_mailHistory"_s, u"历史邮件"_s),
        win(mail, u"新建"_s, {}, None, D, u" 新建邮件"_s, u"TForm_mailGroup"_s, u"新建邮件"_s),

        win(tmpl, u"邮件模板"_s, {}, EditTemplates, C, u" 邮件模板"_s, u"TForm_DefineModel"_s, u"自定义模板"_s),
        win(tmpl, u"商品描述模板"_s, {}, EditTemplates, C, u" HTML商品描述模板"_s, u"TForm_HTML_template"_s,
            u"商品HTML描述模板"_s),
        win(tmpl, u"快递单模板"_s, {}, EditTemplates, OpenAs::TopLevel, u" 快递单模板"_s, u"TForm_PrintTemplate"_s,
            u"邮单模板"_s),
        win(tmpl, u"手机短信息"_s, {}, EditTemplates, C, u" 手机短信模板"_s, u"TForm_smTemplate"_s, u"手机短信模板"_s),

        win(tools, u"报表中心"_s, {}, None, OpenAs::DialogNoStatus, {}, u"TForm_reportEdit"_s, u"报表中心"_s),
        special(tools, u"优化数据库"_s, {}, None, u" 优化数据库"_s, CompactDatabase),
        special(tools, u"初始化首拼码"_s, {}, None, {}, RefreshMnemonics),
        win(tools, u"发送短信"_s, u"Ctrl+S"_s, None, D, u" 发送短信"_s, u"TForm_SM"_s, u"手机短信"_s),
        win(tools, u"邮编区号对照"_s, u"Ctrl+Z"_s, None, D, u" 邮编查对"_s, u"TForm_Code"_s, u"邮编/区号/地区—对照"_s),
        win(tools, u"邮票贴法"_s, {}, None, D, u"邮票贴法"_s, u"TForm_mailsend"_s, u"邮票贴法"_s),
        win(tools, u"记事本"_s, u"Ctrl+N"_s, None, D, u" 记事"_s, u"TForm_notes"_s, u"记事本"_s),
        special(tools, u"计算器"_s, u"F12"_s, None, {}, [](TForm_main*) {
            // One list of candidate programs for different desktops. A false result is answered
            // with a message, so that the key does not seem dead on a machine without any of them.
            if (!StartFirstProgram({u"gnome-calculator"_s, u"kcalc"_s, u"mate-calc"_s, u"galculator"_s,
                                    u"qalculate-gtk"_s, u"xcalc"_s}))
                Msg::info(u"没有找到计算器程序。"_s);
        }),
        win(tools, u"我的链接"_s, u"Ctrl+U"_s, None, D, u" 我的链接"_s, u"TForm_MyURL"_s, u"我的链接"_s),

        special(news, news, {}, None, {}, [](TForm_main* main) { main->showNews(); }),

        // The manual is built into the program and shown in a window of its own.
        special(help, u"主题"_s, u"F8"_s, None, {}, [](TForm_main* main) { TForm_help::Open(main, u"index.html"_s); }),
        win(help, u"日积月累"_s, {}, None, OpenAs::DialogNoStatus, {}, u"TForm_study"_s, u"日积月累"_s),
        win(help, u"意见反馈"_s, {}, None, D, u" 意见反馈"_s, u"TForm_feedback"_s, u"用户反馈"_s),
        special(help, u"发布网站"_s, {}, None, {}, [](TForm_main*) { OpenMakerPage(MakerSiteAddress()); }),
        special(help, u"HTML教程"_s, {}, None, {}, [](TForm_main* main) { TForm_help::Open(main, u"html.html"_s); }),
        special(help, u"what's new"_s, {}, None, {},
                [](TForm_main*) { OpenMakerPage(MakerPage(u"/index.asp?Page=News"_s)); }),
        win(help, u"关于"_s, {}, None, OpenAs::DialogNoStatus, {}, u"TForm_About"_s, u"关于"_s),

        // The button row.
        button(u"SpeedButton1"_s, u"记事"_s, None, D, u" 记事"_s, u"TForm_notes"_s, u"记事本"_s),
        special({}, u"一.订单登记"_s, {}, OrderEntry, u" 交易登记"_s, [](TForm_main* main) { main->showRegistration(); }),
        button(u"SpeedButton3"_s, u"二.联系客户"_s, ContactCustomer, C, u" 联系客户"_s, u"TForm_contact"_s,
               u"联系客户"_s),
        button(u"SpeedButton4"_s, u"三.收款发货"_s, PaymentShipping, C, u" 收款发货"_s, u"TForm_gatheringconsigment"_s,
               u"收款发货"_s),
        button(u"SpeedButton5"_s, u"四.等待完成"_s, ConfirmCompletion, C, u" 结束交易"_s, u"TForm_TradeOver"_s,
               u"等待完成"_s),
        special({}, u"退出"_s, {}, None, {}, [](TForm_main* main) { main->close(); }),
    };
    // special has no parameter for an object name, so the two Special rows of the button row get
    // theirs here, found by counting from the end. The last five rows are 一.订单登记, 二.联系客户, 三.收款发货,
    // 四.等待完成 and 退出, so size - 5 is the first of them and size - 1 the last. Adding, removing or
    // moving a row among these five, or appending one after them, requires adjusting both offsets,
    // or the names land on the wrong rows without any error.
    t[t.size() - 5].objectName = u"SpeedButton2"_s;
    t[t.size() - 1].objectName = u"SpeedButton6"_s;
    return t;
}

// Turns a window type into a function that creates it, so that types with different constructors
// fit into one map. Calling make builds no window; that happens each time the returned function
// runs, and the pointer then belongs to the caller unless the main window was given as parent.
template <typename Window>
std::function<QWidget*(TForm_main*)> make()
{
    return [](TForm_main* main) -> QWidget* {
        // Decided at compile time, and the branch not taken is not instantiated. A function window
        // therefore needs only a default constructor, while a class derived from QDialog needs one
        // that accepts the main window.
        if constexpr (std::is_base_of_v<QDialog, Window>)
            return new Window(main); // a dialog, owned by the main window
        else
            return new Window;       // a function window, parented as it is shown
    };
}

// The windows that exist, by class. A function whose class is missing here opens a placeholder.
const QHash<QString, std::function<QWidget*(TForm_main*)>>& windowFactories()
{
    // The keys must match the windowClass texts of buildTable letter for letter; a misspelt one
    // still compiles and only leaves the row's create empty. A new window thus needs a row there
    // and a line here. TForm_staChart is absent because its constructor is given a chart kind,
    // which breakdown supplies.
    static const QHash<QString, std::function<QWidget*(TForm_main*)>> factories{
        {u"TForm_init"_s, make<TForm_init>()},
        {u"TForm_memolist"_s, make<TForm_memolist>()},
        {u"TForm_GoodsClass"_s, make<TForm_GoodsClass>()},
        {u"TForm_UnitList"_s, make<TForm_UnitList>()},
        {u"TForm_ShopList"_s, make<TForm_ShopList>()},
        {u"TForm_tradestyle_list"_s, make<TForm_tradestyle_list>()},
        {u"TForm_customerclassList"_s, make<TForm_customerclassList>()},
        {u"TForm_HYDJ"_s, make<TForm_HYDJ>()},
        {u"TForm_goodsList"_s, make<TForm_goodsList>()},
        {u"TForm_HTML_template"_s, make<TForm_HTML_template>()},
        {u"TForm_provide"_s, make<TForm_provide>()},
        {u"TForm_viewstock"_s, make<TForm_viewstock>()},
        {u"TForm_StockIN"_s, make<TForm_StockIN>()},
        {u"TForm_StockOUT"_s, make<TForm_StockOUT>()},
        {u"TForm_bill_IN"_s, make<TForm_bill_IN>()},
        {u"TForm_billSh"_s, make<TForm_billSh>()},
        {u"TForm_reportEdit"_s, make<TForm_reportEdit>()},
        {u"TForm_PrintTemplate"_s, make<TForm_PrintTemplate>()},
        {u"TForm_Code"_s, make<TForm_Code>()},
        {u"TForm_mailsend"_s, make<TForm_mailsend>()},
        {u"TForm_study"_s, make<TForm_study>()},
        {u"TForm_RcvMoneyStyle"_s, make<TForm_RcvMoneyStyle>()},
        {u"TForm_sndgoods_style"_s, make<TForm_sndgoods_style>()},
        {u"TForm_contact"_s, make<TForm_contact>()},
        {u"TForm_gatheringconsigment"_s, make<TForm_gatheringconsigment>()},
        {u"TForm_TradeOver"_s, make<TForm_TradeOver>()},
        {u"TForm_TradeSearch"_s, make<TForm_TradeSearch>()},
        {u"TForm_database"_s, make<TForm_database>()},
        {u"TForm_storeroomList"_s, make<TForm_storeroomList>()},
        {u"TForm_notes"_s, make<TForm_notes>()},
        {u"TForm_MyURL"_s, make<TForm_MyURL>()},
        {u"TForm_feedback"_s, make<TForm_feedback>()},
        {u"TForm_mailset"_s, make<TForm_mailset>()},
        {u"TForm_mailHistory"_s, make<TForm_mailHistory>()},
        {u"TForm_mailGroup"_s, make<TForm_mailGroup>()},
        {u"TForm_DefineModel"_s, make<TForm_DefineModel>()},
        {u"TForm_smTemplate"_s, make<TForm_smTemplate>()},
        {u"TForm_SM"_s, make<TForm_SM>()},
        {u"TForm_backsee"_s, make<TForm_backsee>()},
        {u"TForm_BackSeeSh"_s, make<TForm_BackSeeSh>()},
        {u"TForm_Customer"_s, make<TForm_Customer>()},
        {u"TForm_addcustomer"_s, make<TForm_addcustomer>()},
        {u"TForm_staCustomer_contribute"_s, make<TForm_staCustomer_contribute>()},
        {u"TForm_Stacustomer_times"_s, make<TForm_Stacustomer_times>()},
        {u"TForm_IncomingAndExpenses_Item"_s, make<TForm_IncomingAndExpenses_Item>()},
        {u"TForm_sell"_s, make<TForm_sell>()},
        {u"TForm_bank"_s, make<TForm_bank>()},
        {u"TForm_IncomeAndExpenses"_s, make<TForm_IncomeAndExpenses>()},
        {u"TForm_sta"_s, make<TForm_sta>()},
        {u"TForm_staDay"_s, make<TForm_staDay>()},
        {u"TForm_staMonth"_s, make<TForm_staMonth>()},
        {u"TForm_tradeorder"_s, make<TForm_tradeorder>()},
        {u"TForm_GoodsOrder"_s, make<TForm_GoodsOrder>()},
        {u"TForm_customerorder"_s, make<TForm_customerorder>()},
        {u"TForm_staGoods"_s, make<TForm_staGoods>()},
        {u"TForm_staStock"_s, make<TForm_staStock>()},
        {u"TForm_stastockin"_s, make<TForm_stastockin>()},
        {u"TForm_staCustomer"_s, make<TForm_staCustomer>()},
        {u"TForm_staCustomerIncrease"_s, make<TForm_staCustomerIncrease>()},
        {u"TForm_About"_s, make<TForm_About>()},
        {u"TForm_order"_s, make<TForm_order>()},
        {u"TForm_PD"_s, make<TForm_PD>()},
        {u"TForm_PDHistory"_s, make<TForm_PDHistory>()},
    };
    return factories;
}

} // namespace

// The table all callers share. Because it is a static that does not change after its construction,
// references to it and pointers to its rows stay valid until the program ends.
const QList<MainFunction>& MainFunctions()
{
    // The lambda runs once, on the first call, and completes the rows before the table becomes
    // const, so no caller sees a row whose factory is still to come.
    static const QList<MainFunction> table = [] {
        QList<MainFunction> t = buildTable();
        // Two kinds of row are passed over: those with a create of their own, from breakdown, and
        // the Special ones, which run an action. For the others value() gives an empty function
        // when the class is unknown, so create has to be tested before it is called;
        // MakePlaceholder covers that case.
        for (MainFunction& f : t)
            if (!f.create && f.as != OpenAs::Special)
                f.create = windowFactories().value(f.windowClass);
        return t;
    }();
    return table;
}

// Finds a row by its exact item text, without the menu. The pointer refers to the shared table and
// must not be deleted.
const MainFunction* FindMainFunction(const QString& item)
{
    // The first match wins, which matters for 退出: it stands both in the 系统 menu and in the button
    // row, and this returns the menu row with Ctrl+E. The button's row, SpeedButton6, cannot be
    // reached by its text.
    for (const MainFunction& f : MainFunctions())
        if (f.item == item)
            return &f;
    // An item that is not in the table is no error here; the caller has to test for null before
    // using the row.
    return nullptr;
}

QWidget* MakePlaceholder(const MainFunction& f, QWidget* owner, bool dialog)
{
    // Class and caption are all the placeholder learns about the function. Rows made by special
    // alone never set them, so this is meant for rows from win or button.
    return MakePlaceholderWindow(f.windowClass, f.caption, owner, dialog);
}
