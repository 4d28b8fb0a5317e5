#pragma once
// The entry into the spreadsheet data import (系统 > 数据导入).

class QWidget;

// Checks the right, asks for the workbook, sheet and kind (TForm_dataInput) and opens the goods or the
// customer import window for them.
void OpenDataImport(QWidget* owner);
