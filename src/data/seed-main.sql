-- Rows a fresh main data file starts with.

-- The settings row, with the switches a new shop starts from.
INSERT INTO 基本信息 (标志, 备份路径, 警告天, 回访起始天, 回访截止天, 过期取消, 开启回访功能,
                      开启积分功能, 购物金额, 允许负库存, 不显示零库存, 入库记帐, 打印会员价,
                      upgrade, ShowTip)
VALUES ('OK', '', 7, 7, 30, 0, 1, 0, 1000000, 0, 0, 0, 0, 0, 0);

-- The income and expense items that the payment, shipping, direct-sale and stock-in rows name.
INSERT INTO 收支项目 (项目, 类型) VALUES ('商品售出', '收');
INSERT INTO 收支项目 (项目, 类型) VALUES ('邮资/其它费用', '支');
INSERT INTO 收支项目 (项目, 类型) VALUES ('直接销售', '收');
INSERT INTO 收支项目 (项目, 类型) VALUES ('入库/进货', '支');
