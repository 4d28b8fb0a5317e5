#pragma once
// The grid of a directory with more than a name (payment methods, income and expense items): rows
// read from their service, each row's id kept with its first cell; refilled after a save on the saved
// row, or after a deletion on the row that took the deleted one's place.

#include <QList>
#include <QStringList>
#include <utility>

class QStandardItem;
class QStandardItemModel;
class QTableView;

class IdRowTable {
public:
    // Shows the rows in view, with the titles and widths of the columns in order.
    void attach(QTableView* view, const QStringList& titles, const QList<int>& widths);

    using Row = std::pair<qint64, QList<QStandardItem*>>; // the id and the row's cells
    // Replaces every row and selects the one of selectId, else the one at fallbackRow (the last when
    // the list got shorter).
    void fill(const QList<Row>& rows, qint64 selectId, int fallbackRow);

    int rowCount() const;
    int currentRow() const;       // -1 without rows
    qint64 currentId() const;     // 0 without rows
    QStandardItem* cell(int row, int column) const;

private:
    QTableView* m_view = nullptr;
    QStandardItemModel* m_model = nullptr;
};
