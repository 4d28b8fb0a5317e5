-- The description templates a fresh reference file lists; their files come with the app dir's template folder.

INSERT INTO HTML模板 (标题, 文件名) VALUES ('简洁描述', '简洁描述.htm');
INSERT INTO HTML模板 (标题, 文件名) VALUES ('表格描述', '表格描述.htm');
