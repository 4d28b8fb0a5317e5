#pragma once
// The goods catalogue window "商品目录": the list with its search bar and class tree, the editor of
// one goods item (new, change, delete), 库存同步, the item's pictures and HTML description, bar-code
// labels and the exports of the list.

#include "common/RecordModeWidget.h"
#include "stock/GoodsCatalogue.h"
#include "stock/StockPictures.h"

#include <QWidget>

namespace report {
class DataSource;
}

class QAction;
class QTreeWidgetItem;
class SqlListModel;

namespace Ui {
class TForm_goodsList;
}

class TForm_goodsList : public QWidget {
    Q_OBJECT

public:
    explicit TForm_goodsList(QWidget* parent = nullptr);
    ~TForm_goodsList() override;

    // Opening: the whole list, the class tree, the class and unit boxes, browsing.
    void FormShow();

    SqlListModel* listModel() const { return m_model; }
    RecordMode* recordMode() const { return m_mode; }
    // The row identity of the list's current row; 0 when the list is empty.
    qint64 currentId() const;

    // Search bar and class tree.
    void SpeedButton1Click();           // 查询
    void suitempComboBox1Change();      // a mode chosen
    void TreeView1Click(QTreeWidgetItem* node);
    void addClassFromTree();            // 增加分类
    void deleteClassFromTree();         // 删除分类
    void SpeedButton9Click();           // 库存同步

    // Bar-code labels and exports.
    void printListLabels();             // 条码标签1: labels of every listed item
    void printItemLabels();             // beside 条形码: labels of the current item
    void exportExcel();                 // Excel
    void exportHtml();                  // Html

    // Pictures of the current item (tab 图片).
    enum class PictureStep { First, Previous, Next, Last };
    void importPicture();               // 导入
    void deletePicture();               // 删除
    void savePictureAs();               // 另存
    void movePicture(PictureStep step); // 最前, 前一张, 后一张, 最后
    void enlargePicture();              // double click on the picture
    // The first picture of the code in the code field (whenever its text changes).
    void showFirstPicture();
    QString CurrentPicturePath;         // the file of the picture on show; empty when none
    int pictureCount() const { return int(m_pictures.size()); }
    int pictureIndex() const { return m_picture; }

    // HTML description of the current item (tab HTML描述).
    void previewHtml();                 // 预览
    void editHtml();                    // 编辑
    void copyHtmlSource();              // 复制源码

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openList(const stock::CatalogueFilter& filter, qint64 selectId = 0);
    void reloadList(qint64 selectId, int fallbackRow);
    void selectRow(int row);
    void showCurrentRow();
    void updateStatus();
    void loadDirectories();
    void clearEditors();
    void focusField(stock::GoodsField field);
    void sortByTitle(int column);

    void startAdding();
    void startChanging();
    void saveRecord(RecordMode::Mode mode);
    void deleteRecord();
    void afterModeChange(RecordMode::Mode mode);

    // Enter in the editor: the field's check, then the next field.
    void codeEntered();
    void nameEntered();
    void classEntered();
    bool confirmClass();

    void showPicture(int index);
    void clearPicture();
    void pictureAddressEdited();        // 网上位置: written as soon as it is typed
    void printLabels(const QString& templateFile, const report::DataSource& rows);

    Ui::TForm_goodsList* ui;
    SqlListModel* m_model;
    RecordMode* m_mode = nullptr;
    QAction* m_addClass = nullptr;
    QAction* m_deleteClass = nullptr;
    stock::CatalogueFilter m_filter; // what the list shows: 库存同步 works on the same rows
    qint64 m_editId = 0;        // the row being changed
    QString m_approvedClass;    // a missing class the operator agreed to add during this edit
    qint64 m_savedId = 0;       // shown once the mode is back to browsing
    bool m_showChangedMessage = false;
    QList<stock::PictureRow> m_pictures; // of the code in the code field
    int m_picture = -1;                  // the row the navigation last reached
    QString m_pictureAddress;            // 图片位置 as stored, to write only a change
};
