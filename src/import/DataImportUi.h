#pragma once
// The entry into the spreadsheet data import (系统 > 数据导入).

class QWidget;

// Opens the data import. Its windows (the import dialog, the goods and the customer import) come with
// the import functions; until then this says so.
void OpenDataImport(QWidget* owner);
