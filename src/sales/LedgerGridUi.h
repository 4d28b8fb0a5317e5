#pragma once
// What the bank ledger and the cash book windows share around their lists: the grid over its paged
// model, finding a row again after a write, the entry's Enter and date double-click, print and export.

#include "common/RecordModeWidget.h"

#include <QObject>
#include <functional>

class QAbstractButton;
class QLineEdit;
class QTableView;
class QWidget;
class SqlListModel;

namespace money {

class LedgerGrid : public QObject {
    Q_OBJECT

public:
    // Shows model in grid (no row header, the columns' widths, a title click sorts in SQL); rowChanged
    // runs whenever the current row may have changed.
    LedgerGrid(QTableView* grid, SqlListModel* model, std::function<void()> rowChanged, QObject* parent);

    qint64 currentId() const;  // 0 without rows
    void selectId(qint64 id);  // the row of that key, when the list holds it
    void selectNear(int row);  // that row, or the last when the list got shorter
    // "ORDER BY" text of what the list shows: the title sort, else the given default; ties by id.
    QString orderText(const QString& defaultOrder) const;

    // Enter in the entry's last field saves it: "新建" while adding, "修改" while changing.
    static void saveOnEnter(QLineEdit* lastField, RecordMode* mode, QAbstractButton* newButton,
                            QAbstractButton* modifyButton);
    // A double click on the date field of an entry being written picks the day; the focus goes to next.
    static void pickDateOnDoubleClick(QLineEdit* dateField, RecordMode* mode, QWidget* next);

private:
    QTableView* m_grid;
    SqlListModel* m_model;
    std::function<void()> m_rowChanged;
};

} // namespace money
