/*
 * Shows id-tagged rows in a table view: attach must run first, as the other methods use the view
 * and model it stores, and currentId reads back the id fill put on a row's first cell.
 */
#include "common/IdRowTableUi.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

void IdRowTable::attach(QTableView* view, const QStringList& titles, const QList<int>& widths)
{
    m_view = view;
    m_model = new QStandardItemModel(view);
    m_model->setHorizontalHeaderLabels(titles);
    m_view->setModel(m_model);
    for (int c = 0; c < widths.size(); ++c)
        m_view->setColumnWidth(c, widths[c]);
    m_view->verticalHeader()->hide();
}

void IdRowTable::fill(const QList<Row>& rows, qint64 selectId, int fallbackRow)
{
    m_model->removeRows(0, m_model->rowCount());
    int select = -1;
    for (const auto& [id, cells] : rows) {
        // A row needs at least one cell, because its id lives on the first.
        cells.first()->setData(id, Qt::UserRole);
        m_model->appendRow(cells);
        if (id == selectId)
            select = m_model->rowCount() - 1;
    }
    // With three rows left and fallbackRow 3, row 2 is selected; an empty list gives -1, so
    // nothing is.
    if (select < 0)
        select = qMin(fallbackRow, m_model->rowCount() - 1);
    if (select >= 0)
        m_view->setCurrentIndex(m_model->index(select, 0));
}

int IdRowTable::rowCount() const { return m_model->rowCount(); }

int IdRowTable::currentRow() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() && current.row() < m_model->rowCount() ? current.row() : -1;
}

qint64 IdRowTable::currentId() const
{
    const int row = currentRow();
    return row >= 0 ? m_model->item(row, 0)->data(Qt::UserRole).toLongLong() : 0;
}

// Null where no item is set; the model keeps ownership of the cell.
QStandardItem* IdRowTable::cell(int row, int column) const { return m_model->item(row, column); }
