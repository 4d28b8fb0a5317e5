#pragma once
// What the goods and customer pickers share: a fixed-size dialog with a class box and a search edit over
// a list of one table. The class box offers the class directory and "全部"; a typed text is searched for
// over the whole table, whatever the class box says. Enter in the search edit moves to the list; Enter in
// the list or a double click in it emits chosen(). Each picker keeps its own result members and reads
// them from list() at chosenRow().

#include "common/SqlListModel.h"
#include "stock/PickerLists.h"

#include <QObject>

class QComboBox;
class QDialog;
class QLineEdit;
class QTableView;
class QWidget;

namespace trade {

class PickerListWidget : public QObject {
    Q_OBJECT

public:
    struct Config {
        PickerList list; // the rows listed, the class box's directory and the searched columns
        QString keyField; // names a row
        QString defaultOrder; // until a title is clicked
        QList<ListColumn> columns;
        QStringList extraFields = {}; // read for the result members only
    };

    // Sets up the dialog, the grid and its model; the class box and the list are filled when the dialog
    // is first shown.
    PickerListWidget(QDialog* dialog, QLineEdit* search, QComboBox* classBox, QTableView* grid, Config config);

    SqlListModel* list() const { return m_list; }
    // The row a choice takes: the current one, the first when none is current; -1 on an empty list.
    int chosenRow() const;

    // Fills the class box and loads the list.
    void formShow();

Q_SIGNALS:
    void chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load(const PickerQuery& query);
    void loadByClass();
    void searchChanged();
    void fitColumns();
    void showFirstRow();

    QDialog* m_dialog;
    QLineEdit* m_search;
    QComboBox* m_classBox;
    QTableView* m_grid;
    // The grid's viewport, kept: the filter also sees events while the dialog takes the grid down,
    // when the grid can no longer be asked for it.
    QWidget* m_gridArea;
    Config m_config;
    SqlListModel* m_list;
    bool m_formShown = false;
    bool m_sorting = false; // a title click reads the list again: it keeps the current row
};

} // namespace trade
