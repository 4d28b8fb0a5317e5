-- The waybill templates a fresh installation offers: a general domestic form printed in full on plain
-- paper, and one with the fields only, for placing on a courier's pre-printed form.
INSERT INTO 快递单 (标题, 文件名) VALUES ('通用快递单', 'waybill_general.frf');
INSERT INTO 快递单 (标题, 文件名) VALUES ('空白快递单', 'waybill_blank.frf');
