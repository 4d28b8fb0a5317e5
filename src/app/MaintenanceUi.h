#pragma once
// The maintenance functions of the main window's menu: each frees the function window where it must,
// asks its question, shows its please-wait box or progress window and tells the outcome.

class TForm_main;

// 系统 > 数据备份 (Ctrl+B).
void DataBackup(TForm_main* main);
// 系统 > 数据恢复.
void DataRestore(TForm_main* main);
// 工具 > 优化数据库.
void CompactDatabase(TForm_main* main);
// 工具 > 初始化首拼码.
void RefreshMnemonics(TForm_main* main);
