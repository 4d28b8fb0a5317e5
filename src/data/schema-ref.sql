-- Reference data file (zip): postcodes, postage stamps, HTML and waybill templates, tips of the day.
-- Currency columns count ten-thousandths of the money unit.

CREATE TABLE zip (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    省 TEXT COLLATE NOCASE, -- text
    地区 TEXT COLLATE NOCASE, -- text
    区号 TEXT COLLATE NOCASE, -- text
    邮编 TEXT COLLATE NOCASE -- text
) STRICT;
CREATE INDEX ix_zip_邮编 ON zip (邮编);

CREATE TABLE mail (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    票面起始价格 INTEGER NOT NULL DEFAULT 0, -- currency
    票面终止价格 INTEGER NOT NULL DEFAULT 0, -- currency
    组合 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE HTML模板 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    标题 TEXT COLLATE NOCASE, -- text
    文件名 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 快递单 (
    NO INTEGER PRIMARY KEY AUTOINCREMENT, -- autonumber
    标题 TEXT COLLATE NOCASE, -- text
    文件名 TEXT COLLATE NOCASE -- text
) STRICT;

CREATE TABLE 日积月累 (
    id INTEGER PRIMARY KEY AUTOINCREMENT, -- id
    内容 TEXT COLLATE NOCASE -- memo
) STRICT;
