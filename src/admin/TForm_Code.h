#pragma once
// "邮编/区号/地区—对照": the postcode and area-code table, narrowed on every key stroke, sorted by a
// title click, and completed from a CSV file with "导入".

#include "admin/Postcodes.h"

#include <QDialog>

class QStandardItemModel;

namespace Ui {
class TForm_Code;
}

class TForm_Code : public QDialog {
    Q_OBJECT

public:
    explicit TForm_Code(QWidget* parent = nullptr);
    ~TForm_Code() override;

    void FormShow();
    void Edit1Change();
    void DBGrid1TitleClick(int column);
    void ImportButtonClick();

    ZipSort sortOrder() const { return m_sort; }

private:
    void openList();

    Ui::TForm_Code* ui;
    QStandardItemModel* m_model;
    ZipSort m_sort;
};
