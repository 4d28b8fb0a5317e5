#pragma once
// "后台数据库": the super user's look at the raw rows of the data file's tables. An entry of the list
// opens a table; the grid keeps edits until they are written as one batch (on a change of table, a
// search, a free query, a title click, a delete and when the window goes). A search binds its value to
// one of the table's text columns; a free query runs read-only.

#include <QWidget>

class QSortFilterProxyModel;
class QAbstractItemModel;

namespace Ui {
class TForm_database;
}

namespace admin {
class TableBrowserModel;
}

class TForm_database : public QWidget {
    Q_OBJECT

public:
    explicit TForm_database(QWidget* parent = nullptr);
    ~TForm_database() override;

    // The table the field search queries.
    QString currentTable() const { return m_currentTable; }
    admin::TableBrowserModel* tableModel() const { return m_model; }
    bool showingFreeQuery() const { return m_freeQuery != nullptr; }

    // The export of every column the grid shows.
    void exportAllFields();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void openEntry(int entry);
    void showTableGrid();
    void fillFieldList();
    void sizeColumns();
    void showCount();
    void showCurrentRow();
    void followGrid(); // the row panel follows the grid's current row, wherever it moves
    // Writes the grid's pending edits; false (the error shown, the grid kept) when that fails.
    bool writePending();
    void dropFreeQuery();

    void ListView1Click(int entry);
    void suiButton2Click();
    void suiButton3Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void titleClicked(int column);

    Ui::TForm_database* ui;
    admin::TableBrowserModel* m_model;
    QAbstractItemModel* m_freeQuery = nullptr;
    QSortFilterProxyModel* m_freeQueryView = nullptr;
    int m_freeQuerySortColumn = -1;
    Qt::SortOrder m_freeQueryOrder = Qt::AscendingOrder;
    QString m_currentTable;
};
