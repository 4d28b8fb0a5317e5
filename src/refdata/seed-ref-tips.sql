-- The tips of "日积月累". Each one names a key, a menu item or a habit that this program really has;
-- when a function moves or changes its key, its tip changes with it.

INSERT INTO 日积月累 (内容) VALUES ('一笔交易分四步：订单登记、联系客户、收款发货、等待完成。在“交易”菜单里，这四步依次对应 F1、F2、F3、F4。');
INSERT INTO 日积月累 (内容) VALUES ('主窗口上方的按钮“一.订单登记”到“四.等待完成”与“交易”菜单的四步相同，点一下就能进入对应的一步。');
INSERT INTO 日积月累 (内容) VALUES ('按 F6 打开“交易查询”，可以查找以前登记过的交易。');
INSERT INTO 日积月累 (内容) VALUES ('顾客当面付款买货时，用“交易”菜单里的“现款销售”（F7）。');
INSERT INTO 日积月累 (内容) VALUES ('按 F5 打开“客户管理”；新客户也可以从“客户”菜单的“新建客户”直接登记。');
INSERT INTO 日积月累 (内容) VALUES ('想知道某件货品还剩多少，按 F9 查看“当前库存”。');
INSERT INTO 日积月累 (内容) VALUES ('进货用“货品入库”（F10），不经交易的出货用“货品出库”（F11）；以前的单据在“入库单据”（Ctrl+I）和“出库单据”（Ctrl+O）里查看。');
INSERT INTO 日积月累 (内容) VALUES ('按 Ctrl+B（“系统”菜单的“数据备份”）随时备份数据。备份要放在另一块磁盘或 U 盘上才算真正安全。');
INSERT INTO 日积月累 (内容) VALUES ('店铺、交易方式、收款方式、发货方式、计量单位等目录都在“目录”菜单里；客户分类和会员分级在“客户”菜单里，货品分类在“货品”菜单里。');
INSERT INTO 日积月累 (内容) VALUES ('目录里的名称不分大小写、不计前后空格：已有“Taobao”时，再添加“ taobao ”会被提示名称重复。');
INSERT INTO 日积月累 (内容) VALUES ('修改目录需要“基本目录修改”权限，没有这项权限的操作员只能查看。权限在“系统”菜单的“用户管理”里由超级用户分配。');
INSERT INTO 日积月累 (内容) VALUES ('目录窗口的按钮带有快捷键：Alt+N 新建，Alt+M 修改，Alt+D 删除；新建或修改时按钮变成“保存”，按 Alt+S 保存。');
INSERT INTO 日积月累 (内容) VALUES ('按 Ctrl+Z 打开“邮编区号对照”，输入省名、城市、区号或邮编的任意一部分，列表随输入即时筛选。');
INSERT INTO 日积月累 (内容) VALUES ('“邮编区号对照”窗口的“导入”可以读入一个四列（省、地区、区号、邮编）的 CSV 文件，补全整张邮编表。');
INSERT INTO 日积月累 (内容) VALUES ('“工具”菜单的“邮票贴法”告诉您邮资该贴哪些邮票：输入金额后点“查询”，26 元以上按每 26 元贴三张 8 元和一张 2 元计算；在金额框里直接回车，则 16 元以上按每 16 元贴两张 8 元计算。');
INSERT INTO 日积月累 (内容) VALUES ('按 Ctrl+N 或主窗口的“记事”按钮打开记事本，可以为一条记事设置提醒时间。');
INSERT INTO 日积月累 (内容) VALUES ('按 F12 打开系统里安装的计算器程序。');
INSERT INTO 日积月累 (内容) VALUES ('按 Ctrl+M 查看“月经营历程”；“统计”菜单里还有业务排行、商品销售排行和客户排行等统计。');
INSERT INTO 日积月累 (内容) VALUES ('数据用久了，可以在“工具”菜单里运行“优化数据库”，让数据文件更紧凑。');
INSERT INTO 日积月累 (内容) VALUES ('不想每次启动都看到这些提示？取消本窗口左下的“启动时显示”即可；以后仍可从“帮助”菜单的“日积月累”打开。');
INSERT INTO 日积月累 (内容) VALUES ('按 Ctrl+E 退出程序。');
