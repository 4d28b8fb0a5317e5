-- Postcodes and telephone area codes of the municipalities and the provincial capitals.
--
-- A PARTIAL LIST: one row per municipality and per provincial capital of the mainland, with the
-- city's general postcode (ending in 0000) and its long-distance area code. The rows were written
-- from common knowledge of the published lists, on a machine without network access: they were NOT
-- compared with China Post's postcode lookup (中国邮政 邮政编码查询, www.chinapost.com.cn) or with the
-- national list of long-distance area codes (全国长途区号表); look a place up there when in doubt.
-- Other places are left out rather than guessed: the postcode window's "导入" loads a complete list
-- from a CSV file with the columns 省, 地区, 区号, 邮编.

INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('北京市', '北京', '010', '100000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('天津市', '天津', '022', '300000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('上海市', '上海', '021', '200000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('重庆市', '重庆', '023', '400000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('河北省', '石家庄', '0311', '050000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('山西省', '太原', '0351', '030000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('内蒙古自治区', '呼和浩特', '0471', '010000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('辽宁省', '沈阳', '024', '110000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('吉林省', '长春', '0431', '130000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('黑龙江省', '哈尔滨', '0451', '150000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('江苏省', '南京', '025', '210000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('浙江省', '杭州', '0571', '310000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('安徽省', '合肥', '0551', '230000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('福建省', '福州', '0591', '350000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('江西省', '南昌', '0791', '330000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('山东省', '济南', '0531', '250000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('河南省', '郑州', '0371', '450000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('湖北省', '武汉', '027', '430000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('湖南省', '长沙', '0731', '410000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('广东省', '广州', '020', '510000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('广西壮族自治区', '南宁', '0771', '530000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('海南省', '海口', '0898', '570000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('四川省', '成都', '028', '610000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('贵州省', '贵阳', '0851', '550000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('云南省', '昆明', '0871', '650000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('西藏自治区', '拉萨', '0891', '850000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('陕西省', '西安', '029', '710000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('甘肃省', '兰州', '0931', '730000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('青海省', '西宁', '0971', '810000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('宁夏回族自治区', '银川', '0951', '750000');
INSERT INTO zip (省, 地区, 区号, 邮编) VALUES ('新疆维吾尔自治区', '乌鲁木齐', '0991', '830000');
