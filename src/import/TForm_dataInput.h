#pragma once
// "数据导入": the first step of the spreadsheet import. The operator picks a workbook, one of its
// sheets and the kind of data; the caller reads the three members afterwards.

#include <QDialog>

namespace Ui {
class TForm_dataInput;
}

class TForm_dataInput : public QDialog {
    Q_OBJECT

public:
    explicit TForm_dataInput(QWidget* parent = nullptr);
    ~TForm_dataInput() override;

    // The workbook's full path: workbooks are opened by path here, read-only, by the sheet readers.
    QString ExcelConnStr;
    // "0" nothing to import, "1" goods (商品资料), "2" customers (客户资料).
    QString ImportKind = QStringLiteral("0");
    QString SheetName;

    void FormShow();
    void SpeedButton1Click();
    void suiEdit1Exit();
    void suiButton1Click();
    void suiButton2Click();

private:
    // Fills the sheet box with the workbook's sheets; an unreadable workbook leaves the list as it was.
    void listSheets(const QString& path);

    Ui::TForm_dataInput* ui;
};
