-- Main data file (db17.mdb): trades, goods and stock, money, settings, operators, customers, mail.
-- Currency columns count ten-thousandths of the money unit; dates are yyyy-MM-dd text.

CREATE TABLE 交易 (
    流水号 INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    交易编号 TEXT COLLATE NOCASE, -- text
    客户编码 TEXT COLLATE NOCASE, -- text
    客户姓名 TEXT COLLATE NOCASE, -- text
    收货人 TEXT COLLATE NOCASE, -- text
    客户要求 TEXT COLLATE NOCASE, -- text
    登记时间 TEXT, -- datetime
    网上成交时间 TEXT, -- date
    收到货款时间 TEXT, -- date
    发货时间 TEXT, -- date
    交易完成时间 TEXT, -- date
    交易状态 TEXT COLLATE NOCASE, -- text
    交易方式 TEXT COLLATE NOCASE, -- text
    所在店铺 TEXT COLLATE NOCASE, -- text
    接受汇款方式 TEXT COLLATE NOCASE, -- text
    发货方式 TEXT COLLATE NOCASE, -- text
    邮寄包裹编号 TEXT COLLATE NOCASE, -- text
    货款合计 INTEGER NOT NULL DEFAULT 0, -- currency
    应收邮资 INTEGER NOT NULL DEFAULT 0, -- currency
    最后成交价 INTEGER NOT NULL DEFAULT 0, -- currency
    实际收费 INTEGER NOT NULL DEFAULT 0, -- currency
    实际邮资 INTEGER NOT NULL DEFAULT 0, -- currency
    其他费用 INTEGER NOT NULL DEFAULT 0, -- currency
    交易费用 INTEGER NOT NULL DEFAULT 0, -- currency
    毛利 INTEGER NOT NULL DEFAULT 0, -- currency
    毛利计算 TEXT COLLATE NOCASE, -- text
    收到货款 INTEGER NOT NULL DEFAULT 0 CHECK (收到货款 IN (0, 1)), -- boolean
    已经发货 INTEGER NOT NULL DEFAULT 0 CHECK (已经发货 IN (0, 1)), -- boolean
    成交通知 INTEGER NOT NULL DEFAULT 0 CHECK (成交通知 IN (0, 1)), -- boolean
    警告处理 INTEGER NOT NULL DEFAULT 0 CHECK (警告处理 IN (0, 1)), -- boolean
    撤销警告提示 INTEGER NOT NULL DEFAULT 0 CHECK (撤销警告提示 IN (0, 1)), -- boolean
    处理天 TEXT COLLATE NOCASE, -- text
    联系情况 TEXT COLLATE NOCASE, -- memo
    备注 TEXT COLLATE NOCASE, -- memo
    交易链接 TEXT COLLATE NOCASE, -- text
    经办人 TEXT COLLATE NOCASE, -- text
    flag INTEGER NOT NULL DEFAULT 0 CHECK (flag IN (0, 1)), -- boolean
    货品到达 INTEGER NOT NULL DEFAULT 0 CHECK (货品到达 IN (0, 1)), -- boolean
    收到好评 INTEGER NOT NULL DEFAULT 0 CHECK (收到好评 IN (0, 1)), -- boolean
    给出好评 INTEGER NOT NULL DEFAULT 0 CHECK (给出好评 IN (0, 1)), -- boolean
    交易纠纷 INTEGER NOT NULL DEFAULT 0 CHECK (交易纠纷 IN (0, 1)), -- boolean
    排行 INTEGER NOT NULL DEFAULT 0, -- integer
    客户编码_zhkey BLOB, -- sortkey
    客户姓名_zhkey BLOB, -- sortkey
    所在店铺_zhkey BLOB -- sortkey
) STRICT;
CREATE UNIQUE INDEX ux_交易_交易编号 ON 交易 (交易编号);
CREATE INDEX ix_交易_交易状态_登记时间 ON 交易 (交易状态, 登记时间);
CREATE INDEX ix_交易_客户编码 ON 交易 (客户编码);
CREATE INDEX ix_交易_交易完成时间 ON 交易 (交易完成时间);
-- The month's figures per customer (the customer ranking) from the index alone.
CREATE INDEX ix_交易_交易完成时间_客户编码 ON 交易 (交易完成时间, 客户编码, 实际收费, 毛利);
CREATE INDEX ix_交易_网上成交时间 ON 交易 (网上成交时间);
-- The trade search lists every trade by 登记时间 when it opens.
CREATE INDEX ix_交易_登记时间 ON 交易 (登记时间);
-- The statistics sum the completed trades of a day, a month or a year: state and date lead, the two
-- sums ride along, so the range is read from the index alone (the state index alone would walk every
-- completed trade). Payments and shipments are counted by their own dates.
CREATE INDEX ix_交易_交易状态_交易完成时间 ON 交易 (交易状态, 交易完成时间, 实际收费, 毛利);
CREATE INDEX ix_交易_收到货款时间 ON 交易 (收到货款时间);
CREATE INDEX ix_交易_发货时间 ON 交易 (发货时间);
-- The home page counts the overdue trades at every start.
CREATE INDEX ix_交易_警告处理 ON 交易 (警告处理, 撤销警告提示);
-- Lists sorted by a name read its sort key (beside the name, written by the data layer) from these.
CREATE INDEX ix_交易_交易状态_客户编码_zhkey ON 交易 (交易状态, 客户编码_zhkey);
CREATE INDEX ix_交易_交易状态_客户姓名_zhkey ON 交易 (交易状态, 客户姓名_zhkey);
CREATE INDEX ix_交易_交易状态_所在店铺_zhkey ON 交易 (交易状态, 所在店铺_zhkey);
-- The lists of every state (the trade search) sort by the names alone.
CREATE INDEX ix_交易_客户编码_zhkey ON 交易 (客户编码_zhkey);
CREATE INDEX ix_交易_客户姓名_zhkey ON 交易 (客户姓名_zhkey);
CREATE INDEX ix_交易_所在店铺_zhkey ON 交易 (所在店铺_zhkey);

CREATE TABLE 货品列表 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    交易编号 TEXT COLLATE NOCASE, -- text
    商品编号 TEXT COLLATE NOCASE, -- text
    名称 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    单价 INTEGER NOT NULL DEFAULT 0, -- currency
    数量 INTEGER NOT NULL DEFAULT 0, -- integer
    折扣 INTEGER NOT NULL DEFAULT 0, -- currency
    合计 INTEGER NOT NULL DEFAULT 0, -- currency
    名称_zhkey BLOB -- sortkey
) STRICT;
CREATE INDEX ix_货品列表_交易编号 ON 货品列表 (交易编号);
CREATE INDEX ix_货品列表_商品编号 ON 货品列表 (商品编号);

-- Shared scratch lines of the order being entered; one set for every station.
CREATE TABLE 登记 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    序号 INTEGER NOT NULL DEFAULT 0, -- integer
    商品编号 TEXT COLLATE NOCASE, -- text
    名称 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    单价 INTEGER NOT NULL DEFAULT 0, -- currency
    数量 INTEGER NOT NULL DEFAULT 0, -- integer
    折扣 INTEGER NOT NULL DEFAULT 0, -- currency
    合计 INTEGER NOT NULL DEFAULT 0, -- currency
    交易编号 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 汇款方式 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    汇款方式 TEXT COLLATE NOCASE, -- text
    银行帐 INTEGER NOT NULL DEFAULT 0 CHECK (银行帐 IN (0, 1)) -- boolean
) STRICT;

CREATE TABLE 发货方式 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    发货方式 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 商店目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    商店名称 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 交易方式目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    交易方式 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 商品目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    商品编号 TEXT COLLATE NOCASE, -- text(20)
    商品名称 TEXT COLLATE NOCASE, -- text(50)
    助记码 TEXT COLLATE NOCASE, -- text
    类别 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    警戒库存 INTEGER NOT NULL DEFAULT 0, -- integer
    零售价 INTEGER NOT NULL DEFAULT 0, -- currency
    进货价 INTEGER NOT NULL DEFAULT 0, -- currency
    会员价 INTEGER NOT NULL DEFAULT 0, -- currency
    批发价 INTEGER NOT NULL DEFAULT 0, -- currency
    条码 TEXT COLLATE NOCASE, -- text
    说明 TEXT COLLATE NOCASE, -- memo
    HTML TEXT COLLATE NOCASE, -- memo
    图片位置 TEXT COLLATE NOCASE, -- text
    flag INTEGER NOT NULL DEFAULT 0 CHECK (flag IN (0, 1)), -- boolean
    本月售出 INTEGER NOT NULL DEFAULT 0, -- integer
    销售额 INTEGER NOT NULL DEFAULT 0, -- integer
    排行 INTEGER NOT NULL DEFAULT 0, -- integer
    商品名称_zhkey BLOB, -- sortkey
    类别_zhkey BLOB -- sortkey
) STRICT;
CREATE UNIQUE INDEX ux_商品目录_商品编号 ON 商品目录 (商品编号);
CREATE INDEX ix_商品目录_商品名称 ON 商品目录 (商品名称);
CREATE INDEX ix_商品目录_助记码 ON 商品目录 (助记码);
CREATE INDEX ix_商品目录_类别 ON 商品目录 (类别);
CREATE INDEX ix_商品目录_条码 ON 商品目录 (条码);
CREATE INDEX ix_商品目录_商品名称_zhkey ON 商品目录 (商品名称_zhkey);
CREATE INDEX ix_商品目录_类别_zhkey ON 商品目录 (类别_zhkey);
CREATE INDEX ix_商品目录_类别_商品名称_zhkey ON 商品目录 (类别, 商品名称_zhkey);

CREATE TABLE 商品分类目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    类别 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 单位目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单位 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 供应商目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    供应商名称 TEXT COLLATE NOCASE, -- text(50)
    联系人 TEXT COLLATE NOCASE, -- text(20)
    电话 TEXT COLLATE NOCASE, -- text(50)
    传真 TEXT COLLATE NOCASE, -- text(20)
    地址 TEXT COLLATE NOCASE, -- text(80)
    邮编 TEXT COLLATE NOCASE, -- text(8)
    电子邮件地址 TEXT COLLATE NOCASE, -- text(50)
    备注 TEXT COLLATE NOCASE -- memo
) STRICT;

CREATE TABLE 图例 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    编号 TEXT COLLATE NOCASE, -- text
    路径 TEXT COLLATE NOCASE, -- text
    flag INTEGER NOT NULL DEFAULT 0 -- integer
) STRICT;
CREATE INDEX ix_图例_编号 ON 图例 (编号);

-- Scratch rows for label printing; prices are kept as the text printed.
CREATE TABLE 条码 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    商品编号 TEXT COLLATE NOCASE, -- text
    商品名称 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    会员价 TEXT COLLATE NOCASE, -- text
    零售价 TEXT COLLATE NOCASE, -- text
    条码 TEXT COLLATE NOCASE -- text
) STRICT;

-- 盘点库存 is text: the empty text marks an item not counted yet.
CREATE TABLE 库存 (
    流水号 INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    商品编号 TEXT COLLATE NOCASE, -- text
    商品名称 TEXT COLLATE NOCASE, -- text
    助记码 TEXT COLLATE NOCASE, -- text
    所属类别 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    库存 INTEGER NOT NULL DEFAULT 0, -- integer
    订货量 INTEGER NOT NULL DEFAULT 0, -- integer
    警戒库存 INTEGER NOT NULL DEFAULT 0, -- integer
    进货单价 INTEGER NOT NULL DEFAULT 0, -- currency
    供应商 TEXT COLLATE NOCASE, -- text
    商品说明 TEXT COLLATE NOCASE, -- memo
    备注 TEXT COLLATE NOCASE, -- memo
    盘点库存 TEXT COLLATE NOCASE, -- text
    flag INTEGER NOT NULL DEFAULT 0 CHECK (flag IN (0, 1)) -- boolean
) STRICT;
CREATE UNIQUE INDEX ux_库存_商品编号 ON 库存 (商品编号);
CREATE INDEX ix_库存_商品名称 ON 库存 (商品名称);
CREATE INDEX ix_库存_助记码 ON 库存 (助记码);

CREATE TABLE 入库单 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单据编号 TEXT COLLATE NOCASE, -- text
    填单时间 TEXT, -- date
    经办人 TEXT COLLATE NOCASE, -- text
    供应商 TEXT COLLATE NOCASE, -- text
    入库原因 TEXT COLLATE NOCASE, -- text
    商品编号 TEXT COLLATE NOCASE, -- text
    商品名称 TEXT COLLATE NOCASE, -- text
    所属类别 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    数量 INTEGER NOT NULL DEFAULT 0, -- integer
    进货单价 INTEGER NOT NULL DEFAULT 0, -- currency
    总金额 INTEGER NOT NULL DEFAULT 0, -- currency
    备注 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_入库单_单据编号 ON 入库单 (单据编号);
CREATE INDEX ix_入库单_商品编号 ON 入库单 (商品编号);
CREATE INDEX ix_入库单_填单时间 ON 入库单 (填单时间);

CREATE TABLE 出库单 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单据编号 TEXT COLLATE NOCASE, -- text
    填单时间 TEXT, -- date
    经办人 TEXT COLLATE NOCASE, -- text
    出库原因 TEXT COLLATE NOCASE, -- text
    商品编号 TEXT COLLATE NOCASE, -- text
    商品名称 TEXT COLLATE NOCASE, -- text
    所属类别 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    数量 INTEGER NOT NULL DEFAULT 0, -- integer
    单价 INTEGER NOT NULL DEFAULT 0, -- currency
    合计 INTEGER NOT NULL DEFAULT 0, -- currency
    备注 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_出库单_单据编号 ON 出库单 (单据编号);
CREATE INDEX ix_出库单_商品编号 ON 出库单 (商品编号);
CREATE INDEX ix_出库单_填单时间 ON 出库单 (填单时间);
-- The stock-out rows of a counter sale name the sale in 备注: the test whether its goods left the stock.
CREATE INDEX ix_出库单_售出 ON 出库单 (备注) WHERE 出库原因 = '售出';

CREATE TABLE 采购单 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单据编号 TEXT COLLATE NOCASE, -- text
    填单时间 TEXT, -- date
    经办人 TEXT COLLATE NOCASE, -- text
    供应商 TEXT COLLATE NOCASE, -- text
    商品编号 TEXT COLLATE NOCASE, -- text
    商品名称 TEXT COLLATE NOCASE, -- text
    所属类别 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    数量 INTEGER NOT NULL DEFAULT 0, -- integer
    进货单价 INTEGER NOT NULL DEFAULT 0, -- currency
    总金额 INTEGER NOT NULL DEFAULT 0, -- currency
    入库 TEXT COLLATE NOCASE, -- text
    备注 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_采购单_单据编号 ON 采购单 (单据编号);
CREATE INDEX ix_采购单_填单时间 ON 采购单 (填单时间);

CREATE TABLE 盘点 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单据编号 TEXT COLLATE NOCASE, -- text
    编号 TEXT COLLATE NOCASE, -- text
    类别 TEXT COLLATE NOCASE, -- text
    名称 TEXT COLLATE NOCASE, -- text
    规格 TEXT COLLATE NOCASE, -- text
    单位 TEXT COLLATE NOCASE, -- text
    仓位 TEXT COLLATE NOCASE, -- text
    库存 INTEGER NOT NULL DEFAULT 0, -- integer
    盘点库存 INTEGER NOT NULL DEFAULT 0, -- integer
    进货单价 INTEGER NOT NULL DEFAULT 0, -- currency
    盈亏数量 INTEGER NOT NULL DEFAULT 0, -- integer
    盈亏金额 INTEGER NOT NULL DEFAULT 0 -- integer
) STRICT;
CREATE INDEX ix_盘点_单据编号 ON 盘点 (单据编号);

CREATE TABLE 盘点单 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    单据编号 TEXT COLLATE NOCASE, -- text
    日期 TEXT, -- date
    经办人 TEXT COLLATE NOCASE, -- text
    盈亏金额 INTEGER NOT NULL DEFAULT 0, -- currency
    盈亏数量 INTEGER NOT NULL DEFAULT 0, -- integer
    备注 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE UNIQUE INDEX ux_盘点单_单据编号 ON 盘点单 (单据编号);

CREATE TABLE 银行帐 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    业务日期 TEXT, -- date
    帐户 TEXT COLLATE NOCASE, -- text
    类型 TEXT COLLATE NOCASE, -- text
    金额 INTEGER NOT NULL DEFAULT 0, -- currency
    当前结余 INTEGER NOT NULL DEFAULT 0, -- currency
    往来对象 TEXT COLLATE NOCASE, -- text
    备注 TEXT COLLATE NOCASE, -- text
    未核实 INTEGER NOT NULL DEFAULT 0 CHECK (未核实 IN (0, 1)) -- boolean
) STRICT;
CREATE INDEX ix_银行帐_帐户_业务日期 ON 银行帐 (帐户, 业务日期);
CREATE INDEX ix_银行帐_备注 ON 银行帐 (备注);

CREATE TABLE 日常收支 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    日期 TEXT, -- date
    收支类型 TEXT COLLATE NOCASE, -- text
    金额 INTEGER NOT NULL DEFAULT 0, -- currency
    摘要 TEXT COLLATE NOCASE, -- text
    项目 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_日常收支_日期 ON 日常收支 (日期);
CREATE INDEX ix_日常收支_摘要 ON 日常收支 (摘要);

CREATE TABLE 收支项目 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    项目 TEXT COLLATE NOCASE, -- text
    类型 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 月度情况 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    年 TEXT COLLATE NOCASE, -- text
    月份 TEXT COLLATE NOCASE, -- text
    销售额 INTEGER NOT NULL DEFAULT 0, -- currency
    毛利 INTEGER NOT NULL DEFAULT 0, -- currency
    其它费用 INTEGER, -- currency
    备注 TEXT COLLATE NOCASE, -- text
    新增客户 INTEGER NOT NULL DEFAULT 0 -- currency
) STRICT;
-- One row per month of a year: refreshing updates it in place and keeps the typed costs, which stay
-- empty (NULL) until the operator first saves them.
CREATE UNIQUE INDEX ux_月度情况_年_月份 ON 月度情况 (年, 月份);

-- The settings row, marked by 标志 = 'OK'.
CREATE TABLE 基本信息 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    标志 TEXT COLLATE NOCASE NOT NULL DEFAULT 'OK' CHECK (标志 = 'OK'), -- text
    网名 TEXT COLLATE NOCASE, -- text
    姓名 TEXT COLLATE NOCASE, -- text
    地址 TEXT COLLATE NOCASE, -- text
    邮编 TEXT COLLATE NOCASE, -- text
    固定电话 TEXT COLLATE NOCASE, -- text
    移动电话 TEXT COLLATE NOCASE, -- text
    电子邮件 TEXT COLLATE NOCASE, -- text
    "QQ/MSN" TEXT COLLATE NOCASE, -- text
    主页 TEXT COLLATE NOCASE, -- text
    接受汇款方式 TEXT COLLATE NOCASE, -- memo
    交易须知 TEXT COLLATE NOCASE, -- memo
    备份路径 TEXT COLLATE NOCASE, -- text(160)
    警告天 INTEGER NOT NULL DEFAULT 0, -- integer
    回访起始天 INTEGER NOT NULL DEFAULT 0, -- integer
    回访截止天 INTEGER NOT NULL DEFAULT 0, -- integer
    过期取消 INTEGER NOT NULL DEFAULT 0 CHECK (过期取消 IN (0, 1)), -- boolean
    开启回访功能 INTEGER NOT NULL DEFAULT 0 CHECK (开启回访功能 IN (0, 1)), -- boolean
    开启积分功能 INTEGER NOT NULL DEFAULT 0 CHECK (开启积分功能 IN (0, 1)), -- boolean
    购物金额 INTEGER NOT NULL DEFAULT 0, -- currency
    允许负库存 INTEGER NOT NULL DEFAULT 0 CHECK (允许负库存 IN (0, 1)), -- boolean
    不显示零库存 INTEGER NOT NULL DEFAULT 0 CHECK (不显示零库存 IN (0, 1)), -- boolean
    入库记帐 INTEGER NOT NULL DEFAULT 0 CHECK (入库记帐 IN (0, 1)), -- boolean
    打印会员价 INTEGER NOT NULL DEFAULT 0 CHECK (打印会员价 IN (0, 1)), -- boolean
    upgrade INTEGER NOT NULL DEFAULT 0 CHECK (upgrade IN (0, 1)), -- boolean
    ShowTip INTEGER NOT NULL DEFAULT 0 CHECK (ShowTip IN (0, 1)), -- boolean
    当前快递单 TEXT COLLATE NOCASE, -- text
    记事本字体 TEXT COLLATE NOCASE, -- text
    记事本文字大小 TEXT COLLATE NOCASE, -- text
    记事本文字颜色 TEXT COLLATE NOCASE, -- text
    记事本背景颜色 TEXT COLLATE NOCASE, -- text
    记事本粗体 INTEGER NOT NULL DEFAULT 0 CHECK (记事本粗体 IN (0, 1)), -- boolean
    记事本斜体 INTEGER NOT NULL DEFAULT 0 CHECK (记事本斜体 IN (0, 1)), -- boolean
    记事本下划线 INTEGER NOT NULL DEFAULT 0 CHECK (记事本下划线 IN (0, 1)), -- boolean
    记事本删除线 INTEGER NOT NULL DEFAULT 0 CHECK (记事本删除线 IN (0, 1)) -- boolean
) STRICT;
-- The shop's settings are one row: every reader takes it and every writer updates it.
CREATE UNIQUE INDEX ux_基本信息_标志 ON 基本信息 (标志);

CREATE TABLE 用户管理 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    用户名 TEXT COLLATE NOCASE, -- text(8)
    密码 TEXT COLLATE NOCASE, -- text
    姓名 TEXT COLLATE NOCASE, -- text(10)
    权限 TEXT COLLATE NOCASE, -- text
    标志 INTEGER NOT NULL DEFAULT 0 CHECK (标志 IN (0, 1)), -- boolean
    订单登记 INTEGER NOT NULL DEFAULT 0 CHECK (订单登记 IN (0, 1)), -- boolean
    联系客户 INTEGER NOT NULL DEFAULT 0 CHECK (联系客户 IN (0, 1)), -- boolean
    收款发货 INTEGER NOT NULL DEFAULT 0 CHECK (收款发货 IN (0, 1)), -- boolean
    确认完成 INTEGER NOT NULL DEFAULT 0 CHECK (确认完成 IN (0, 1)), -- boolean
    编辑交易信息 INTEGER NOT NULL DEFAULT 0 CHECK (编辑交易信息 IN (0, 1)), -- boolean
    编辑客户信息 INTEGER NOT NULL DEFAULT 0 CHECK (编辑客户信息 IN (0, 1)), -- boolean
    交易查询 INTEGER NOT NULL DEFAULT 0 CHECK (交易查询 IN (0, 1)), -- boolean
    改变交易状态 INTEGER NOT NULL DEFAULT 0 CHECK (改变交易状态 IN (0, 1)), -- boolean
    库存查询 INTEGER NOT NULL DEFAULT 0 CHECK (库存查询 IN (0, 1)), -- boolean
    出库入库 INTEGER NOT NULL DEFAULT 0 CHECK (出库入库 IN (0, 1)), -- boolean
    察看统计信息 INTEGER NOT NULL DEFAULT 0 CHECK (察看统计信息 IN (0, 1)), -- boolean
    基本目录查询 INTEGER NOT NULL DEFAULT 0 CHECK (基本目录查询 IN (0, 1)), -- boolean
    基本目录修改 INTEGER NOT NULL DEFAULT 0 CHECK (基本目录修改 IN (0, 1)), -- boolean
    历史邮件查询 INTEGER NOT NULL DEFAULT 0 CHECK (历史邮件查询 IN (0, 1)), -- boolean
    直接销售 INTEGER NOT NULL DEFAULT 0 CHECK (直接销售 IN (0, 1)), -- boolean
    业务回访 INTEGER NOT NULL DEFAULT 0 CHECK (业务回访 IN (0, 1)), -- boolean
    历史回访查询 INTEGER NOT NULL DEFAULT 0 CHECK (历史回访查询 IN (0, 1)), -- boolean
    日常收支 INTEGER NOT NULL DEFAULT 0 CHECK (日常收支 IN (0, 1)), -- boolean
    银行帐 INTEGER NOT NULL DEFAULT 0 CHECK (银行帐 IN (0, 1)), -- boolean
    库存盘点 INTEGER NOT NULL DEFAULT 0 CHECK (库存盘点 IN (0, 1)), -- boolean
    查看货品进货价 INTEGER NOT NULL DEFAULT 0 CHECK (查看货品进货价 IN (0, 1)), -- boolean
    编辑模板 INTEGER NOT NULL DEFAULT 0 CHECK (编辑模板 IN (0, 1)), -- boolean
    查询客户资料 INTEGER NOT NULL DEFAULT 0 CHECK (查询客户资料 IN (0, 1)), -- boolean
    查看货品采购单 INTEGER NOT NULL DEFAULT 0 CHECK (查看货品采购单 IN (0, 1)) -- boolean
) STRICT;
CREATE UNIQUE INDEX ux_用户管理_用户名 ON 用户管理 (用户名);

CREATE TABLE 记事本 (
    流水号 INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    记事时间 TEXT, -- date
    时间 TEXT, -- datetime
    记事人 TEXT COLLATE NOCASE, -- text
    主题 TEXT COLLATE NOCASE, -- text
    内容 TEXT COLLATE NOCASE, -- memo
    设置提醒 INTEGER NOT NULL DEFAULT 0 CHECK (设置提醒 IN (0, 1)), -- boolean
    撤销提醒 INTEGER NOT NULL DEFAULT 0 CHECK (撤销提醒 IN (0, 1)), -- boolean
    提醒时间 TEXT COLLATE NOCASE, -- text
    已经提醒 INTEGER NOT NULL DEFAULT 0 CHECK (已经提醒 IN (0, 1)) -- boolean
) STRICT;
CREATE INDEX ix_记事本_设置提醒_已经提醒 ON 记事本 (设置提醒, 已经提醒);

CREATE TABLE 备份日志 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    日期 TEXT, -- date
    文件 TEXT COLLATE NOCASE, -- text
    变更次数 INTEGER NOT NULL DEFAULT 0 -- integer
) STRICT;
CREATE INDEX ix_备份日志_日期 ON 备份日志 (日期);

CREATE TABLE 链接 (
    流水号 INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    名称 TEXT COLLATE NOCASE, -- text
    链接 TEXT COLLATE NOCASE -- text
) STRICT;

-- Nothing reads or writes quotations; the two columns are placeholders.
CREATE TABLE 报价单 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    内容 TEXT COLLATE NOCASE, -- memo
    日期 TEXT -- date
) STRICT;

CREATE TABLE 客户 (
    流水号 INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    网名 TEXT COLLATE NOCASE, -- text(50)
    姓名 TEXT COLLATE NOCASE, -- text(20)
    助记码 TEXT COLLATE NOCASE, -- text
    城市 TEXT COLLATE NOCASE, -- text(20)
    地址 TEXT COLLATE NOCASE, -- text(100)
    邮编 TEXT COLLATE NOCASE, -- text(10)
    电话号码 TEXT COLLATE NOCASE, -- text(50)
    电子邮件地址 TEXT COLLATE NOCASE, -- text(50)
    QQ TEXT COLLATE NOCASE, -- text(50)
    信誉等级 TEXT COLLATE NOCASE, -- text(20)
    联系时间 TEXT COLLATE NOCASE, -- text
    登记时间 TEXT, -- date
    附注 TEXT COLLATE NOCASE, -- memo
    类别 TEXT COLLATE NOCASE, -- text
    会员等级 TEXT COLLATE NOCASE, -- text
    会员编号 TEXT COLLATE NOCASE, -- text
    风格 TEXT COLLATE NOCASE, -- text
    购买力 TEXT COLLATE NOCASE, -- text
    价格敏感度 TEXT COLLATE NOCASE, -- text
    客户印象 TEXT COLLATE NOCASE, -- text
    黑名单 INTEGER NOT NULL DEFAULT 0 CHECK (黑名单 IN (0, 1)), -- boolean
    flag INTEGER NOT NULL DEFAULT 0 CHECK (flag IN (0, 1)), -- boolean
    积分 INTEGER NOT NULL DEFAULT 0, -- integer
    交易额 INTEGER NOT NULL DEFAULT 0, -- currency
    已换算金额 INTEGER NOT NULL DEFAULT 0, -- currency
    交易次数 INTEGER NOT NULL DEFAULT 0, -- integer
    毛利 INTEGER NOT NULL DEFAULT 0, -- currency
    排行 INTEGER NOT NULL DEFAULT 0, -- integer
    网名_zhkey BLOB, -- sortkey
    姓名_zhkey BLOB, -- sortkey
    城市_zhkey BLOB -- sortkey
) STRICT;
CREATE UNIQUE INDEX ux_客户_网名 ON 客户 (网名);
CREATE INDEX ix_客户_姓名 ON 客户 (姓名);
CREATE INDEX ix_客户_助记码 ON 客户 (助记码);
CREATE INDEX ix_客户_登记时间 ON 客户 (登记时间);
CREATE INDEX ix_客户_网名_zhkey ON 客户 (网名_zhkey);
CREATE INDEX ix_客户_姓名_zhkey ON 客户 (姓名_zhkey);
CREATE INDEX ix_客户_城市_zhkey ON 客户 (城市_zhkey);
CREATE INDEX ix_客户_类别 ON 客户 (类别);
CREATE INDEX ix_客户_会员等级 ON 客户 (会员等级);
-- The few customers holding the figures of the last customer ranking, in row order: the next run
-- clears them without reading every customer, a slice of neighbouring rows at a time.
CREATE INDEX ix_客户_流水号_排行数字 ON 客户 (流水号, 交易次数, 毛利) WHERE 交易次数 <> 0 OR 毛利 <> 0;

CREATE TABLE 客户类别目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    类别 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 会员等级目录 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    会员等级 TEXT COLLATE NOCASE, -- text(20)
    优惠措施 TEXT COLLATE NOCASE, -- text
    折扣 INTEGER NOT NULL DEFAULT 0 -- currency
) STRICT;

CREATE TABLE 消费积分 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    客户 TEXT COLLATE NOCASE, -- text
    日期 TEXT, -- date
    积分 INTEGER NOT NULL DEFAULT 0, -- integer
    说明 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_消费积分_客户 ON 消费积分 (客户);

CREATE TABLE 回访 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    网名 TEXT COLLATE NOCASE, -- text
    姓名 TEXT COLLATE NOCASE, -- text
    业务编号 TEXT COLLATE NOCASE, -- text
    业务名称 TEXT COLLATE NOCASE, -- text
    业务发生时间 TEXT, -- date
    业务结束时间 TEXT, -- date
    距离业务结束时间 TEXT COLLATE NOCASE, -- text
    当前状态 TEXT COLLATE NOCASE, -- text
    回访时间 TEXT, -- date
    回访形式 TEXT COLLATE NOCASE, -- text
    回访员 TEXT COLLATE NOCASE, -- text
    被回访人 TEXT COLLATE NOCASE, -- text
    客户满意度 TEXT COLLATE NOCASE, -- text
    客户意见 TEXT COLLATE NOCASE, -- memo
    备注 TEXT COLLATE NOCASE -- memo
) STRICT;
CREATE INDEX ix_回访_业务编号 ON 回访 (业务编号);
CREATE INDEX ix_回访_当前状态 ON 回访 (当前状态);
CREATE INDEX ix_回访_网名 ON 回访 (网名);

CREATE TABLE 模板 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    名称 TEXT COLLATE NOCASE, -- text
    类别 TEXT COLLATE NOCASE, -- text
    标题 TEXT COLLATE NOCASE, -- text
    内容 TEXT COLLATE NOCASE, -- memo
    备注 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 短信模板 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    类别 TEXT COLLATE NOCASE, -- text
    内容 TEXT COLLATE NOCASE -- text(120)
) STRICT;

-- A single row: one sender account per mobile carrier.
CREATE TABLE 短信设置 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    联通手机号码 TEXT COLLATE NOCASE, -- text
    联通密码 TEXT COLLATE NOCASE, -- text
    联通区域码 TEXT COLLATE NOCASE, -- text
    移动手机号码 TEXT COLLATE NOCASE, -- text
    移动密码 TEXT COLLATE NOCASE, -- text
    移动区域码 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 历史邮件 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    目的地址 TEXT COLLATE NOCASE, -- text
    收件人 TEXT COLLATE NOCASE, -- text
    主题 TEXT COLLATE NOCASE, -- text
    内容 TEXT COLLATE NOCASE, -- memo
    时间 TEXT, -- datetime
    类别 TEXT COLLATE NOCASE, -- text
    备注 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_历史邮件_时间 ON 历史邮件 (时间);

CREATE TABLE 群发 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    序号 INTEGER NOT NULL DEFAULT 0, -- integer
    地址 TEXT COLLATE NOCASE, -- text
    状态 TEXT COLLATE NOCASE -- text
) STRICT;

-- How often the books have changed: every insert, update and delete of every table but this one and
-- the backup log counts one, through the triggers below, whichever station or connection writes. The
-- exit backup compares it with the count its last backup was made at, and skips the copy when the
-- books are the same. The count starts at 1: a log row's 0 means the count was not known then.
CREATE TABLE 数据变更 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    次数 INTEGER NOT NULL DEFAULT 0 -- integer
) STRICT;
INSERT INTO 数据变更 (id, 次数) VALUES (1, 1);

CREATE TRIGGER tr_交易_ins AFTER INSERT ON 交易 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易_upd AFTER UPDATE ON 交易 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易_del AFTER DELETE ON 交易 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_货品列表_ins AFTER INSERT ON 货品列表 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_货品列表_upd AFTER UPDATE ON 货品列表 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_货品列表_del AFTER DELETE ON 货品列表 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_登记_ins AFTER INSERT ON 登记 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_登记_upd AFTER UPDATE ON 登记 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_登记_del AFTER DELETE ON 登记 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_汇款方式_ins AFTER INSERT ON 汇款方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_汇款方式_upd AFTER UPDATE ON 汇款方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_汇款方式_del AFTER DELETE ON 汇款方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_发货方式_ins AFTER INSERT ON 发货方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_发货方式_upd AFTER UPDATE ON 发货方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_发货方式_del AFTER DELETE ON 发货方式 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商店目录_ins AFTER INSERT ON 商店目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商店目录_upd AFTER UPDATE ON 商店目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商店目录_del AFTER DELETE ON 商店目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易方式目录_ins AFTER INSERT ON 交易方式目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易方式目录_upd AFTER UPDATE ON 交易方式目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易方式目录_del AFTER DELETE ON 交易方式目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品目录_ins AFTER INSERT ON 商品目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品目录_upd AFTER UPDATE ON 商品目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品目录_del AFTER DELETE ON 商品目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品分类目录_ins AFTER INSERT ON 商品分类目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品分类目录_upd AFTER UPDATE ON 商品分类目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_商品分类目录_del AFTER DELETE ON 商品分类目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_单位目录_ins AFTER INSERT ON 单位目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_单位目录_upd AFTER UPDATE ON 单位目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_单位目录_del AFTER DELETE ON 单位目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_供应商目录_ins AFTER INSERT ON 供应商目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_供应商目录_upd AFTER UPDATE ON 供应商目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_供应商目录_del AFTER DELETE ON 供应商目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_图例_ins AFTER INSERT ON 图例 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_图例_upd AFTER UPDATE ON 图例 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_图例_del AFTER DELETE ON 图例 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_条码_ins AFTER INSERT ON 条码 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_条码_upd AFTER UPDATE ON 条码 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_条码_del AFTER DELETE ON 条码 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_库存_ins AFTER INSERT ON 库存 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_库存_upd AFTER UPDATE ON 库存 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_库存_del AFTER DELETE ON 库存 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_入库单_ins AFTER INSERT ON 入库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_入库单_upd AFTER UPDATE ON 入库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_入库单_del AFTER DELETE ON 入库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_出库单_ins AFTER INSERT ON 出库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_出库单_upd AFTER UPDATE ON 出库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_出库单_del AFTER DELETE ON 出库单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_采购单_ins AFTER INSERT ON 采购单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_采购单_upd AFTER UPDATE ON 采购单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_采购单_del AFTER DELETE ON 采购单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点_ins AFTER INSERT ON 盘点 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点_upd AFTER UPDATE ON 盘点 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点_del AFTER DELETE ON 盘点 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点单_ins AFTER INSERT ON 盘点单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点单_upd AFTER UPDATE ON 盘点单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_盘点单_del AFTER DELETE ON 盘点单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_银行帐_ins AFTER INSERT ON 银行帐 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_银行帐_upd AFTER UPDATE ON 银行帐 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_银行帐_del AFTER DELETE ON 银行帐 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_日常收支_ins AFTER INSERT ON 日常收支 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_日常收支_upd AFTER UPDATE ON 日常收支 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_日常收支_del AFTER DELETE ON 日常收支 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_收支项目_ins AFTER INSERT ON 收支项目 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_收支项目_upd AFTER UPDATE ON 收支项目 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_收支项目_del AFTER DELETE ON 收支项目 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_月度情况_ins AFTER INSERT ON 月度情况 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_月度情况_upd AFTER UPDATE ON 月度情况 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_月度情况_del AFTER DELETE ON 月度情况 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_基本信息_ins AFTER INSERT ON 基本信息 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_基本信息_upd AFTER UPDATE ON 基本信息 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_基本信息_del AFTER DELETE ON 基本信息 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_用户管理_ins AFTER INSERT ON 用户管理 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_用户管理_upd AFTER UPDATE ON 用户管理 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_用户管理_del AFTER DELETE ON 用户管理 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_记事本_ins AFTER INSERT ON 记事本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_记事本_upd AFTER UPDATE ON 记事本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_记事本_del AFTER DELETE ON 记事本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_链接_ins AFTER INSERT ON 链接 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_链接_upd AFTER UPDATE ON 链接 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_链接_del AFTER DELETE ON 链接 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_报价单_ins AFTER INSERT ON 报价单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_报价单_upd AFTER UPDATE ON 报价单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_报价单_del AFTER DELETE ON 报价单 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户_ins AFTER INSERT ON 客户 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户_upd AFTER UPDATE ON 客户 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户_del AFTER DELETE ON 客户 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户类别目录_ins AFTER INSERT ON 客户类别目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户类别目录_upd AFTER UPDATE ON 客户类别目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_客户类别目录_del AFTER DELETE ON 客户类别目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_会员等级目录_ins AFTER INSERT ON 会员等级目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_会员等级目录_upd AFTER UPDATE ON 会员等级目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_会员等级目录_del AFTER DELETE ON 会员等级目录 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_消费积分_ins AFTER INSERT ON 消费积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_消费积分_upd AFTER UPDATE ON 消费积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_消费积分_del AFTER DELETE ON 消费积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_回访_ins AFTER INSERT ON 回访 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_回访_upd AFTER UPDATE ON 回访 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_回访_del AFTER DELETE ON 回访 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_模板_ins AFTER INSERT ON 模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_模板_upd AFTER UPDATE ON 模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_模板_del AFTER DELETE ON 模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信模板_ins AFTER INSERT ON 短信模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信模板_upd AFTER UPDATE ON 短信模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信模板_del AFTER DELETE ON 短信模板 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信设置_ins AFTER INSERT ON 短信设置 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信设置_upd AFTER UPDATE ON 短信设置 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_短信设置_del AFTER DELETE ON 短信设置 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_历史邮件_ins AFTER INSERT ON 历史邮件 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_历史邮件_upd AFTER UPDATE ON 历史邮件 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_历史邮件_del AFTER DELETE ON 历史邮件 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_群发_ins AFTER INSERT ON 群发 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_群发_upd AFTER UPDATE ON 群发 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_群发_del AFTER DELETE ON 群发 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;

-- Each customer's number of trades (every 交易 row whose 客户编码 is the customer's 网名, whatever its
-- state), kept by the triggers below as trades and customers are written, so that the repeat-purchase
-- figures are read from this small table's index instead of counting every trade. One row per
-- customer, by the customer's 流水号.
CREATE TABLE 客户交易数 (
    客户 INTEGER PRIMARY KEY,
    次数 INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX ix_客户交易数_次数 ON 客户交易数 (次数);
CREATE TRIGGER tr_客户交易数_交易_ins AFTER INSERT ON 交易 BEGIN
    UPDATE 客户交易数 SET 次数 = 次数 + 1 WHERE 客户 = (SELECT 流水号 FROM 客户 WHERE 网名 = NEW.客户编码);
END;
CREATE TRIGGER tr_客户交易数_交易_del AFTER DELETE ON 交易 BEGIN
    UPDATE 客户交易数 SET 次数 = 次数 - 1 WHERE 客户 = (SELECT 流水号 FROM 客户 WHERE 网名 = OLD.客户编码);
END;
CREATE TRIGGER tr_客户交易数_交易_upd AFTER UPDATE OF 客户编码 ON 交易 BEGIN
    UPDATE 客户交易数 SET 次数 = 次数 - 1 WHERE 客户 = (SELECT 流水号 FROM 客户 WHERE 网名 = OLD.客户编码);
    UPDATE 客户交易数 SET 次数 = 次数 + 1 WHERE 客户 = (SELECT 流水号 FROM 客户 WHERE 网名 = NEW.客户编码);
END;
CREATE TRIGGER tr_客户交易数_客户_ins AFTER INSERT ON 客户 BEGIN
    INSERT OR REPLACE INTO 客户交易数 (客户, 次数) VALUES (NEW.流水号, (SELECT count(*) FROM 交易 WHERE 客户编码 = NEW.网名));
END;
CREATE TRIGGER tr_客户交易数_客户_upd AFTER UPDATE OF 流水号, 网名 ON 客户 BEGIN
    DELETE FROM 客户交易数 WHERE 客户 = OLD.流水号;
    INSERT OR REPLACE INTO 客户交易数 (客户, 次数) VALUES (NEW.流水号, (SELECT count(*) FROM 交易 WHERE 客户编码 = NEW.网名));
END;
CREATE TRIGGER tr_客户交易数_客户_del AFTER DELETE ON 客户 BEGIN
    DELETE FROM 客户交易数 WHERE 客户 = OLD.流水号;
END;

-- What each trade has turned into its customer's points: the 实际收费 it was completed with last, so
-- that completing it again (after a forced move back) converts only what changed since, and a forced
-- completion, which converts nothing, leaves the trade's amount to the next real one.
CREATE TABLE 交易积分 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    交易编号 TEXT COLLATE NOCASE, -- text
    换算金额 INTEGER NOT NULL DEFAULT 0 -- currency
) STRICT;
CREATE UNIQUE INDEX ux_交易积分_交易编号 ON 交易积分 (交易编号);
CREATE TRIGGER tr_交易积分_ins AFTER INSERT ON 交易积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易积分_upd AFTER UPDATE ON 交易积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_交易积分_del AFTER DELETE ON 交易积分 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;

-- The purchase price a trade's or a counter sale's goods left the stock at, per stock-out row (出库单.id)
-- of its goods: the cost of what a return brings back and of what the buyer keeps. Rows written before
-- the table existed have none; their trades keep the rule of today's prices.
CREATE TABLE 出库成本 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    出库单 INTEGER NOT NULL DEFAULT 0, -- integer
    进货单价 INTEGER NOT NULL DEFAULT 0 -- currency
) STRICT;
CREATE UNIQUE INDEX ux_出库成本_出库单 ON 出库成本 (出库单);
CREATE TRIGGER tr_出库成本_ins AFTER INSERT ON 出库成本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_出库成本_upd AFTER UPDATE ON 出库成本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;
CREATE TRIGGER tr_出库成本_del AFTER DELETE ON 出库成本 BEGIN UPDATE 数据变更 SET 次数 = 次数 + 1; END;

-- The collator version the sort keys (the *_zhkey columns) were made with; the keys are rebuilt when it changes.
CREATE TABLE zhkey_version (
    version TEXT NOT NULL
) STRICT;

-- The past stocktakings are listed newest first.
CREATE INDEX ix_盘点单_日期 ON 盘点单 (日期);
